// A PAC script in a JavaScript heap of its own (Duktape), bounded in memory,
// time and name lookups.
//
// The script sees the ECMAScript built-ins (without the engine's own
// `Duktape` object) and the PAC functions isPlainHostName, dnsDomainIs,
// localHostOrDomainIs, isResolvable, isInNet, dnsResolve, myIpAddress,
// dnsDomainLevels, shExpMatch, weekdayRange, dateRange and timeRange, and an
// `alert` that does nothing. Every call into the engine is protected; the
// heap's fatal handler (reached only by a fault of the engine) reports the
// internal check and aborts.
//
// Bounds: the heap's allocations count against `memory_limit` (a request
// beyond it fails inside the script); each run stops at its deadline; each
// run resolves at most `max_lookups` names (getaddrinfo_a, IPv4, within the
// deadline), further names are unresolvable. A script whose heap hit the
// memory bound or a deadline is `spent`: its owner drops it.
//
// Results: 0; 12166 (bad script) for a syntax error, a throw, a missing
// FindProxyForURL, a result that is no string, or the memory bound; 12002
// (time-out) when the deadline passed. One thread at a time per script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zun::platform {

inline constexpr std::uint32_t kErrorWinHttpTimeout = 12002;
inline constexpr std::uint32_t kErrorBadAutoProxyScript = 12166;
inline constexpr std::uint32_t kErrorUnableToDownloadScript = 12167;
inline constexpr std::uint32_t kErrorAutodetectionFailed = 12180;

struct PacLimits {
  std::size_t memory_limit = 32u << 20;
  std::uint32_t max_lookups = 32;
};

class PacScript {
 public:
  // Compiles `text` and runs its top level until `deadline_ns`
  // (MonotonicNanoseconds). On failure `out` stays empty.
  static std::uint32_t Compile(std::string_view text, const PacLimits& limits,
                               std::uint64_t deadline_ns, std::unique_ptr<PacScript>& out);
  ~PacScript();
  PacScript(const PacScript&) = delete;
  PacScript& operator=(const PacScript&) = delete;

  // FindProxyForURL(url, host), url and host in ASCII.
  std::uint32_t FindProxy(std::string_view url, std::string_view host, std::uint64_t deadline_ns,
                          std::string& answer);

  bool spent() const noexcept;

  struct Heap;

 private:
  explicit PacScript(std::unique_ptr<Heap> heap);
  std::unique_ptr<Heap> heap_;
};

}  // namespace zun::platform
