// The proxies one side holds for the peer's handles: one proxy per handle
// while it lives, so asking twice gives the same object.
//
// The cache holds no reference: a proxy keeps its connection alive, not the
// other way round. When a proxy's count reaches 0 it asks the table
// (ReleaseProxy) whether it may go. The cache may have handed it out again
// between that decrement and the question; it notices because the proxy's
// AddRef then answered 1, and it answers "keep" once for each such revival.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "zun/remoting/remote_connection.h"
#include "zun/rtl/iobject.h"

namespace zunhost::transport {

class ProxyCache {
 public:
  ProxyCache() = default;
  ProxyCache(const ProxyCache&) = delete;
  ProxyCache& operator=(const ProxyCache&) = delete;

  // The proxy of `handle` (one reference in `*out`). A live one is handed
  // out again; else `create(void** out)` makes one, under the cache's lock
  // (it is reentrant: a proxy that fails half-made may call OnZero).
  // `*was_new` tells whether the handle had no proxy before. A handle names
  // a stub of one interface: asking it for another answers 0x80000001.
  template <class Create>
  zun::result_t Get(zun::remoting::ObjectHandle handle, zun::iid_t iid, Create&& create, void** out,
                    bool* was_new) noexcept;

  enum class Verdict { kKeep, kDropped, kUnknown };
  // A proxy of `handle` reached 0. kKeep: it was handed out again meanwhile
  // and must live; kDropped: it is forgotten and may go; kUnknown: the cache
  // never knew it (a half-made proxy) and it may go.
  Verdict OnZero(zun::remoting::ObjectHandle handle) noexcept;

  std::size_t size() const noexcept;

 private:
  struct Entry {
    zun::iid_t iid;
    zun::IObject* proxy;
    std::uint32_t revivals;
  };

  mutable std::recursive_mutex lock_;
  std::unordered_map<zun::remoting::ObjectHandle, Entry> entries_;
};

template <class Create>
zun::result_t ProxyCache::Get(zun::remoting::ObjectHandle handle, zun::iid_t iid, Create&& create,
                              void** out, bool* was_new) noexcept {
  *out = nullptr;
  std::lock_guard guard(lock_);
  auto it = entries_.find(handle);
  *was_new = it == entries_.end();
  if (!*was_new) {
    if (it->second.iid != iid) return zun::results::kNoInterface;
    if (it->second.proxy->AddRef() == 1) ++it->second.revivals;
    *out = it->second.proxy;
    return zun::results::kOk;
  }
  void* made = nullptr;
  zun::result_t r = create(&made);
  if (zun::Failed(r)) return r;
  if (!made) return zun::results::kUnexpected;
  try {
    // Every interface begins with the base interface's slots.
    entries_.emplace(handle, Entry{iid, static_cast<zun::IObject*>(made), 0});
  } catch (...) {
    // Not cached: released at once, its OnZero finds nothing.
    static_cast<zun::IObject*>(made)->Release();
    return zun::results::kOutOfMemory;
  }
  *out = made;
  return zun::results::kOk;
}

}  // namespace zunhost::transport
