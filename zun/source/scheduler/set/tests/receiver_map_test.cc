/*
 * Checks attaching, detaching, looking up and listing receivers by result codes, reference counts
 * and the exact text of trace lines. The fixture builds one map over a test tracer and two
 * receivers it owns itself, so a test can read a receiver's count after the map has let go of it.
 * Teardown drops the map first and then expects the tracer to be unreferenced, which catches a
 * reference the map failed to return.
 */
#include "zun/source/scheduler/set/receiver_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "zun/rtl/testing/test_services.h"

namespace zun::scheduler {
namespace {

class Receiver final : public zun::testing::StackObject<IScheduleReceiver> {
 public:
  result_t ProcessScheduleEvent(std::uint32_t) override { return results::kOk; }
};

// Sets the first and last byte and relies on the others starting as zero: Id(1) is traced as
// {01000000-0000-0000-0000-000000000000}.
ReceiverId Id(std::uint8_t first, std::uint8_t last = 0) {
  ReceiverId id;
  id.bytes[0] = first;
  id.bytes[15] = last;
  return id;
}

// Callers cast to IScheduleReceiver* first, since a base part may lie at another address than the
// whole object and the trace shows the interface pointer.
std::string Address(const void* p) {
  std::ostringstream s;
  s << "0x" << std::hex << reinterpret_cast<std::uintptr_t>(p);
  return s.str();
}

class ReceiverMapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The map holds a tracer reference, so it must go before the count is read. Resetting again
    // after a test that did so itself does no harm.
    map_.reset();
    EXPECT_EQ(tracer_.refs(), 0u);
  }
  ReceiverMap& map() { return *map_; }
  // The text of the last line, which must carry the scheduler's tag.
  std::string Last() const {
    const std::string line = tracer_.last();
    EXPECT_EQ(line.rfind("sched\t", 0), 0u) << line;
    // Six characters are cut: the five of "sched" and the tab.
    return line.substr(6);
  }

  zun::testing::TestTracer tracer_;
  // Declared before the map, which releases them when it goes.
  Receiver first_, second_;
  std::optional<ReceiverMap> map_{std::in_place, &tracer_};
};

TEST_F(ReceiverMapTest, AttachingUnderAnIdPresentReplacesAndReleasesTheFirst) {
  Receiver& first = first_;
  Receiver& second = second_;
  ASSERT_EQ(map().AttachReceiver(Id(1), &first), results::kOk);
  EXPECT_EQ(Last(), "attached receiver: {01000000-0000-0000-0000-000000000000} = " +
                        Address(static_cast<IScheduleReceiver*>(&first)));
  EXPECT_EQ(tracer_.lines().back().level, 700u);
  EXPECT_EQ(first.refs(), 1u);
  ASSERT_EQ(map().AttachReceiver(Id(1), &second), results::kOk);
  EXPECT_EQ(first.refs(), 0u);
  EXPECT_EQ(second.refs(), 1u);
  std::vector<ReceiverId> ids;
  ASSERT_EQ(map().GetReceiverIds(&ids), results::kOk);
  EXPECT_EQ(ids.size(), 1u);
  IScheduleReceiver* got = nullptr;
  ASSERT_EQ(map().GetReceiver(Id(1), &got), results::kOk);
  EXPECT_EQ(got, &second);
  // GetReceiver hands out a reference of its own; kept, it would leave the count at 1 after the
  // map is gone.
  got->Release();
  map_.reset();
  EXPECT_EQ(second.refs(), 0u);
}

TEST_F(ReceiverMapTest, NullReceiverIsRefused) {
  EXPECT_EQ(map().AttachReceiver(Id(1), nullptr), results::kInvalidArgument);
  EXPECT_FALSE(map().FindReceiver(Id(1)));
}

TEST_F(ReceiverMapTest, IdsComeOutInAscendingByteOrder) {
  Receiver& r = first_;
  // Ids that differ only in a later byte, and bytes above 0x7F, must still
  // order as unsigned bytes from the first on.
  for (const ReceiverId& id : {Id(0x02), Id(0x01, 0xFF), Id(0xFF), Id(0x01, 0x02), Id(0x80)})
    ASSERT_EQ(map().AttachReceiver(id, &r), results::kOk);
  std::vector<ReceiverId> ids{Id(0x33)};  // appended after what is there
  ASSERT_EQ(map().GetReceiverIds(&ids), results::kOk);
  const std::vector<ReceiverId> expected{Id(0x33), Id(0x01, 0x02), Id(0x01, 0xFF),
                                         Id(0x02), Id(0x80),       Id(0xFF)};
  EXPECT_EQ(ids, expected);
  // One object under five ids is held five times, once for each id.
  EXPECT_EQ(r.refs(), 5u);
}

TEST_F(ReceiverMapTest, DetachAnswersWhetherTheIdWasThere) {
  Receiver& r = first_;
  ASSERT_EQ(map().AttachReceiver(Id(1), &r), results::kOk);
  ASSERT_EQ(map().AttachReceiver(Id(3), &r), results::kOk);
  EXPECT_EQ(map().DetachReceiver(Id(2)), results::kFalse);
  // The line is written even though id 2 was absent; the result code alone tells the difference.
  EXPECT_EQ(Last(), "detached receiver: {02000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(map().DetachReceiver(Id(1)), results::kOk);
  // Two attachments minus one: the reference left belongs to id 3.
  EXPECT_EQ(r.refs(), 1u);
  EXPECT_EQ(map().DetachReceiver(Id(1)), results::kFalse);
  EXPECT_FALSE(map().FindReceiver(Id(1)));
  EXPECT_TRUE(map().FindReceiver(Id(3)));
}

TEST_F(ReceiverMapTest, GetReceiverAndFindReceiverWriteTheirDetailLines) {
  Receiver& r = first_;
  ASSERT_EQ(map().AttachReceiver(Id(1), &r), results::kOk);

  // A junk pointer going in shows that a failed lookup overwrites it with null.
  IScheduleReceiver* got = reinterpret_cast<IScheduleReceiver*>(0x1);
  EXPECT_EQ(map().GetReceiver(Id(2), &got), results::kNotFound);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(Last(), "get receiver: {02000000-0000-0000-0000-000000000000} = <not found>");
  EXPECT_EQ(tracer_.lines().back().level, 800u);

  ASSERT_EQ(map().GetReceiver(Id(1), &got), results::kOk);
  // One reference from the attachment, one from the lookup.
  EXPECT_EQ(r.refs(), 2u);
  EXPECT_EQ(Last(), "get receiver: {01000000-0000-0000-0000-000000000000} = " +
                        Address(static_cast<IScheduleReceiver*>(&r)));
  got->Release();

  const std::size_t lines = tracer_.lines().size();
  // Without an out pointer the call still answers for a present id, but takes no reference to hand
  // out and writes no line.
  EXPECT_EQ(map().GetReceiver(Id(1), nullptr), results::kOk);
  EXPECT_EQ(tracer_.lines().size(), lines);

  EXPECT_TRUE(map().FindReceiver(Id(1)));
  EXPECT_EQ(Last(), "find receiver: {01000000-0000-0000-0000-000000000000} = <found>");
  EXPECT_FALSE(map().FindReceiver(Id(0)));
  EXPECT_EQ(Last(), "find receiver: {00000000-0000-0000-0000-000000000000} = <not found>");
  EXPECT_EQ(tracer_.lines().back().level, 800u);
}

}  // namespace
}  // namespace zun::scheduler
