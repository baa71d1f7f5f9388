// Fake real objects behind the stubs: each records what it was given and
// answers what the test set.
#pragma once

#include <map>
#include <vector>

#include "zun/remoting/disk_information.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/system/scheduler.h"
#include "zun/system/threads.h"

namespace zun::remoting::testing {

using zun::testing::StackObject;

// Keeps the schedule ids in order of arrival, so a test can check both that a call came across and
// what it carried.
class FakeReceiver final : public StackObject<IScheduleReceiver> {
 public:
  result_t ProcessScheduleEvent(std::uint32_t schedule_id) override {
    events.push_back(schedule_id);
    return answer;
  }
  std::vector<std::uint32_t> events;
  // Set by a test that wants the receiver to report something other than success.
  result_t answer = results::kOk;
};

// A scheduler that keeps receivers and schedules in maps.
class FakeScheduler final : public StackObject<IScheduler> {
 public:
  // The receivers are released while all members still exist. Left to the member destructors they
  // would go after the schedules, which are declared later.
  ~FakeScheduler() { receivers.clear(); }

  result_t AttachReceiver(const ReceiverId& id, IScheduleReceiver* receiver) override {
    // A null receiver arrives here as null, and this refusal is what the remote caller gets as its
    // result.
    if (!receiver) return results::kInvalidArgument;
    // A second attach under the same id replaces the earlier receiver instead of adding one.
    receivers[id] = InterfacePtr<IScheduleReceiver>(receiver);
    return results::kOk;
  }
  result_t DetachReceiver(const ReceiverId& id) override {
    // Erasing an id that is not in the map does nothing, so detaching an unknown receiver also
    // answers kOk.
    receivers.erase(id);
    return results::kOk;
  }
  result_t GetReceiverIds(std::vector<ReceiverId>* ids) override {
    // Appends without clearing, so ids sent by the caller stay in front. The map yields its keys
    // sorted, whatever the order of attachment.
    for (const auto& [id, receiver] : receivers) ids->push_back(id);
    return results::kOk;
  }
  result_t GetReceiver(const ReceiverId& id, IScheduleReceiver** receiver) override {
    auto it = receivers.find(id);
    // The out pointer is not written on this path.
    if (it == receivers.end()) return results::kNotFound;
    *receiver = it->second.get();
    (*receiver)->AddRef();
    return results::kOk;
  }
  result_t SetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                       const AnyObject& schedule) override {
    // Without an object there is no descriptor to copy by.
    if (!schedule.object) return results::kInvalidArgument;
    AnyObjectPtr copy;
    // The fake keeps its own copy. Create makes an object of the same type from the descriptor and
    // assign fills it, so no concrete schedule type has to be known here.
    copy.Create(schedule.descriptor, &allocator);
    schedule.descriptor->operations->assign(copy.object, schedule.object);
    schedules[{id, schedule_id}] = copy;
    return results::kOk;
  }
  result_t RemoveSchedule(const ReceiverId& id, std::uint32_t schedule_id) override {
    schedules.erase({id, schedule_id});
    return results::kOk;
  }
  result_t GetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                       AnyObjectPtr* schedule) override {
    auto it = schedules.find({id, schedule_id});
    if (it == schedules.end()) return results::kNotFound;
    *schedule = it->second;
    return results::kOk;
  }
  result_t GetSchedules(const ReceiverId& id, std::vector<ScheduleDescriptor>* out) override {
    for (const auto& [key, schedule] : schedules) {
      // The map holds the schedules of all receivers, so those of other ids are skipped. The
      // matches are appended in order of schedule id.
      if (key.first != id) continue;
      ScheduleDescriptor d;
      std::copy(std::begin(id.bytes), std::end(id.bytes), d.scheduleReceiverId);
      d.scheduleId = key.second;
      d.schedule = schedule;
      out->push_back(d);
    }
    return results::kOk;
  }
  result_t StartScheduling() override { return ++starts, results::kOk; }
  // Answers kFalse, unlike StartScheduling, so a test can tell that a result other than kOk
  // crosses unchanged.
  result_t StopScheduling() override { return ++stops, results::kFalse; }
  result_t PumpScheduleEvents() override {
    // The receivers are called in id order with the id the test chose, and their answers are
    // dropped. For a receiver attached through a proxy, each of these calls goes back across the
    // connection.
    for (auto& [id, receiver] : receivers) receiver->ProcessScheduleEvent(pump_schedule);
    return results::kOk;
  }

  // Declared before the schedules and so destroyed after them, because their objects are allocated
  // from it.
  zun::testing::TestAllocator allocator;
  std::map<ReceiverId, InterfacePtr<IScheduleReceiver>> receivers;
  // Keyed by receiver and schedule id together, so two receivers can use the same schedule id.
  std::map<std::pair<ReceiverId, std::uint32_t>, AnyObjectPtr> schedules;
  int starts = 0;
  int stops = 0;
  std::uint32_t pump_schedule = 0;
};

// The three methods answer with three different results, which tells a test which one was reached;
// the two Wait overloads also leave different traces.
class FakeTaskHandle final : public StackObject<ITaskHandle> {
 public:
  result_t Wait() override { return ++waits, results::kOk; }
  result_t Wait(std::uint32_t timeout_ms) override {
    last_timeout = timeout_ms;
    return results::kTimeout;
  }
  result_t Cancel() override { return results::kInvalidState; }
  int waits = 0;
  std::uint32_t last_timeout = 0;
};

// An enumerator over a list of items of interface Item.
template <class Enumerator, class Item>
class FakeEnumerator final : public StackObject<Enumerator> {
 public:
  result_t Reset() override { return position = 0, results::kOk; }
  result_t GetNext(Item** item) override {
    // At the end the position does not move, so each further call gives null and kFalse until
    // Reset.
    if (position >= items.size()) return *item = nullptr, results::kFalse;
    return Hand(items[position++], item);
  }
  result_t GetCurrent(Item** item) override {
    // The position counts the items handed out, so the current one is a place behind it: after the
    // first GetNext it is 1 and the current item is items[0]. At 0 nothing has been handed out
    // yet.
    if (position == 0 || position > items.size()) return *item = nullptr, results::kInvalidState;
    return Hand(items[position - 1], item);
  }
  // Plain pointers without a reference: the test must keep the items alive as long as the
  // enumerator is used.
  std::vector<Item*> items;
  std::size_t position = 0;

 private:
  static result_t Hand(Item* found, Item** item) {
    // The reference is taken for the caller, who must release it.
    found->AddRef();
    *item = found;
    return results::kOk;
  }
};

class FakePhysicalDisk;
class FakeLogicalDrive;

class FakePartition final : public StackObject<IDiskPartition> {
 public:
  // Adds to the value it is given, so the result also shows what arrived: 1 sent gives 2 back.
  result_t GetNumber(std::uint32_t* number) override { return *number += 1, results::kOk; }
  result_t GetLogicalDrive(ILogicalDrive** out) override {
    *out = drive;
    // A partition without a drive still answers kOk, with null.
    if (drive) drive->AddRef();
    return results::kOk;
  }
  result_t GetLocation(DiskPartitionLocation* location) override {
    if (!location) return results::kInvalidArgument;
    // The record is noted before its fields are overwritten, otherwise the caller's sectors would
    // be lost.
    seen = *location;
    location->FirstSector = 2048;
    location->LastSector = 4095;
    return results::kOk;
  }
  result_t GetPartitions(IDiskPartitionEnumerator** out) override {
    *out = nullptr;
    return results::kNotImplemented;
  }
  ILogicalDrive* drive = nullptr;
  DiskPartitionLocation seen;
};

class FakeLogicalDrive final : public StackObject<ILogicalDrive> {
 public:
  result_t GetMountPoints(std::vector<wstring_t>* paths) override {
    paths->push_back(wstring_t(u"/mnt/data"));
    paths->push_back(wstring_t(u"/srv/\u00e9t\u00e9"));
    return results::kOk;
  }
  result_t GetInfo(LogicalDriveInfo* info) override {
    info->SerialNumber = 0xdeadbeef;
    info->Removable = true;
    // The one field that builds on the caller's value; the two above are simply set.
    info->Clusters += 1;
    return results::kOk;
  }
  result_t GetPhysicalDisk(IPhysicalDisk** out) override {
    *out = disk;
    if (disk) disk->AddRef();
    // Here a missing disk is a failure, unlike the missing drive of FakePartition.
    return disk ? results::kOk : results::kNotFound;
  }
  IPhysicalDisk* disk = nullptr;
};

class FakePhysicalDisk final : public StackObject<IPhysicalDisk> {
 public:
  result_t GetBusType(std::uint32_t* bus_type) override { return *bus_type = 5, results::kOk; }
  result_t GetDevicePath(wstring_t* path) override {
    // The incoming text must be saved first, since the same string then takes the answer.
    seen_path = *path;
    *path = wstring_t(u"/dev/sda");
    return results::kOk;
  }
  // Sets two fields and leaves the rest, so the others return as the caller sent them.
  result_t GetGeometry(PhysicalDiskGeometry* geometry) override {
    geometry->Cylinders = 1ull << 40;
    geometry->BytesPerSector = 4096;
    return results::kOk;
  }
  result_t IsRemovable(bool* removable) override {
    // Saved before the inversion, so that a test can compare what arrived with what went back.
    seen_removable = *removable;
    *removable = !*removable;
    return results::kOk;
  }
  result_t GetPartitions(IDiskPartitionEnumerator** out) override {
    *out = partitions;
    if (partitions) partitions->AddRef();
    return results::kOk;
  }
  IDiskPartitionEnumerator* partitions = nullptr;
  wstring_t seen_path;
  bool seen_removable = false;
};

class FakeDiskInformation final : public StackObject<IDiskInformation> {
 public:
  result_t GetLogicalDrives(ILogicalDriveEnumerator** out) override {
    *out = drives;
    if (drives) drives->AddRef();
    return results::kOk;
  }
  result_t GetPhysicalDisks(IPhysicalDiskEnumerator** out) override {
    *out = disks;
    if (disks) disks->AddRef();
    return results::kOk;
  }
  result_t GetLogicalDrive(const wstring_t& name, ILogicalDrive** out) override {
    last_name = name;
    *out = nullptr;
    // Knows a single name, and that only while the test has set a drive; in both other cases the
    // out pointer is already null.
    if (!drive || name != wstring_t(u"C:\\")) return results::kPathNotFound;
    drive->AddRef();
    *out = drive;
    return results::kOk;
  }
  // Hands out the same disk for any name and only notes the name; with no disk set the answer is
  // null and kOk.
  result_t GetPhysicalDisk(const wstring_t& name, IPhysicalDisk** out) override {
    last_name = name;
    *out = disk;
    if (disk) disk->AddRef();
    return results::kOk;
  }
  ILogicalDriveEnumerator* drives = nullptr;
  IPhysicalDiskEnumerator* disks = nullptr;
  ILogicalDrive* drive = nullptr;
  IPhysicalDisk* disk = nullptr;
  wstring_t last_name;
};

}  // namespace zun::remoting::testing
