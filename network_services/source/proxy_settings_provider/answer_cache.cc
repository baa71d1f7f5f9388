#include "network_services/source/proxy_settings_provider/answer_cache.h"

namespace zun::network_services::proxy {

const proxy_provider::ProxyAuthentication* AnswerCache::Running(ProxyEntry& entry,
                                                                std::uint32_t now) {
  if (entry.lifetime == 0) return nullptr;
  // Unsigned difference: right across a wrap of the tick count.
  if (now - entry.reported < entry.lifetime) return &entry.client_auth;
  entry.client_auth = {};
  entry.reported = now;
  entry.lifetime = 0;
  return nullptr;
}

bool AnswerCache::Lookup(const std::u16string& key, std::uint32_t now, ProxyList& out,
                         bool& success) {
  Purge(now);
  const auto found = targets_.find(key);
  if (found == targets_.end()) return false;
  success = found->second.success;
  for (const ProxyKey& proxy_key : found->second.proxies) {
    ProxyEntry& entry = proxies_.at(proxy_key);
    out.push_back(entry.proxy);
    if (const auto* auth = Running(entry, now)) out.back().proxyAuth = *auth;
  }
  return true;
}

void AnswerCache::ApplyClientCredentials(ProxyList& list, std::uint32_t now) {
  for (proxy_provider::ProxySettings& proxy : list) {
    const auto found = proxies_.find({std::u16string(proxy.proxyHost.view()), proxy.proxyPort});
    if (found == proxies_.end()) continue;
    if (const auto* auth = Running(found->second, now)) proxy.proxyAuth = *auth;
  }
}

void AnswerCache::Store(const std::u16string& key, bool success, const ProxyList& list,
                        std::uint32_t now, std::uint32_t lifetime) {
  Purge(now);
  if (lifetime == 0) return;
  if (const auto old = targets_.find(key); old != targets_.end()) Remove(old);
  Target target;
  target.success = success;
  target.expiry = now + lifetime;
  for (const proxy_provider::ProxySettings& proxy : list) {
    ProxyKey proxy_key{std::u16string(proxy.proxyHost.view()), proxy.proxyPort};
    auto [entry, added] = proxies_.try_emplace(proxy_key);
    if (added) entry->second.proxy = proxy;
    ++entry->second.references;
    target.proxies.push_back(std::move(proxy_key));
  }
  expiries_.emplace(target.expiry, key);
  targets_.emplace(key, std::move(target));
}

bool AnswerCache::UpdateCredentials(const wstring_t& host, std::uint16_t port,
                                    const proxy_provider::ProxyAuthentication& auth,
                                    std::uint32_t now, std::uint32_t lifetime) {
  if (lifetime == 0) return false;
  const auto found = proxies_.find({std::u16string(host.view()), port});
  if (found == proxies_.end()) return false;
  found->second.client_auth = auth;
  found->second.reported = now;
  found->second.lifetime = lifetime;
  return true;
}

void AnswerCache::Clear(std::uint32_t now) {
  targets_.clear();
  proxies_.clear();
  expiries_.clear();
  last_purge_ = now;
}

void AnswerCache::Remove(std::map<std::u16string, Target>::iterator target) {
  for (auto [i, end] = expiries_.equal_range(target->second.expiry); i != end; ++i) {
    if (i->second == target->first) {
      expiries_.erase(i);
      break;
    }
  }
  for (const ProxyKey& proxy_key : target->second.proxies) {
    const auto entry = proxies_.find(proxy_key);
    if (entry != proxies_.end() && --entry->second.references == 0) proxies_.erase(entry);
  }
  targets_.erase(target);
}

void AnswerCache::Purge(std::uint32_t now) {
  auto drop = [this](std::multimap<std::uint32_t, std::u16string>::iterator from,
                     std::multimap<std::uint32_t, std::u16string>::iterator to) {
    while (from != to) {
      const auto target = targets_.find(from->second);
      ++from;
      if (target != targets_.end()) Remove(target);  // erases the index entry before `from`
    }
  };
  if (now < last_purge_) drop(expiries_.lower_bound(last_purge_), expiries_.end());
  drop(expiries_.begin(), expiries_.upper_bound(now));
  // The purge's own tick: a later clock below it can only mean a wrap.
  // (Keeping the earliest remaining expiry here would make the next lookup
  // before that expiry look like a wrap and drop every answer.)
  last_purge_ = now;
}

}  // namespace zun::network_services::proxy
