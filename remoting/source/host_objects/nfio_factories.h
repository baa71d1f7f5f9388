// The three factories that open files as host objects and hand them out as
// framework streams (the proxies of host_io_proxies.h and
// host_disk_proxy.h, made by the host's IHostProxyFactory).
//
// Each call makes its own host object through the root the module fetched
// (host_root.h); 0x8000006b while there is none. A host object that does not
// end up in a proxy is closed, once, before the call returns. The factories
// take no lock.
#pragma once

#include <cstdint>

#include "zun/remoting/host_object_proxies.h"
#include "zun/rtl/object.h"

namespace zun::remoting {

// The host open mode CreateFileW sends: `flags` & 0xff7, the disposition
// (4 open existing -> 1, 2 create new -> 2, 5 truncate existing -> 4, 1
// create always -> 8, 3 open always -> 0) and the share bits (0x10, 0x20,
// 0x40 for share bits 0, 1, 2 clear; 0x80 for share bit 3 set).
std::uint32_t HostOpenMode(std::uint32_t share, std::uint32_t disposition,
                           std::uint32_t flags) noexcept;

// Class 0x325e6bc8. Traces its call and success at level 700 and each
// failure at level 300.
class NfioFileFactory final : public ServiceObject<NfioFileFactory, INfioFileFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kNfioFileFactory;
  explicit NfioFileFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateFileW(const char16_t* file_name, std::uint32_t access, std::uint32_t share,
                       std::uint32_t disposition, std::uint32_t flags, IIO** io) noexcept override;
};

// Class 0x119ee611: devices (the host's device plugin), as the named
// device itself (first kind) or the physical disk it is on (second kind).
class NfioHostFileFactory final : public ServiceObject<NfioHostFileFactory, INfioHostFileFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kNfioHostFileFactory;
  explicit NfioHostFileFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t OpenFileFirstKind(const char16_t* file_name, std::uint32_t access,
                             IIO** io) noexcept override;
  result_t OpenFileSecondKind(const char16_t* file_name, std::uint32_t access,
                              IIO** io) noexcept override;

 private:
  result_t Open(const char16_t* file_name, std::uint32_t access, std::uint32_t kind,
                IIO** io) noexcept;
};

// Class 0x025856de: the host's anonymous object (a temporary file).
class NfioObjectFactory final : public ServiceObject<NfioObjectFactory, INfioObjectFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kNfioObjectFactory;
  explicit NfioObjectFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateObject(IIO** io) noexcept override;
};

}  // namespace zun::remoting
