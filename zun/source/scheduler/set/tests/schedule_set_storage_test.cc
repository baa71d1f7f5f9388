// The set in a real XML file storage, read and written by the storage
// component's serializer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zun/source/scheduler/set/tests/failing_node.h"
#include "zun/source/scheduler/set/tests/set_testing.h"

namespace zun::scheduler {
namespace {

using data_storage::IStorageNode;
using testing::Failing;
using testing::FailurePlan;
using testing::kMinute;
using testing::Node;
using testing::Receiver;
using testing::Utc;
namespace flags = schedule_flags;

const ReceiverId kR1 = Receiver(0x01);
const ReceiverId kR2 = Receiver(0x02);
const ReceiverId kR3 = Receiver(0x03);

// Lists the names of a node's direct children in storage order, repeats included, so a test can
// check both the names and how many there are.
std::vector<std::string> ChildNames(IStorageNode* node) {
  std::vector<std::string> names;
  std::uint32_t count = 0;
  EXPECT_EQ(node->GetNodesCount(&count), results::kOk);
  for (std::uint32_t i = 0; i < count; ++i) {
    char name[64];
    // The size goes in as the room in the buffer and comes back as the length of the name, so it
    // must be set afresh for each child.
    std::uint32_t size = sizeof name;
    EXPECT_EQ(node->GetNodeName(i, name, &size), results::kOk);
    names.emplace_back(name, size);
  }
  return names;
}

class ScheduleSetStorageTest : public testing::SetTest {
 protected:
  // An on-start record due `delay` seconds after the start. Time type 1 counts in UTC, so the
  // local zone has no part in the result.
  AnyObjectPtr OnStart(std::uint32_t delay) {
    return Make<OnStartSchedule>([&](OnStartSchedule& s) {
      s.delayInSeconds = delay;
      s.timeType = 1;
    });
  }
};

TEST_F(ScheduleSetStorageTest, ASavedSetLoadsWithItsRecordsAndLastDeliveries) {
  ASSERT_EQ(Set(kR1, 1, Seconds(60, flags::kCatchUp)), results::kOk);
  ASSERT_EQ(Set(kR2, 2, OnStart(5)), results::kOk);
  ASSERT_EQ(Fire(Start() + kMinute).size(), 2u);
  // Slot 0 alone is booked. The on-start entry in slot 1 stays handed out, so the file shows one
  // entry with a delivery time and one without.
  ASSERT_EQ(set().ScheduleDone(0, Start() + kMinute), results::kOk);
  ASSERT_EQ(Save(set(), "a.xml"), results::kOk);
  EXPECT_FALSE(set().IsModified());
  const std::string text = FileText("a.xml");
  EXPECT_NE(text.find("lastDeliveryTimeForStorage=\"" + std::to_string(Start() + kMinute) + "\""),
            std::string::npos)
      << text;
  // The largest unsigned 64-bit number stands for "never delivered" and is what the unbooked entry
  // is stored with.
  EXPECT_NE(text.find("lastDeliveryTimeForStorage=\"18446744073709551615\""), std::string::npos);

  // A restart half an hour later.
  clock_.now = Start() + 30 * kMinute;
  // A second set over the same clock plays the restarted process: what it knows can come from the
  // file alone.
  ScheduleSet restarted(&services_.tracer, &services_.allocator, clock_);
  ASSERT_EQ(Load(restarted, "a.xml"), results::kOk);
  EXPECT_FALSE(restarted.IsModified());
  AnyObjectPtr record;
  ASSERT_EQ(restarted.GetSchedule(kR1, 1, &record), results::kOk);
  EXPECT_EQ(record.get<SecondsSchedule>()->periodInSeconds, 60u);
  EXPECT_EQ(record.get<SecondsSchedule>()->flags, flags::kCatchUp);
  ASSERT_EQ(restarted.GetSchedule(kR2, 2, &record), results::kOk);
  EXPECT_EQ(record.get<OnStartSchedule>()->delayInSeconds, 5u);
  // The loaded records live in the set's memory, not the serializer's.
  std::vector<ScheduleDescriptor> all;
  ASSERT_EQ(restarted.GetSchedules(kR1, &all), results::kOk);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].schedule.holder, &services_.allocator);
  // Catching up counts from the stored delivery at 10:01: due at once.
  EXPECT_EQ(all[0].nextFireTime, Start() + 2 * kMinute);
}

TEST_F(ScheduleSetStorageTest, AnExhaustedScheduleStaysExhaustedAfterARestart) {
  // The last argument allows a single execution; booking it below takes the count from 1 to 0 and
  // disables the schedule.
  ASSERT_EQ(Set(kR1, 1, Seconds(60, 0, 1)), results::kOk);
  ASSERT_EQ(Set(kR1, 2, Seconds(60)), results::kOk);
  for (const FiredSchedule& f : Fire(Start() + kMinute))
    ASSERT_EQ(set().ScheduleDone(f.entry_index, clock_.now), results::kOk);
  ASSERT_EQ(Save(set(), "a.xml"), results::kOk);

  clock_.now = Start() + 60 * kMinute;
  ScheduleSet restarted(&services_.tracer, &services_.allocator, clock_);
  ASSERT_EQ(Load(restarted, "a.xml"), results::kOk);
  AnyObjectPtr record;
  ASSERT_EQ(restarted.GetSchedule(kR1, 1, &record), results::kOk);
  // A count of 0 is also what a schedule without a limit carries, such as id 2. The disabled flag
  // is therefore what keeps this one from firing after the load, and it has to survive the file
  // together with the count.
  EXPECT_EQ(record.get<SecondsSchedule>()->executionCount, 0u);
  EXPECT_EQ(record.get<SecondsSchedule>()->flags, flags::kDisabled);
  std::vector<FiredSchedule> fired;
  clock_.now = Start() + 120 * kMinute;
  ASSERT_EQ(restarted.GetFiredSchedules(clock_.now, &fired), results::kOk);
  // Id 2 comes out once, however many minutes were missed.
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].schedule_id, 2u);

  // Setting it again without the flag brings it back.
  ASSERT_EQ(restarted.SetSchedule(kR1, 1, Seconds(60)), results::kOk);
  DateTime nearest = 0;
  ASSERT_EQ(restarted.GetNearestFireTime(&nearest), results::kOk);
  // Id 2 is handed out and not booked, so it does not count here. What remains is id 1, set at
  // 12:00 and due at 12:01.
  EXPECT_EQ(nearest, clock_.now + kMinute);
}

TEST_F(ScheduleSetStorageTest, ASaveThatFailsHalfWayKeepsTheStoredSchedules) {
  for (std::uint32_t id = 1; id <= 3; ++id) ASSERT_EQ(Set(kR1, id, Seconds(60)), results::kOk);
  ASSERT_EQ(Save(set(), "a.xml"), results::kOk);
  const std::string saved = FileText("a.xml");
  // The set now holds 2, 3, 4 and 5 while the file holds 1, 2 and 3, so a mixture of both would be
  // noticed.
  ASSERT_EQ(set().RemoveSchedule(kR1, 1), results::kOk);
  ASSERT_EQ(Set(kR1, 4, Seconds(60)), results::kOk);
  ASSERT_EQ(Set(kR1, 5, Seconds(60)), results::kOk);

  FailurePlan plan;
  // The failure is placed at the second descriptor, after one new entry has already been added:
  // the save is truly half done when it stops.
  plan.fail_descriptor = 2;
  {
    Node root = XmlFile("a.xml");
    EXPECT_EQ(set().SaveToStorage(Failing(root, &plan).get(), Serializer()), results::kOutOfSpace);
    // A failed save must end before the flush, or the storage would be told to keep an unfinished
    // tree.
    EXPECT_EQ(plan.flushes, 0);
    // Released here: a storage that writes its tree when it goes must find
    // the old entries in it.
  }
  EXPECT_TRUE(Has("Cannot add schedule descriptor node. code=0x80000062"));
  EXPECT_EQ(LevelOf("Cannot add schedule descriptor node. code=0x80000062"), 300u);
  // The set has to stay modified, because an unmodified one would skip writing at the next save
  // and the changes would be lost.
  EXPECT_TRUE(set().IsModified());
  EXPECT_EQ(FileText("a.xml"), saved);

  // A failing flush leaves the set modified as well.
  plan = FailurePlan{};
  // Here the writing gets through and the last step fails, and the storage's own code is passed on
  // to the caller.
  plan.flush = results::kMediaError;
  {
    Node root = XmlFile("a.xml");
    EXPECT_EQ(set().SaveToStorage(Failing(root, &plan).get(), Serializer()), results::kMediaError);
  }
  EXPECT_TRUE(set().IsModified());

  ASSERT_EQ(Save(set(), "a.xml"), results::kOk);
  EXPECT_FALSE(set().IsModified());
  ScheduleSet restarted(&services_.tracer, &services_.allocator, clock_);
  ASSERT_EQ(Load(restarted, "a.xml"), results::kOk);
  EXPECT_EQ(IdsOf(restarted, kR1), (std::vector<std::uint32_t>{2, 3, 4, 5}));

  // Unmodified, a save writes nothing and only flushes.
  plan = FailurePlan{};
  {
    Node root = XmlFile("a.xml");
    EXPECT_EQ(set().SaveToStorage(Failing(root, &plan).get(), Serializer()), results::kOk);
  }
  EXPECT_EQ(plan.adds, 0);
  EXPECT_EQ(plan.flushes, 1);
}

TEST_F(ScheduleSetStorageTest, TheStoredTreeHasOneDescriptorPerLiveSchedule) {
  ASSERT_EQ(Set(kR1, 1, Seconds(60)), results::kOk);
  ASSERT_EQ(Set(kR1, 2, Seconds(60)), results::kOk);
  ASSERT_EQ(Set(kR2, 1, OnStart(5)), results::kOk);
  ASSERT_EQ(Set(kR2, 2, OnStart(5)), results::kOk);
  // Four schedules less one removed gives the three descriptors expected below; a removed entry
  // gets no node.
  ASSERT_EQ(set().RemoveSchedule(kR1, 2), results::kOk);
  ASSERT_EQ(Save(set(), "a.xml"), results::kOk);

  Node root = XmlFile("a.xml", true);
  // The one child also shows that a finished save leaves no trial copy beside "schedules".
  EXPECT_EQ(ChildNames(root.get()), std::vector<std::string>{"schedules"});
  Node schedules;
  ASSERT_EQ(root->GetNode("schedules", schedules.Out()), results::kOk);
  EXPECT_EQ(ChildNames(schedules.get()),
            (std::vector<std::string>{"descriptor", "descriptor", "descriptor"}));
}

TEST_F(ScheduleSetStorageTest, LoadSkipsUnknownKindsAndDuplicates) {
  // Builds one stored descriptor by hand. The outer "schedule" element carries the receiver and
  // schedule ids, and the element of the same name inside it is the record itself, whose unique_id
  // picks the kind.
  const auto entry = [](const char* receiver, int id, const char* record) {
    return std::string(
               "<descriptor unique_id=\"3583462968\" "
               "lastDeliveryTimeForStorage=\"18446744073709551615\">"
               "<schedule unique_id=\"337395052\" scheduleReceiverId=\"") +
           receiver + "\" scheduleId=\"" + std::to_string(id) + "\">" + record +
           "</schedule></descriptor>\n";
  };
  // In storage an id is 32 hex digits without braces or dashes, in the same byte order as the
  // traced text. The three values match kR1, kR2 and kR3.
  const char* r1 = "010000000000000000000000000000A0";
  const char* r2 = "020000000000000000000000000000A0";
  const char* r3 = "030000000000000000000000000000A0";
  WriteFile(
      "a.xml",
      "<root><schedules>\n" +
          entry(r1, 1,
                "<schedule unique_id=\"2269806506\" periodInSeconds=\"60\" timeType=\"1\"/>") +
          // A kind no registry knows, and a record that is no schedule.
          entry(r1, 2, "<schedule unique_id=\"12345\" periodInSeconds=\"60\"/>") +
          entry(r1, 3, "<schedule unique_id=\"3823649479\" from=\"0\"/>") +
          entry(r1, 1,
                "<schedule unique_id=\"2269806506\" periodInSeconds=\"120\" timeType=\"1\"/>") +
          entry(r2, 4, "<schedule unique_id=\"1849671313\" timeType=\"1\"/>") +
          // A bare common part loads, though it never fires.
          entry(r3, 6, "<schedule unique_id=\"2726084857\" timeType=\"1\"/>") +
          "</schedules></root>\n");
  // Skipped entries do not make the load fail; each is traced and the ones after it are still
  // read.
  ASSERT_EQ(Load(set(), "a.xml"), results::kOk);
  EXPECT_EQ(LevelOf("Unknown schedule type SerId=12345 - skip"), 300u);
  EXPECT_TRUE(Has("Unknown schedule type SerId=3823649479 - skip"));
  EXPECT_EQ(LevelOf("Duplicated schedule entry found: r_01000000-0000-0000-0000-0000000000A0.1"),
            300u);
  EXPECT_EQ(IdsOf(set(), kR1), std::vector<std::uint32_t>{1});
  // The first of two entries with the same ids wins: 60 seconds, not the 120 of the later one.
  EXPECT_EQ(Held<SecondsSchedule>(kR1, 1)->periodInSeconds, 60u);
  EXPECT_EQ(IdsOf(set(), kR2), std::vector<std::uint32_t>{4});
  EXPECT_EQ(IdsOf(set(), kR3), std::vector<std::uint32_t>{6});
  EXPECT_TRUE(
      Has("schedule has no next time - disabled: {03000000-0000-0000-0000-0000000000A0}.6"));

  // Slots of skipped entries are free for new schedules.
  ASSERT_EQ(Set(kR2, 5, OnStart(0)), results::kOk);
  const auto fired = Fire(Start());
  ASSERT_EQ(fired.size(), 2u);
  // The six stored entries took slots 0 to 5 in file order. Unknown kinds left 1 and 2 free and
  // the duplicate left 3; the new schedule went into 3, while id 4 kept its place in 4.
  EXPECT_EQ(fired[0].entry_index, 3u);
  EXPECT_EQ(fired[0].schedule_id, 5u);
  EXPECT_EQ(fired[1].entry_index, 4u);
  EXPECT_EQ(fired[1].schedule_id, 4u);
}

TEST_F(ScheduleSetStorageTest, ABrokenEntryEndsTheLoadWithTheStoragesCode) {
  // A schedule id that is no number cannot be read.
  WriteFile("a.xml",
            "<root><schedules><descriptor unique_id=\"3583462968\">"
            "<schedule unique_id=\"337395052\" scheduleId=\"one\">"
            "<schedule unique_id=\"2269806506\" periodInSeconds=\"60\"/></schedule>"
            "</descriptor></schedules></root>");
  // Unlike an unknown kind, an entry that cannot be read stops the whole load, and the caller gets
  // the failure.
  const result_t r = Load(set(), "a.xml");
  EXPECT_TRUE(Failed(r));
  bool traced = false;
  // The line is matched up to "0x", because the code after it is the storage's own and not fixed
  // by this test.
  for (const std::string& line : Lines())
    traced |= line.rfind("Cannot load schedule descriptor. code=0x", 0) == 0;
  EXPECT_TRUE(traced);
  EXPECT_TRUE(IdsOf(set(), kR1).empty());
}

TEST_F(ScheduleSetStorageTest, LoadOfAStorageWithoutSchedulesMakesTheNode) {
  ASSERT_EQ(Load(set(), "new.xml"), results::kOk);
  EXPECT_TRUE(IdsOf(set(), kR1).empty());
  EXPECT_EQ(Nearest(), kInvalidDateTime);
  {
    Node root = XmlFile("other.xml");
    ASSERT_EQ(set().LoadFromStorage(root.get(), Serializer()), results::kOk);
    Node schedules;
    ASSERT_EQ(root->GetNode("schedules", schedules.Out()), results::kOk);
    // The load itself added the node to the open tree, and it is empty.
    EXPECT_TRUE(ChildNames(schedules.get()).empty());
  }

  // A storage that cannot take the node.
  Node read_only;
  ASSERT_EQ(Xml().CreateFromText("<root/>", read_only.Out()), results::kOk);
  // The missing node cannot be made in this storage, so the load fails instead of answering with
  // an empty set.
  EXPECT_EQ(set().LoadFromStorage(read_only.get(), Serializer()), results::kUnspecified);
  EXPECT_EQ(LevelOf("Cannot add node \"schedules\". code=0x8000004b"), 300u);
}

TEST_F(ScheduleSetStorageTest, AMissingStorageOrSerializerIsAnswered) {
  Node root = XmlFile("a.xml");
  EXPECT_EQ(set().LoadFromStorage(nullptr, Serializer()), results::kNotFound);
  EXPECT_EQ(set().LoadFromStorage(root.get(), nullptr), results::kNotFound);
  // Once for the missing storage and once for the missing serializer: both are reported as the
  // same condition.
  EXPECT_EQ(Count("Empty storage detected - use default configuration. code=0x8000004c"), 2);
  EXPECT_EQ(LevelOf("Empty storage detected - use default configuration. code=0x8000004c"), 300u);
  EXPECT_EQ(set().SaveToStorage(nullptr, Serializer()), results::kNotReady);
  // No schedule was set in this test, yet a save still demands both arguments before it looks at
  // whether there is anything to write.
  EXPECT_EQ(set().SaveToStorage(root.get(), nullptr), results::kNotReady);
  EXPECT_EQ(LevelOf("Cannot prepare storage to save schedules. code=0x80000063"), 300u);
}

}  // namespace
}  // namespace zun::scheduler
