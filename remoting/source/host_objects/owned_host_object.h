// A host object in the making, owned by the code that made it: closed when
// the holder ends with it, unless it was handed on with Release (to the
// proxy that now owns it).
#pragma once

#include <utility>

#include "zun/host/host_objects.h"

namespace zun::remoting {

class OwnedHostObject {
 public:
  OwnedHostObject() noexcept = default;
  ~OwnedHostObject() {
    if (object_) object_->Close();
  }
  OwnedHostObject(const OwnedHostObject&) = delete;
  OwnedHostObject& operator=(const OwnedHostObject&) = delete;

  // For the root's sysCreateObject; the holder must be empty.
  host::HostObject** Out() noexcept { return &object_; }
  host::HostObject* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  // The object leaves the holder without being closed.
  host::HostObject* Release() noexcept { return std::exchange(object_, nullptr); }

 private:
  host::HostObject* object_ = nullptr;
};

}  // namespace zun::remoting
