// What the remoting stub fuzz target and its corpus tool share: the module's
// proxy/stub factory tables (class 0x2839fb5e and 0x3d9491cc) behind a
// loopback connection, on test services whose serializer knows the
// schedules, the disk records and the module metainfo table's records, and
// fake real objects behind the stubs, made afresh for each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "remoting/source/interfaces/tests/fake_objects.h"
#include "remoting/source/network_ps/tests/network_fakes.h"
#include "remoting/source/network_ps/tests/network_ps_services.h"
#include "remoting/source/testing/loopback_connection.h"

namespace zun::fuzz {

using namespace zun::remoting;
using namespace zun::remoting::testing;

// The interfaces an input can address, by its first byte.
inline constexpr iid_t kFuzzedInterfaces[] = {IServiceLocator::kIid,
                                              IScheduler::kIid,
                                              ITaskHandle::kIid,
                                              IDiskPartition::kIid,
                                              IDiskPartitionEnumerator::kIid,
                                              IDiskInformation::kIid,
                                              ILogicalDrive::kIid,
                                              ILogicalDriveEnumerator::kIid,
                                              IPhysicalDisk::kIid,
                                              IPhysicalDiskEnumerator::kIid,
                                              IScheduleReceiver::kIid,
                                              IProxyResolver::kIid,
                                              IMailSender::kIid};
inline constexpr std::size_t kFuzzedInterfaceCount =
    sizeof(kFuzzedInterfaces) / sizeof(kFuzzedInterfaces[0]);

// The method id of the second and third byte: below 0x8000 an ordinary
// method id (one past the last included), else one of the special ids.
inline std::uint16_t MethodOf(std::uint16_t raw, std::uint16_t ordinary_count) {
  if (raw & 0x8000) return static_cast<std::uint16_t>(1000 + (raw & 3));
  return static_cast<std::uint16_t>(raw % (ordinary_count + 1));
}

// A locator standing in for the service locator behind its stub.
class FuzzLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IScheduler::kIid) return scheduler.QueryInterface(iid, out);
    *out = nullptr;
    return results::kNotFound;
  }
  FakeScheduler scheduler;
};

// One input's real objects.
struct FakeTargets {
  FuzzLocator locator;
  FakeScheduler scheduler;
  FakeTaskHandle task;
  FakePartition partition;
  FakeEnumerator<IDiskPartitionEnumerator, IDiskPartition> partitions;
  FakeDiskInformation information;
  FakeLogicalDrive drive;
  FakeEnumerator<ILogicalDriveEnumerator, ILogicalDrive> drives;
  FakePhysicalDisk disk;
  FakeEnumerator<IPhysicalDiskEnumerator, IPhysicalDisk> disks;
  FakeReceiver receiver;
  FakeProxyResolver resolver;
  FakeMailSender mail;

  FakeTargets() {
    partition.drive = &drive;
    partitions.items = {&partition};
    information.drives = &drives;
    information.disks = &disks;
    information.drive = &drive;
    information.disk = &disk;
    drive.disk = &disk;
    drives.items = {&drive};
    disk.partitions = &partitions;
    disks.items = {&disk};
    resolver.answer = {Proxy(u"proxy", 8080, u"user", u"password")};
  }
  // The target of interface `iid` and its number of ordinary methods.
  IObject* Target(iid_t iid, std::uint16_t* methods) {
    switch (iid) {
      case IServiceLocator::kIid:
        return *methods = 0, &locator;
      case IScheduler::kIid:
        return *methods = 11, &scheduler;
      case ITaskHandle::kIid:
        return *methods = 3, &task;
      case IDiskPartition::kIid:
        return *methods = 4, &partition;
      case IDiskPartitionEnumerator::kIid:
        return *methods = 3, &partitions;
      case IDiskInformation::kIid:
        return *methods = 4, &information;
      case ILogicalDrive::kIid:
        return *methods = 3, &drive;
      case ILogicalDriveEnumerator::kIid:
        return *methods = 3, &drives;
      case IPhysicalDisk::kIid:
        return *methods = 5, &disk;
      case IPhysicalDiskEnumerator::kIid:
        return *methods = 3, &disks;
      case IProxyResolver::kIid:
        return *methods = 2, &resolver;
      case IMailSender::kIid:
        return *methods = 1, &mail;
      default:
        return *methods = 1, &receiver;
    }
  }
};

// Built once, kept for the process.
struct RemotingFuzzServices {
  RemotingFuzzServices() {
    if (Failed(locator.Start())) __builtin_trap();
    connection = std::make_unique<LoopbackConnection>(locator.ps_registry.get());
  }

  NetworkLocator locator;
  std::unique_ptr<LoopbackConnection> connection;
};

}  // namespace zun::fuzz
