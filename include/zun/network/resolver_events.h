// Results of resolutions as a sink receives them, and the subscription to a
// resolver's late results.
//
// A resolver calls only OnForwardResolved and OnReverseLookedUp of its
// subscribers, from its pool threads or its callers' threads. The four other
// notifications are the DNS cache's: its caching fronts ask it before a
// resolution (OnForwardResolution, OnReverseLookup) and report failures
// through it; a resolver's dispatcher answers them with 0x80000043.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

// What a caller passes with a request; a null pointer means all fields 0.
struct LookupParameters {
  std::uint32_t maxResults;   // most addresses to collect; 0 = no limit
  bool convertIdnToUnicode;   // reverse only: names with "xn--" back to Unicode
  std::uint32_t reserved;     // not read; notifications carry 0
};

// A query of the DNS cache: the request's parameters and how long the caller
// waits for another caller's resolution of the same name (0: 10 minutes).
struct CacheQueryParameters {
  LookupParameters lookup;
  std::uint32_t waitTimeoutMs;
};

struct IResolverEvents : IObject {
  static constexpr iid_t kIid = 0x89d6a965;
  // The cache's query: 0 with the results, 0x8000004a ("Not matched") when
  // the caller must resolve and report, 0x8000004c when the name is known to
  // fail or a wait for another caller ran out.
  virtual result_t OnForwardResolution(const wstring_t& host, const CacheQueryParameters* parameters,
                                       std::vector<string_t>* addresses) = 0;
  virtual result_t OnReverseLookup(const string_t& address, const CacheQueryParameters* parameters,
                                   std::vector<wstring_t>* host_names) = 0;
  virtual result_t OnForwardResolutionFailed(const wstring_t& host,
                                             const LookupParameters* parameters) = 0;
  virtual result_t OnReverseLookupFailed(const string_t& address,
                                         const LookupParameters* parameters) = 0;
  // The results of a finished resolution; the arguments stay the caller's.
  virtual result_t OnForwardResolved(const wstring_t& host, const LookupParameters* parameters,
                                     const std::vector<string_t>& addresses) = 0;
  virtual result_t OnReverseLookedUp(const string_t& address, const LookupParameters* parameters,
                                     const std::vector<wstring_t>& host_names) = 0;

 protected:
  ~IResolverEvents() = default;
};

struct IResolverEventSource : IObject {
  static constexpr iid_t kIid = 0x6748a5b0;
  // Each subscription holds one reference; a sink subscribed twice is called
  // twice. 0x80000046 for a null sink.
  virtual result_t Subscribe(IResolverEvents* sink) = 0;
  // Removes the first subscription of `sink`: 0, or 1 when it has none.
  virtual result_t Unsubscribe(IResolverEvents* sink) = 0;

 protected:
  ~IResolverEventSource() = default;
};

}  // namespace zun
