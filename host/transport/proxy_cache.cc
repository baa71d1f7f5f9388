#include "host/transport/proxy_cache.h"

namespace zunhost::transport {

ProxyCache::Verdict ProxyCache::OnZero(zun::remoting::ObjectHandle handle) noexcept {
  std::lock_guard guard(lock_);
  auto it = entries_.find(handle);
  if (it == entries_.end()) return Verdict::kUnknown;
  if (it->second.revivals > 0) {
    --it->second.revivals;
    return Verdict::kKeep;
  }
  entries_.erase(it);
  return Verdict::kDropped;
}

std::size_t ProxyCache::size() const noexcept {
  std::lock_guard guard(lock_);
  return entries_.size();
}

}  // namespace zunhost::transport
