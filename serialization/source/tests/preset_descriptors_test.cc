// The preset descriptors through the binary serializer: a stored schedule
// entry keeps its kind, and the thread settings keep their sizes and values.
#include <gtest/gtest.h>

#include "serialization/source/binary_serializer.h"
#include "serialization/source/serialization_factory.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/schedule_types.h"
#include "zun/serialization/thread_settings.h"

namespace zun {
namespace {

// Each test gets a fresh serializer over a registry made by the object factory, and TearDown
// checks that nothing taken from the locator or its allocator is left.
class PresetDescriptorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(serialization::GetObjectFactory(class_ids::kFrameworkMetaInfoRegistry, &factory),
              results::kOk);
    void* out = nullptr;
    ASSERT_EQ(factory->CreateInstance(&locator_, IMetaInfoRegistry::kIid, &out), results::kOk);
    // CreateInstance hands over a reference, which Adopt takes without adding one; an extra
    // reference would keep the registry alive past TearDown.
    registry_ = InterfacePtr<IMetaInfoRegistry>::Adopt(static_cast<IMetaInfoRegistry*>(out));
    serialization::BinarySerializer* s = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &s, registry_.get(), 1u, false), results::kOk);
    serializer_ = InterfacePtr<serialization::BinarySerializer>::Adopt(s);
  }
  void TearDown() override {
    // Both objects are created on the locator, so they must go before its counts are read. The
    // serializer was given the registry and goes first.
    serializer_.reset();
    registry_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }
  // The serializer returns a block from the test allocator. The bytes are copied out and the block
  // is freed here, otherwise live_blocks would not return to 0.
  std::vector<std::uint8_t> Write(const void* object, const SerializationDescriptor* d) {
    std::uint8_t* buffer = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(serializer_->Serialize(object, d, &locator_.allocator, &buffer, &size), results::kOk);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    locator_.allocator.Free(buffer);
    return bytes;
  }

  testing::TestLocator locator_;
  InterfacePtr<IMetaInfoRegistry> registry_;
  InterfacePtr<serialization::BinarySerializer> serializer_;
};

TEST_F(PresetDescriptorsTest, ScheduleEntryKeepsItsKind) {
  ScheduleEntry entry;
  entry.schedule.scheduleReceiverId[0] = 0xAB;
  entry.schedule.scheduleId = 7;
  // The kind of schedule is a separate object on the counted allocator, so it must be gone once
  // entry leaves scope.
  auto* daily = entry.schedule.schedule.Create<DailySchedule>(DescriptorOf<DailySchedule>(),
                                                              &locator_.allocator);
  daily->periodInDays = 2;
  daily->timeOfDay = 3600;
  daily->conditions.duration = 60;
  entry.lastDeliveryTimeForStorage = 0x01D0000000000000;
  const auto bytes = Write(&entry, DescriptorOf<ScheduleEntry>());

  // A null pointer makes Deserialize allocate the entry itself, which is why the test destroys and
  // frees it at the end.
  void* read = nullptr;
  ASSERT_EQ(serializer_->Deserialize(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &read,
                                     DescriptorOf<ScheduleEntry>()),
            results::kOk);
  auto* back = static_cast<ScheduleEntry*>(read);
  EXPECT_EQ(back->schedule.scheduleReceiverId[0], 0xAB);
  EXPECT_EQ(back->schedule.scheduleId, 7u);
  EXPECT_EQ(back->lastDeliveryTimeForStorage, entry.lastDeliveryTimeForStorage);
  EXPECT_EQ(back->times[0], kInvalidDateTime);  // not stored
  // The kind is recognised by the address of its descriptor. This is an ASSERT because the checks
  // below read through the pointer it vouches for.
  ASSERT_EQ(back->schedule.schedule.descriptor, DescriptorOf<DailySchedule>());
  const auto* kind = back->schedule.schedule.get<DailySchedule>();
  EXPECT_EQ(kind->periodInDays, 2u);
  EXPECT_EQ(kind->timeOfDay, 3600u);
  EXPECT_EQ(kind->conditions.duration, 60u);
  // Not set above, so this is the structure's own default after the round trip.
  EXPECT_EQ(kind->conditions.weekDays, 0x7F);
  // destroy ends the object's lifetime and Free then returns its memory, so the two cannot be
  // swapped.
  DescriptorOf<ScheduleEntry>()->operations->destroy(read);
  locator_.allocator.Free(read);
}

TEST_F(PresetDescriptorsTest, ThreadSettingsRoundTrip) {
  ThreadPoolSettings settings{2, 8, 0xFFFFFFFFu, 30000, true};
  const auto bytes = Write(&settings, DescriptorOf<ThreadPoolSettings>());
  ThreadPoolSettings back;
  // Here the pointer already names an object, so Deserialize fills back in place and there is
  // nothing to free.
  void* out = &back;
  ASSERT_EQ(serializer_->Deserialize(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &out,
                                     DescriptorOf<ThreadPoolSettings>()),
            results::kOk);
  EXPECT_EQ(back.maximumThreads, 8u);
  EXPECT_EQ(back.taskQueueMaxLength, 0xFFFFFFFFu);
  EXPECT_TRUE(back.asyncReservation);
}

}  // namespace
}  // namespace zun
