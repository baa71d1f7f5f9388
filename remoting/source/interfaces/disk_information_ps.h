// The proxies and stubs of the seven disk information interfaces.
#pragma once

#include "remoting/source/core/interface_bindings.h"
#include "zun/remoting/disk_information.h"

namespace zun::remoting {

namespace disk_ps {
using namespace marshal;

using PartitionMethods =
    MethodTable<IDiskPartition, Method<&IDiskPartition::GetNumber, InOut<U32>>,
                Method<&IDiskPartition::GetLogicalDrive, OutHandle<ILogicalDrive>>,
                Method<&IDiskPartition::GetLocation, InOutRecord<DiskPartitionLocation>>,
                Method<&IDiskPartition::GetPartitions, OutHandle<IDiskPartitionEnumerator>>>;

// The three enumerators have one shape.
template <class Enumerator, class Item>
using EnumeratorMethods = MethodTable<Enumerator, Method<&Enumerator::Reset>,
                                      Method<&Enumerator::GetNext, OutHandle<Item>>,
                                      Method<&Enumerator::GetCurrent, OutHandle<Item>>>;
using PartitionEnumeratorMethods = EnumeratorMethods<IDiskPartitionEnumerator, IDiskPartition>;
using DriveEnumeratorMethods = EnumeratorMethods<ILogicalDriveEnumerator, ILogicalDrive>;
using DiskEnumeratorMethods = EnumeratorMethods<IPhysicalDiskEnumerator, IPhysicalDisk>;

using InformationMethods = MethodTable<
    IDiskInformation,
    Method<&IDiskInformation::GetLogicalDrives, OutHandle<ILogicalDriveEnumerator>>,
    Method<&IDiskInformation::GetPhysicalDisks, OutHandle<IPhysicalDiskEnumerator>>,
    Method<&IDiskInformation::GetLogicalDrive, In<WideString>, OutHandle<ILogicalDrive>>,
    Method<&IDiskInformation::GetPhysicalDisk, In<WideString>, OutHandle<IPhysicalDisk>>>;

using DriveMethods =
    MethodTable<ILogicalDrive, Method<&ILogicalDrive::GetMountPoints, InOut<WideStringList>>,
                Method<&ILogicalDrive::GetInfo, InOutRecord<LogicalDriveInfo>>,
                Method<&ILogicalDrive::GetPhysicalDisk, OutHandle<IPhysicalDisk>>>;

using DiskMethods =
    MethodTable<IPhysicalDisk, Method<&IPhysicalDisk::GetBusType, InOut<U32>>,
                Method<&IPhysicalDisk::GetDevicePath, InOut<WideString>>,
                Method<&IPhysicalDisk::GetGeometry, InOutRecord<PhysicalDiskGeometry>>,
                Method<&IPhysicalDisk::IsRemovable, InOut<Bool>>,
                Method<&IPhysicalDisk::GetPartitions, OutHandle<IDiskPartitionEnumerator>>>;
}  // namespace disk_ps

// The number in Call<N> is the zero-based position of the method in PartitionMethods, and that
// position is also the method number on the wire: GetLocation is entry 2 and is sent as method 2.
// An entry put in the middle would renumber those after it, so the table and these calls must
// change together, in both processes.
class DiskPartitionProxy final
    : public marshal::InterfaceProxy<DiskPartitionProxy, disk_ps::PartitionMethods> {
 public:
  // The number travels both ways: the caller's value is sent and then replaced, so it must be
  // initialized before the call.
  result_t GetNumber(std::uint32_t* number) noexcept override { return Call<0>(number); }
  // Only the answer carries the drive. A partition without one can give null together with kOk, so
  // the pointer needs its own check; a drive that is returned must be released by the caller.
  result_t GetLogicalDrive(ILogicalDrive** drive) noexcept override { return Call<1>(drive); }
  result_t GetLocation(DiskPartitionLocation* location) noexcept override {
    return Call<2>(location);
  }
  result_t GetPartitions(IDiskPartitionEnumerator** partitions) noexcept override {
    return Call<3>(partitions);
  }
};

// The base class depends on the template parameters, so Call is found only through this->, and the
// word template makes the following < open an argument list instead of a comparison.
template <class Enumerator, class Item>
class EnumeratorProxy final
    : public marshal::InterfaceProxy<EnumeratorProxy<Enumerator, Item>,
                                     disk_ps::EnumeratorMethods<Enumerator, Item>> {
 public:
  // The position is kept by the real enumerator and not here, so two proxies of one enumerator
  // move it for each other.
  result_t Reset() noexcept override { return this->template Call<0>(); }
  result_t GetNext(Item** item) noexcept override { return this->template Call<1>(item); }
  result_t GetCurrent(Item** item) noexcept override { return this->template Call<2>(item); }
};

class DiskInformationProxy final
    : public marshal::InterfaceProxy<DiskInformationProxy, disk_ps::InformationMethods> {
 public:
  result_t GetLogicalDrives(ILogicalDriveEnumerator** drives) noexcept override {
    return Call<0>(drives);
  }
  result_t GetPhysicalDisks(IPhysicalDiskEnumerator** disks) noexcept override {
    return Call<1>(disks);
  }
  // Arguments follow the order of the descriptors in entry 2: the name is only sent, the drive
  // only comes back.
  result_t GetLogicalDrive(const wstring_t& name, ILogicalDrive** drive) noexcept override {
    return Call<2>(name, drive);
  }
  result_t GetPhysicalDisk(const wstring_t& name, IPhysicalDisk** disk) noexcept override {
    return Call<3>(name, disk);
  }
};

class LogicalDriveProxy final
    : public marshal::InterfaceProxy<LogicalDriveProxy, disk_ps::DriveMethods> {
 public:
  // The vector is sent as well as received, so a drive that appends does so after the caller's own
  // entries: one path sent and two appended come back as three. Pass an empty vector to get the
  // drive's paths alone.
  result_t GetMountPoints(std::vector<wstring_t>* paths) noexcept override {
    return Call<0>(paths);
  }
  result_t GetInfo(LogicalDriveInfo* info) noexcept override { return Call<1>(info); }
  result_t GetPhysicalDisk(IPhysicalDisk** disk) noexcept override { return Call<2>(disk); }
};

class PhysicalDiskProxy final
    : public marshal::InterfaceProxy<PhysicalDiskProxy, disk_ps::DiskMethods> {
 public:
  result_t GetBusType(std::uint32_t* bus_type) noexcept override { return Call<0>(bus_type); }
  // The old text of the string crosses to the real disk before the new path comes back.
  result_t GetDevicePath(wstring_t* path) noexcept override { return Call<1>(path); }
  result_t GetGeometry(PhysicalDiskGeometry* geometry) noexcept override {
    return Call<2>(geometry);
  }
  // In and out like the other values here, so the flag needs a value before the call.
  result_t IsRemovable(bool* removable) noexcept override { return Call<3>(removable); }
  result_t GetPartitions(IDiskPartitionEnumerator** partitions) noexcept override {
    return Call<4>(partitions);
  }
};

}  // namespace zun::remoting
