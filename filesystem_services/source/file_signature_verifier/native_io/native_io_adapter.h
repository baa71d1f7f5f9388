// NativeIOAdapter: a host IO object, opened by the host in its own way, as
// the framework stream (zun::IIO) and the five further interfaces of the IO
// proxy base, so that the verifier can read a file its caller's account may
// not open. It lives on the verifier's stack for one call: AddRef and
// Release do nothing, and nothing may keep a reference past the call.
//
// The host object's own property ids (access mode, attributes, name, times,
// the close request and its answer, the device kind) are read from and
// written to it; any other id is kept in the adapter's own table, which
// EnumerateProperties and GetPropertyCount list (0x8000004c for an id found
// nowhere).
#pragma once

#include <cstdint>

#include "remoting/source/host_objects/host_io_proxy_base.h"

namespace zun::filesystem_services {

class NativeIOAdapter final : public remoting::HostIOProxyBase<NativeIOAdapter> {
 public:
  static constexpr bool kNotCounted = true;

  explicit NativeIOAdapter(IServiceLocator* locator) : HostIOProxyBase(locator) {}
  ~NativeIOAdapter() = default;

  // Uses `object` without owning it; the caller closes it after the call.
  result_t Attach(host::HostObject* object) noexcept { return AttachShared(object); }

  result_t GetProperty(std::uint32_t id, Variant* value) noexcept override;
  result_t SetProperty(std::uint32_t id, const Variant& value) noexcept override;

  // Whether the host object serves property `id` itself.
  static bool IsHostProperty(std::uint32_t id) noexcept;
};

}  // namespace zun::filesystem_services
