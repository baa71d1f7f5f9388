#include "remoting/source/host_objects/host_value_proxy.h"

#include "remoting/source/host_objects/host_values.h"

namespace zun::remoting {

result_t HostValueProxy::GetProperty(std::uint32_t id, Variant* value) noexcept {
  if (id != host::properties::kQuadValue) return results::kNotFound;
  host::HostObject* object = attached_.get();
  if (!object) return results::kInvalidState;
  if (!value) return results::kInvalidArgument;
  std::uint64_t number = 0;
  if (result_t r = ReadHostNumber(object, id, &number); Failed(r)) return r;
  *value = Variant::Of<variant_tags::kUInt64>(number);
  return results::kOk;
}

}  // namespace zun::remoting
