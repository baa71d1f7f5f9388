/*
 * Routes property access by id, either through the proxy base to the host object or into the
 * adapter's own table.
 */
#include "filesystem_services/source/file_signature_verifier/native_io/native_io_adapter.h"

namespace zun::filesystem_services {

// The default sends unknown ids to the own table, so nothing is refused here.
bool NativeIOAdapter::IsHostProperty(std::uint32_t id) noexcept {
  namespace p = host::properties;
  switch (id) {
    case p::kAccessMode:
    case p::kAttributes:
    case remoting::kCloseNowProperty:
    case p::kCloseRequested:
    case p::kName:
    case p::kFullName:
    case p::kDeviceKind:
    case p::kCreationTime:
    case p::kLastAccessTime:
    case p::kLastWriteTime:
      return true;
    default:
      return false;
  }
}

result_t NativeIOAdapter::GetProperty(std::uint32_t id, Variant* value) noexcept {
  if (IsHostProperty(id)) return HostIOProxyBase::GetProperty(id, value);
  return own_properties().Get(id, value);
}

// Narrower than the read side: of the host's ids, only the close request is passed on.
result_t NativeIOAdapter::SetProperty(std::uint32_t id, const Variant& value) noexcept {
  if (id == host::properties::kCloseRequested) return HostIOProxyBase::SetProperty(id, value);
  return own_properties().Set(id, value);
}

}  // namespace zun::filesystem_services
