// The three stream proxies of host objects that add nothing but property
// ids to the IO proxy base (zun/remoting/host_object_proxies.h lists what
// each class offers).
#pragma once

#include "remoting/source/host_objects/host_io_proxy_base.h"
#include "zun/remoting/host_object_proxies.h"

namespace zun::remoting {

// Class 0x621f0cf0: the base as it is.
class HostIOProxy final : public HostIOProxyBase<HostIOProxy> {
 public:
  static constexpr clsid_t kClassId = class_ids::kHostIO;
  explicit HostIOProxy(IServiceLocator* locator) : HostIOProxyBase(locator) {}
};

// Class 0x311e10a1: properties 0x30c02001 and 0x30c02017 are read and
// written as the host has them, past the base's special cases.
class HostIORawProxy final : public HostIOProxyBase<HostIORawProxy> {
 public:
  static constexpr clsid_t kClassId = class_ids::kHostIORaw;
  explicit HostIORawProxy(IServiceLocator* locator) : HostIOProxyBase(locator) {}

  result_t GetProperty(std::uint32_t id, Variant* value) noexcept override;
  result_t SetProperty(std::uint32_t id, const Variant& value) noexcept override;
};

// Class 0xd008f851, the proxy of files: typed reads of the attribute word
// (uint32), the device kind (uint32), the creation and last access times
// (framework times) and property 0x30c02001 (the host's value), besides
// the base's.
class HostFileProxy final : public HostIOProxyBase<HostFileProxy> {
 public:
  static constexpr clsid_t kClassId = class_ids::kHostFile;
  explicit HostFileProxy(IServiceLocator* locator) : HostIOProxyBase(locator) {}

  result_t GetProperty(std::uint32_t id, Variant* value) noexcept override;
};

}  // namespace zun::remoting
