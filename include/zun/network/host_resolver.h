// The DNS client (class 0xeb5102dc): resolves a host name to its IPv4 and
// IPv6 address texts by asking the DNS servers of the machine's resolv.conf
// directly over UDP, within a time budget, on the caller's thread. It has no
// cache and never reads the hosts file.
//
// Addresses come as dotted IPv4 text ("127.0.0.9") or as eight groups of
// four upper-case hexadecimal digits ("2001:0DB8:0000:0000:0000:0000:0000:
// 0001"); a numeric host comes back as it was given, without a query. The
// time-to-live is the smallest of the records found, in seconds; 0xFFFFFFFF
// when none carried one.
//
// Results: 0; 0x8000004b ("Unspecified error") when nothing was found, no
// server is configured or answered in time, or the name cannot be asked (an
// empty label inside it, a label over 63 bytes); 0x80000046 for a null out
// pointer. Any number of threads may resolve at once.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

struct IHostResolver : IObject {
  // The object also answers 0xc117e1d3 and 0xb610d145 with this interface.
  static constexpr iid_t kIid = 0x7996082a;

  // With a time-out of 5000 ms.
  virtual result_t ResolveHost(const string_t& host, std::vector<string_t>* addresses) = 0;
  // A time-out below 21 ms counts as 20 ms.
  virtual result_t ResolveHost(const string_t& host, std::vector<string_t>* addresses,
                               std::uint32_t timeout_ms) = 0;
  virtual result_t ResolveHost(const string_t& host, std::uint32_t timeout_ms,
                               std::vector<string_t>* addresses, std::uint32_t* ttl) = 0;

 protected:
  ~IHostResolver() = default;
};

namespace class_ids {
inline constexpr clsid_t kHostResolver = 0xeb5102dc;
}  // namespace class_ids

}  // namespace zun
