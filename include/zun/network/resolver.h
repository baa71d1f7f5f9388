// The system's resolvers: ForwardResolver (class 0xf092c894) turns a host name
// into address texts, ReverseLookuper (class 0xe8e3bd9c) an address text into
// host names, both through the system's resolver (the hosts file and the DNS
// servers of resolv.conf) on a small thread pool of their own.
//
// A request waits at most the object's time-out (0: without limit; 1 to 50
// count as 50 ms). A lookup that outlives its caller's wait goes on and hands
// its results to the object's subscribers (IResolverEventSource) when it
// ends, so that a cache still learns them.
//
// Forward results are dotted IPv4 texts first, then IPv6 texts in their
// compressed form ("::9"); a name with non-ASCII characters is asked in its
// ASCII form ("xn--..."), and subscribers are told that form. Reverse results
// are host names, turned back into Unicode when `convertIdnToUnicode` asks.
//
// Results: 0; 0x80000046 for an empty name or address; 0x8000004c ("Not
// found") when the system knows no such name or address; 0x8000004b when the
// system's resolver failed (no answer, a server failure) or the address text
// is neither IPv4 nor IPv6; 0x80000221 when the time-out ran out first.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/network/resolver_events.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

struct IForwardResolver : IObject {
  static constexpr iid_t kIid = 0xbd2ce545;
  // `parameters` may be null (all fields 0). `addresses` is replaced on
  // success and left as it was on failure.
  virtual result_t Resolve(const wstring_t& host, const LookupParameters* parameters,
                           std::vector<string_t>* addresses) = 0;

 protected:
  ~IForwardResolver() = default;
};

struct IReverseLookuper : IObject {
  static constexpr iid_t kIid = 0x2b7b7d60;
  // As Resolve, for an IPv4 or IPv6 address text.
  virtual result_t Lookup(const string_t& address, const LookupParameters* parameters,
                          std::vector<wstring_t>* host_names) = 0;

 protected:
  ~IReverseLookuper() = default;
};

struct IResolverTimeout : IObject {
  static constexpr iid_t kIid = 0x484154ff;
  // The resolvers ignore a null pointer and answer 0; the caching fronts
  // answer 0x80000046 for it.
  virtual result_t SetTimeout(const std::uint32_t* timeout_ms) = 0;

 protected:
  ~IResolverTimeout() = default;
};

struct IResolverTimeoutProperty : IObject {
  static constexpr iid_t kIid = 0x382f5449;
  // 0x80000046 for a null pointer.
  virtual result_t SetTimeout(const std::uint32_t* timeout_ms) = 0;
  virtual result_t GetTimeout(std::uint32_t* timeout_ms) = 0;

 protected:
  ~IResolverTimeoutProperty() = default;
};

namespace class_ids {
inline constexpr clsid_t kForwardResolver = 0xf092c894;
inline constexpr clsid_t kReverseLookuper = 0xe8e3bd9c;
}  // namespace class_ids

}  // namespace zun
