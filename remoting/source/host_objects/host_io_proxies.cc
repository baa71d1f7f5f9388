#include "remoting/source/host_objects/host_io_proxies.h"

#include "remoting/source/host_objects/host_values.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::remoting {

namespace properties = host::properties;

result_t HostIORawProxy::GetProperty(std::uint32_t id, Variant* value) noexcept {
  if (id != properties::kPlainValue1 && id != properties::kPlainValue2)
    return HostIOProxyBase::GetProperty(id, value);
  host::HostObject* object = attached().get();
  if (!object) return results::kPlatformUnspecified;
  if (!value) return results::kInvalidArgument;
  return ReadHostVariant(object, id, value);
}

result_t HostIORawProxy::SetProperty(std::uint32_t id, const Variant& value) noexcept {
  if (id != properties::kPlainValue1 && id != properties::kPlainValue2)
    return HostIOProxyBase::SetProperty(id, value);
  host::HostObject* object = attached().get();
  if (!object) return results::kPlatformUnspecified;
  return WriteHostVariant(object, id, value);
}

result_t HostFileProxy::GetProperty(std::uint32_t id, Variant* value) noexcept {
  switch (id) {
    case properties::kPlainValue1:
    case properties::kAttributes:
    case properties::kDeviceKind:
    case properties::kCreationTime:
    case properties::kLastAccessTime:
      break;
    default:
      return HostIOProxyBase::GetProperty(id, value);
  }
  host::HostObject* object = attached().get();
  if (!object) return results::kPlatformUnspecified;
  if (!value) return results::kInvalidArgument;
  return Guarded(nullptr, nullptr, [&]() -> result_t {
    if (id == properties::kPlainValue1) return ReadHostVariant(object, id, value);
    if (id == properties::kCreationTime || id == properties::kLastAccessTime) {
      std::uint64_t time = 0;
      if (result_t r = ReadHostDateTime(object, id, &time); Failed(r)) return r;
      *value = Variant::Of<variant_tags::kDateTime>(time);
      return results::kOk;
    }
    std::uint32_t number = 0;
    if (result_t r = ReadHostNumber(object, id, &number); Failed(r)) return r;
    *value = Variant::Of<variant_tags::kUInt32>(number);
    return results::kOk;
  });
}

}  // namespace zun::remoting
