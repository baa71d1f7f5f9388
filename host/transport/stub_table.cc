/*
 * Maps handles to stubs under one mutex. Add and AddLocator fill the map until Close stores a
 * failure code in refusal_, which both check before they touch the stub. Remove and Close move
 * stubs out, so that their release runs in the caller, after the lock is gone.
 */
#include "host/transport/stub_table.h"

#include <utility>

namespace zunhost::transport {

using zun::remoting::kServiceLocatorHandle;
using zun::remoting::ObjectHandle;

zun::result_t StubTable::Add(StubPtr& stub, ObjectHandle* handle) noexcept {
  std::lock_guard guard(lock_);
  if (zun::Failed(refusal_)) return refusal_;
  try {
    stubs_.emplace(next_, std::move(stub));
  } catch (...) {
    return zun::results::kOutOfMemory;
  }
  *handle = next_++;
  return zun::results::kOk;
}

zun::result_t StubTable::AddLocator(StubPtr& stub) noexcept {
  std::lock_guard guard(lock_);
  if (zun::Failed(refusal_)) return refusal_;
  try {
    stubs_[kServiceLocatorHandle] = std::move(stub);
  } catch (...) {
    return zun::results::kOutOfMemory;
  }
  return zun::results::kOk;
}

StubTable::StubPtr StubTable::Find(ObjectHandle handle) const noexcept {
  std::lock_guard guard(lock_);
  auto it = stubs_.find(handle);
  return it == stubs_.end() ? StubPtr() : it->second;
}

StubTable::StubPtr StubTable::Remove(ObjectHandle handle) noexcept {
  if (handle == kServiceLocatorHandle) return {};
  std::lock_guard guard(lock_);
  auto it = stubs_.find(handle);
  if (it == stubs_.end()) return {};
  // Moved out before the erase, so that erasing the entry does not release the stub while lock_ is
  // held.
  StubPtr stub = std::move(it->second);
  stubs_.erase(it);
  return stub;
}

StubTable::Stubs StubTable::Close(zun::result_t refusal) noexcept {
  std::lock_guard guard(lock_);
  // The first refusal stays: a second Close returns an empty map and leaves the code as it was.
  if (zun::Succeeded(refusal_)) refusal_ = refusal;
  // Moved out whole: released by the caller without the lock, so a stub
  // whose release reenters the table finds it refusing, not locked.
  return std::exchange(stubs_, Stubs());
}

std::size_t StubTable::size() const noexcept {
  std::lock_guard guard(lock_);
  return stubs_.size();
}

}  // namespace zunhost::transport
