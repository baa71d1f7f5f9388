// IO objects of the device plugin: a block device found by name in the
// system's device tree at sysCreateObjectDone, as the named device itself
// (device_kinds::kNamedDevice) or as the whole disk it lies on
// (kPhysicalDisk). It reports facts and offers no data (its IO operations
// answer 0x80000042): reading a disk needs rights a host rarely has.
//
// Properties: kFullName, kDeviceKind and kAccessMode (configuration),
// kCloseRequested (any time), and once finished kName, kFullName
// ("/dev/<name>"), kBusKind (no value for a bus the host does not know),
// kSizeInBytes, the conventional translated geometry (255 tracks per
// cylinder, 63 sectors per track, the logical block size per sector, the
// cylinders that fit), kRemovable and kModel.
#pragma once

#include <string>

#include "host/objects/object_counters.h"
#include "host/objects/property_object.h"
#include "zun/host/host_objects.h"

namespace zun::host {

class DeviceObject final : public PropertyObject<HostIO> {
 public:
  DeviceObject(ObjectCounters& counters, std::string tree);

  host_iid_t InterfaceId() noexcept override { return host_iids::kIO; }
  host_code_t sysCreateObjectDone() noexcept override;
  host_code_t Close() noexcept override;

  host_code_t SeekRead(std::uint64_t, void*, std::uint32_t, std::uint32_t* done) noexcept override;
  host_code_t SeekWrite(std::uint64_t, const void*, std::uint32_t,
                        std::uint32_t* done) noexcept override;
  host_code_t GetSize(std::uint64_t* size, std::uint32_t kind) noexcept override;
  host_code_t SetSize(std::uint64_t) noexcept override;
  host_code_t Flush() noexcept override;

 private:
  ~DeviceObject() = default;

  ObjectCounters& counters_;
  std::string tree_;
};

}  // namespace zun::host
