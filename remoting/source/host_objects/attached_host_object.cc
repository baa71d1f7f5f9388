#include "remoting/source/host_objects/attached_host_object.h"

#include <utility>

namespace zun::remoting {

AttachedHostObject::~AttachedHostObject() {
  if (object_ && owned_) object_->Close();
}

result_t AttachedHostObject::Attach(host::HostObject* object, bool owned) noexcept {
  if (!object) return results::kInvalidArgument;
  if (closed_) return results::kInvalidState;
  if (object_ && object_ != object) return results::kInvalidArgument;
  if (!object_) {
    object_ = object;
    owned_ = owned;
  }
  ++count_;
  return results::kOk;
}

result_t AttachedHostObject::Detach() noexcept {
  if (!object_) return results::kInvalidState;
  if (--count_ == 0) {
    object_ = nullptr;
    owned_ = false;
  }
  return results::kOk;
}

result_t AttachedHostObject::GetHostObject(host::HostObject** object) const noexcept {
  if (!object) return results::kInvalidArgument;
  *object = object_;
  return results::kOk;
}

host::host_code_t AttachedHostObject::Close() noexcept {
  closed_ = true;
  host::HostObject* object = std::exchange(object_, nullptr);
  const bool owned = std::exchange(owned_, false);
  count_ = 0;
  if (!object) return host::host_codes::kOk;
  return owned ? object->Close() : host::host_codes::kOk;
}

}  // namespace zun::remoting
