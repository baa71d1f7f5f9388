#include "remoting/source/host_objects/host_interface31_proxy.h"

#include "remoting/source/host_objects/host_properties.h"

namespace zun::remoting {

result_t HostInterface31Proxy::Attached(host::HostInterface31** object) noexcept {
  host::HostObject* attached = attached_.get();
  if (!attached) return results::kPlatformUnspecified;
  if (attached->InterfaceId() != host::host_iids::kInterface31) return results::kNotSupported;
  *object = static_cast<host::HostInterface31*>(attached);
  return results::kOk;
}

result_t HostInterface31Proxy::Operation1(std::uint32_t a) noexcept {
  host::HostInterface31* object = nullptr;
  if (result_t r = Attached(&object); Failed(r)) return r;
  return object->Operation1(a);
}

result_t HostInterface31Proxy::Operation2(std::uint32_t a, std::uint32_t, std::uint32_t c,
                                          std::uint32_t d, std::uint32_t e) noexcept {
  host::HostInterface31* object = nullptr;
  if (result_t r = Attached(&object); Failed(r)) return r;
  std::uint64_t scratch = 0;
  return object->Operation2(e, a, c, d, &scratch);
}

result_t HostInterface31Proxy::Operation3() noexcept {
  host::HostInterface31* object = nullptr;
  if (result_t r = Attached(&object); Failed(r)) return r;
  return results::kNotImplemented;
}

result_t HostInterface31Proxy::Operation4(std::uint32_t a, std::uint32_t b,
                                          std::uint64_t* value) noexcept {
  host::HostInterface31* object = nullptr;
  if (result_t r = Attached(&object); Failed(r)) return r;
  if (!value) return results::kInvalidArgument;
  std::uint32_t host_value = 0;
  const host::host_code_t code = object->Operation3(a, b, &host_value);
  *value = host_value;
  return code;
}

result_t HostInterface31Proxy::Operation5(std::uint32_t a, std::uint32_t, std::uint32_t c,
                                          std::uint32_t d) noexcept {
  host::HostInterface31* object = nullptr;
  if (result_t r = Attached(&object); Failed(r)) return r;
  return object->Operation4(a, c, d);
}

result_t HostInterface31Proxy::Operation6(std::uint32_t a) noexcept {
  host::HostInterface31* object = nullptr;
  if (result_t r = Attached(&object); Failed(r)) return r;
  return object->Operation5(a);
}

result_t HostInterface31Proxy::Operation7() noexcept {
  host::HostInterface31* object = nullptr;
  if (result_t r = Attached(&object); Failed(r)) return r;
  host::HostValue sub;
  if (Succeeded(object->GetProperty(host::properties::kSubObject, &sub))) {
    if (sub.type == host::HostValueType::kHostObject && sub.object)
      sub.object->SetProperty(host::properties::kCloseRequested, host::HostValue::Bool(true));
    else if (sub.type == host::HostValueType::kFrameworkObject && sub.framework)
      sub.framework->Release();
  }
  attached_.Close();
  return results::kNotImplemented;
}

result_t HostInterface31Proxy::GetProperty(std::uint32_t id, Variant* value) noexcept {
  return GetHostProperty(attached_, id, value);
}

result_t HostInterface31Proxy::SetProperty(std::uint32_t id, const Variant& value) noexcept {
  return SetHostProperty(attached_, id, value);
}

}  // namespace zun::remoting
