// The stubs one side offers, by handle. Every registration gets a handle of
// its own, counted up from 2 and never reused; handle 1 is the side's
// service locator, 0 means no object.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "zun/remoting/remote_connection.h"
#include "zun/rtl/interface_ptr.h"

namespace zunhost::transport {

class StubTable {
 public:
  using StubPtr = zun::InterfacePtr<zun::remoting::IStub>;
  using Stubs = std::unordered_map<zun::remoting::ObjectHandle, StubPtr>;

  StubTable() = default;
  StubTable(const StubTable&) = delete;
  StubTable& operator=(const StubTable&) = delete;

  // Keeps `stub` under a new handle. 0; `refusal` of Close once that ran
  // (the stub is handed back untouched in `stub`); 0x80000041.
  zun::result_t Add(StubPtr& stub, zun::remoting::ObjectHandle* handle) noexcept;
  // Keeps `stub` as the service locator (handle 1).
  zun::result_t AddLocator(StubPtr& stub) noexcept;

  // The stub of `handle` (one more reference), or empty.
  StubPtr Find(zun::remoting::ObjectHandle handle) const noexcept;
  // Takes the stub of `handle` out; the caller releases it outside the
  // lock. The locator stays: the peer may always reach it.
  StubPtr Remove(zun::remoting::ObjectHandle handle) noexcept;
  // Takes every stub out and refuses later registrations with `refusal`.
  Stubs Close(zun::result_t refusal) noexcept;

  std::size_t size() const noexcept;

 private:
  mutable std::mutex lock_;
  Stubs stubs_;
  zun::remoting::ObjectHandle next_ = zun::remoting::kServiceLocatorHandle + 1;
  zun::result_t refusal_ = 0;
};

}  // namespace zunhost::transport
