// Test doubles of the schedule set's tests: a clock that stands still until
// moved, a locator that also serves the framework's metainfo registry (so the
// storage serializer can read the schedule records), the time zone of one
// test, and receivers that count their calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "data_storage/storage_component/storage_factory_getter.h"
#include "platform/thread/thread_id.h"
#include "serialization/source/serialization_factory.h"
#include "zun/data_storage/date_time.h"
#include "zun/data_storage/storage_classes.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/data_storage/xml_storage.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/source/scheduler/schedules/time_source.h"
#include "zun/source/scheduler/set/schedule_set.h"
#include "zun/source/scheduler/testing/test_clock.h"
#include "zun/system/scheduler.h"

namespace zun::scheduler::testing {

inline ReceiverId Receiver(std::uint8_t first) {
  ReceiverId id;
  id.bytes[0] = first;
  id.bytes[15] = 0xA0;
  return id;
}

// The test services and the framework's preset metainfo registry.
class RegistryLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  RegistryLocator() {
    IObjectFactory* factory = nullptr;
    void* registry = nullptr;
    if (serialization::GetObjectFactory(class_ids::kFrameworkMetaInfoRegistry, &factory) ==
            results::kOk &&
        factory->CreateInstance(&base, IMetaInfoRegistry::kIid, &registry) == results::kOk) {
      registry_ = InterfacePtr<IMetaInfoRegistry>::Adopt(static_cast<IMetaInfoRegistry*>(registry));
    }
  }
  ~RegistryLocator() { registry_.reset(); }

  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) override {
    if (iid == IMetaInfoRegistry::kIid && registry_) return registry_->QueryInterface(iid, out);
    return base.GetInterface(iid, param, out);
  }
  // References still held on the locator, its services and the registry
  // (which the registry holder itself accounts for once).
  std::uint32_t outstanding() const { return refs() + base.outstanding(); }

  zun::testing::TestLocator base;

 private:
  InterfacePtr<IMetaInfoRegistry> registry_;
};

class CountingReceiver final : public HeapObject<CountingReceiver, IScheduleReceiver> {
 public:
  result_t ProcessScheduleEvent(std::uint32_t) override {
    ++calls;
    return results::kOk;
  }
  int calls = 0;
};

using Node = InterfacePtr<data_storage::IStorageNode>;

// A set on a clock standing at 10:00:00 UTC of Monday 2026-01-05, with the
// process in UTC; real XML file storages in a directory of the test's own
// and the storage serializer of the storage component. Every test checks
// that the set handed back all it took.
class SetTest : public ::testing::Test {
 protected:
  static DateTime Start() { return Utc(2026, 1, 5, 10); }

  void SetUp() override {
    clock_.now = Start();
    set_.emplace(&services_.tracer, &services_.allocator, clock_);
    // A parameterised test's name has a '/' in it.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '_');
    dir_ = std::filesystem::temp_directory_path() /
           ("schedule_set_test_" + std::to_string(platform::GetCurrentProcessId()) + "_" + test);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    set_.reset();
    serializer_.reset();
    xml_.reset();
    std::filesystem::remove_all(dir_);
    EXPECT_EQ(services_.outstanding(), 0u);
    EXPECT_EQ(services_.allocator.live_blocks(), 0);
    EXPECT_EQ(caller_.live_blocks(), 0);
  }

  ScheduleSet& set() { return *set_; }

  // A record of kind K in the caller's memory.
  template <class K, class F>
  AnyObjectPtr Make(F fill) {
    AnyObjectPtr record;
    fill(*record.Create<K>(DescriptorOf<K>(), &caller_));
    return record;
  }
  AnyObjectPtr Seconds(std::uint32_t period, std::uint32_t flags = 0, std::uint32_t count = 0) {
    return Make<SecondsSchedule>([&](SecondsSchedule& s) {
      s.periodInSeconds = period;
      s.flags = flags;
      s.executionCount = count;
      s.timeType = 1;
    });
  }
  result_t Set(const ReceiverId& receiver, std::uint32_t id, const AnyObject& record) {
    return set().SetSchedule(receiver, id, record);
  }

  std::vector<FiredSchedule> Fire(DateTime now) {
    clock_.now = now;
    std::vector<FiredSchedule> fired;
    EXPECT_EQ(set().GetFiredSchedules(now, &fired), results::kOk);
    return fired;
  }
  DateTime Nearest() {
    DateTime nearest = 0;
    EXPECT_EQ(set().GetNearestFireTime(&nearest), results::kOk);
    return nearest;
  }
  // The record the set holds, as kind K (a copy); null when it has none.
  template <class K>
  std::optional<K> Held(const ReceiverId& receiver, std::uint32_t id) {
    AnyObjectPtr out;
    if (set().GetSchedule(receiver, id, &out) != results::kOk) return std::nullopt;
    EXPECT_EQ(out.descriptor, DescriptorOf<K>());
    return *out.get<K>();
  }
  // The schedule ids of the receiver's schedules in `s`, in index order.
  std::vector<std::uint32_t> IdsOf(ScheduleSet& s, const ReceiverId& receiver) {
    std::vector<ScheduleDescriptor> all;
    EXPECT_EQ(s.GetSchedules(receiver, &all), results::kOk);
    std::vector<std::uint32_t> ids;
    for (const ScheduleDescriptor& d : all) ids.push_back(d.scheduleId);
    return ids;
  }
  DateTime FireTimeOf(const ReceiverId& receiver, std::uint32_t id) {
    std::vector<ScheduleDescriptor> all;
    EXPECT_EQ(set().GetSchedules(receiver, &all), results::kOk);
    for (const ScheduleDescriptor& d : all)
      if (d.scheduleId == id) return d.nextFireTime;
    ADD_FAILURE() << "no schedule " << id;
    return 0;
  }

  // Lines of the scheduler (tag taken off) in order.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& line : services_.tracer.lines())
      if (line.text.rfind("sched\t", 0) == 0) out.push_back(line.text.substr(6));
    return out;
  }
  std::vector<std::string> LinesFrom(std::size_t first) const {
    const std::vector<std::string> all = Lines();
    return std::vector<std::string>(all.begin() + std::min(first, all.size()), all.end());
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : Lines()) n += line == text;
    return n;
  }
  bool Has(const std::string& text) const { return Count(text) > 0; }
  // The level of the first line that reads `text`; 0 when there is none.
  std::uint32_t LevelOf(const std::string& text) const {
    for (const auto& line : services_.tracer.lines())
      if (line.text == "sched\t" + text) return line.level;
    return 0;
  }

  // ---- Storage ----
  std::u16string Path(const char* name) const {
    const std::string s = (dir_ / name).string();
    return std::u16string(s.begin(), s.end());
  }
  std::string FileText(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFile(const char* name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  data_storage::IXmlStorageFactory& Xml() {
    if (!xml_) {
      IObjectFactory* factory = nullptr;
      void* out = nullptr;
      EXPECT_EQ(data_storage::GetObjectFactory(
                    &storage_, data_storage::class_ids::kXmlStorageFactory, &factory),
                results::kOk);
      EXPECT_EQ(factory->CreateInstance(&storage_, data_storage::IXmlStorageFactory::kIid, &out),
                results::kOk);
      xml_ = InterfacePtr<data_storage::IXmlStorageFactory>::Adopt(
          static_cast<data_storage::IXmlStorageFactory*>(out));
    }
    return *xml_;
  }
  Node XmlFile(const char* name, bool read_only = false) {
    Node root;
    EXPECT_EQ(Xml().CreateFromFile(Path(name).c_str(), read_only, root.Out()), results::kOk);
    return root;
  }
  data_storage::IStorageSerializer* Serializer() {
    if (!serializer_) {
      IObjectFactory* factory = nullptr;
      void* out = nullptr;
      EXPECT_EQ(data_storage::GetObjectFactory(
                    &storage_, data_storage::class_ids::kStorageSerializer, &factory),
                results::kOk);
      EXPECT_EQ(factory->CreateInstance(&storage_, data_storage::IStorageSerializer::kIid, &out),
                results::kOk);
      serializer_ = InterfacePtr<data_storage::IStorageSerializer>::Adopt(
          static_cast<data_storage::IStorageSerializer*>(out));
    }
    return serializer_.get();
  }
  result_t Save(ScheduleSet& s, const char* file) {
    Node root = XmlFile(file);
    return s.SaveToStorage(root.get(), Serializer());
  }
  result_t Load(ScheduleSet& s, const char* file) {
    Node root = XmlFile(file);
    return s.LoadFromStorage(root.get(), Serializer());
  }

  ZoneScope zone_{"UTC"};
  FixedTimeSource clock_;
  zun::testing::TestLocator services_;  // the set's allocator and tracer
  zun::testing::TestAllocator caller_;  // where callers make their records
  RegistryLocator storage_;             // storages and the serializer
  std::optional<ScheduleSet> set_;
  std::filesystem::path dir_;

 private:
  InterfacePtr<data_storage::IXmlStorageFactory> xml_;
  InterfacePtr<data_storage::IStorageSerializer> serializer_;
};

}  // namespace zun::scheduler::testing
