// Class 0x20318c3d: the proxy of a host device. Besides the IO proxy base it
// answers IPhysicalDisk and ILogicalDrive (zun/remoting/disk_information.h)
// from the device's host properties.
#pragma once

#include "remoting/source/host_objects/host_io_proxy_base.h"
#include "zun/remoting/disk_information.h"
#include "zun/remoting/host_object_proxies.h"

namespace zun::remoting {

// The framework bus number of a host bus kind: 2 -> 2, 7 -> 1, 18 -> 7,
// 31 -> 4, 45 -> 5, 48 -> 6, 51 -> 3, any other -> 0.
std::uint32_t BusTypeFromHost(std::uint32_t host_bus) noexcept;

class HostDiskProxy final : public HostIOProxyBase<HostDiskProxy, IPhysicalDisk, ILogicalDrive> {
 public:
  static constexpr clsid_t kClassId = class_ids::kHostDisk;
  explicit HostDiskProxy(IServiceLocator* locator) : HostIOProxyBase(locator) {}

  // IPhysicalDisk. A property the host has no value for answers
  // 0x8000004a, one that is not a number 0x8000005d.
  result_t GetBusType(std::uint32_t* bus_type) noexcept override;
  result_t GetDevicePath(wstring_t*) noexcept override { return results::kNotImplemented; }
  // Stops at the first property that fails.
  result_t GetGeometry(PhysicalDiskGeometry* geometry) noexcept override;
  result_t IsRemovable(bool* removable) noexcept override;
  result_t GetPartitions(IDiskPartitionEnumerator**) noexcept override {
    return results::kNotImplemented;
  }

  // ILogicalDrive
  result_t GetMountPoints(std::vector<wstring_t>*) noexcept override {
    return results::kNotImplemented;
  }
  result_t GetInfo(LogicalDriveInfo*) noexcept override { return results::kNotImplemented; }
  // The disk the device lies on: opened by the device's name through the
  // host-file factory (class 0x119ee611) made with the root's framework
  // locator, as the physical disk kind.
  result_t GetPhysicalDisk(IPhysicalDisk** disk) noexcept override;
};

}  // namespace zun::remoting
