// The host object a proxy is attached to: the object, whether the proxy owns
// it, and how many attaches are outstanding. The proxy's IHostObjectHolder
// is this state; the proxy's operations read the object from it.
//
// Not locked: a proxy is attached, detached and used by one thread at a
// time.
#pragma once

#include <cstdint>

#include "zun/host/host_objects.h"
#include "zun/rtl/result.h"

namespace zun::remoting {

class AttachedHostObject {
 public:
  AttachedHostObject() noexcept = default;
  // Closes an owned object still attached.
  ~AttachedHostObject();
  AttachedHostObject(const AttachedHostObject&) = delete;
  AttachedHostObject& operator=(const AttachedHostObject&) = delete;

  // As IHostObjectHolder (zun/host/host_objects.h); after Close every attach
  // answers 0x8000006a.
  result_t AttachOwned(host::HostObject* object) noexcept { return Attach(object, true); }
  result_t AttachShared(host::HostObject* object) noexcept { return Attach(object, false); }
  result_t Detach() noexcept;
  result_t GetHostObject(host::HostObject** object) const noexcept;

  // Ends the proxy's use of the object: it is forgotten whatever the attach
  // count, and closed once when the proxy owns it (a shared object stays
  // its owner's). The close's host code; 0 when nothing was closed.
  host::host_code_t Close() noexcept;

  host::HostObject* get() const noexcept { return object_; }
  bool owned() const noexcept { return owned_; }
  std::uint32_t count() const noexcept { return count_; }
  bool closed() const noexcept { return closed_; }

 private:
  result_t Attach(host::HostObject* object, bool owned) noexcept;

  host::HostObject* object_ = nullptr;
  bool owned_ = false;
  bool closed_ = false;
  std::uint32_t count_ = 0;
};

}  // namespace zun::remoting
