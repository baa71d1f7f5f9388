// The provider's answers per target ("scheme://host[:port]"), with the
// proxies they name kept once each (by host and port) so that credentials
// the client reports for a proxy reach every answer that names it.
//
// Times are 32-bit millisecond ticks that wrap (GetTickCount's). Expiries
// are kept in tick order; a purge that finds the clock below the previous
// purge's tick (a wrap) first drops every entry that expires at or after
// that tick, so no entry outlives a wrap. Entries whose expiry itself
// wrapped may leave at the next purge before the wrap: an early miss, never
// a stale answer.
//
// Not thread-safe: the provider calls it under its lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zun/network/proxy_interfaces.h"

namespace zun::network_services::proxy {

class AnswerCache {
 public:
  explicit AnswerCache(std::uint32_t now) : last_purge_(now) {}

  // Appends the cached proxies of `key` to `out` (with client credentials
  // that are still running) and answers true with the answer's success flag.
  bool Lookup(const std::u16string& key, std::uint32_t now, ProxyList& out, bool& success);
  // Gives each proxy of `list` that the table holds its running client
  // credentials.
  void ApplyClientCredentials(ProxyList& list, std::uint32_t now);
  // A lifetime of 0 stores nothing.
  void Store(const std::u16string& key, bool success, const ProxyList& list, std::uint32_t now,
             std::uint32_t lifetime);
  // Credentials that worked for the proxy at host:port; false when no cached
  // answer names it.
  bool UpdateCredentials(const wstring_t& host, std::uint16_t port,
                         const proxy_provider::ProxyAuthentication& auth, std::uint32_t now,
                         std::uint32_t lifetime);
  void Clear(std::uint32_t now);

  std::size_t target_count() const { return targets_.size(); }

 private:
  using ProxyKey = std::pair<std::u16string, std::uint16_t>;
  struct ProxyEntry {
    proxy_provider::ProxySettings proxy;
    proxy_provider::ProxyAuthentication client_auth;
    std::uint32_t reported = 0;
    std::uint32_t lifetime = 0;  // 0: no client credentials
    std::uint32_t references = 0;
  };
  struct Target {
    bool success = false;
    std::vector<ProxyKey> proxies;
    std::uint32_t expiry = 0;
  };

  void Purge(std::uint32_t now);
  void Remove(std::map<std::u16string, Target>::iterator target);
  // The running client credentials of `entry`, or null; expired ones are
  // cleared.
  const proxy_provider::ProxyAuthentication* Running(ProxyEntry& entry, std::uint32_t now);

  std::map<std::u16string, Target> targets_;
  std::map<ProxyKey, ProxyEntry> proxies_;
  std::multimap<std::uint32_t, std::u16string> expiries_;
  std::uint32_t last_purge_;
};

}  // namespace zun::network_services::proxy
