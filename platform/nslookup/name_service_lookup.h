// Name-service lookups: the stand-in for the Windows Sockets namespace
// lookup (begin, next result set, end) over the C library's resolver.
//
//   NameServiceLookup lookup;
//   if (NameServiceLookup::Begin(kHostAddressByName, u"svc.test", lookup) == 0)
//     while (lookup.Next(set) == 0) ...   // 10110 at the end
//
// Begin only records the query; the first Next runs it (getaddrinfo or
// getnameinfo, which block and cannot be cancelled), so it belongs on a
// worker thread. Forward classes give one result set per address (each once:
// SOCK_STREAM), reverse lookups one set with the host name.
//
// Next answers 0 with a set, 10110 at the end, 11004 (no data) when the
// system knows no such name or address (EAI_NONAME, EAI_NODATA, and
// EAI_ADDRFAMILY, an IPv4 literal asked as IPv6), 11002 for a temporary
// failure (EAI_AGAIN), 11003 for a server failure (EAI_FAIL) and 10107 for
// any other failure of the system's resolver.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zun::platform {

enum class NameServiceClass {
  kHostAddressByName,        // IPv4 addresses of a host name
  kDnsTypeAaaa,              // IPv6 addresses of a host name
  kHostAddressByInetString,  // the host name of an address text
};

inline constexpr std::uint32_t kWsaNoMore = 10110;
inline constexpr std::uint32_t kWsaNoData = 11004;
inline constexpr std::uint32_t kWsaTryAgain = 11002;
inline constexpr std::uint32_t kWsaNoRecoveryLookup = 11003;
inline constexpr std::uint32_t kWsaLookupFailure = 10107;
inline constexpr std::uint32_t kWsaLookupInvalid = 10022;

// The address families of a result set, as the socket layer numbers them.
inline constexpr std::uint16_t kFamilyInet = 2;
inline constexpr std::uint16_t kFamilyInet6 = 23;

struct RemoteAddress {
  std::uint16_t family = 0;    // kFamilyInet or kFamilyInet6
  std::uint8_t bytes[16] = {}; // 4 bytes for IPv4
};

struct NameServiceResultSet {
  bool has_instance_name = false;
  std::string instance_name;  // reverse: the host name (ASCII, as DNS has it)
  std::vector<RemoteAddress> addresses;
};

class NameServiceLookup {
 public:
  NameServiceLookup() = default;
  NameServiceLookup(const NameServiceLookup&) = delete;
  NameServiceLookup& operator=(const NameServiceLookup&) = delete;

  // Records the query `name` (a host name, or for kHostAddressByInetString
  // an address text) in `out`. 0; 10022 for an empty name or, for a reverse
  // lookup, a text that is neither an IPv4 nor an IPv6 address.
  static std::uint32_t Begin(NameServiceClass service_class, std::string_view name,
                             NameServiceLookup& out);

  // The next result set (see above). Calls after the end keep answering
  // 10110.
  std::uint32_t Next(NameServiceResultSet& set);

 private:
  std::uint32_t Run();

  NameServiceClass class_ = NameServiceClass::kHostAddressByName;
  std::string name_;
  bool ran_ = false;
  std::uint32_t failure_ = 0;
  std::vector<NameServiceResultSet> sets_;
  std::size_t next_ = 0;
};

// The text of an address: dotted IPv4, or IPv6 in its compressed form
// (inet_ntop). 0; 10022 for an unknown family.
std::uint32_t AddressToText(const RemoteAddress& address, std::string& text);

}  // namespace zun::platform
