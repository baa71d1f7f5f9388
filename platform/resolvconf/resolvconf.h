// The network parameters the DNS client and the proxy detector need
// (GetNetworkParams): the DNS servers and the domain, read from a resolv.conf
// file.
//
// The file is the system's (/etc/resolv.conf) unless the layer's setting
// names another one; it is read anew on every call, so a changed file is seen
// at the next resolution.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zun::platform {

struct NetworkParams {
  // The IPv4 addresses of the "nameserver" lines in file order, as dotted
  // text of at most 15 characters. Lines with an IPv6 address or anything
  // else are skipped.
  std::vector<std::string> dns_servers;
  // The first entry of the last "search" or "domain" line (the one the
  // system's resolver uses); empty when the file has none.
  std::string domain;
};

inline constexpr const char* kSystemResolvConfPath = "/etc/resolv.conf";

// The file GetNetworkParams reads. Any thread; an empty path restores the
// system's.
void SetResolvConfPath(std::string_view path);
std::string ResolvConfPath();

// Reads the file: 0 and `out` with at least one server; 232 (no data) when
// the file is missing or lists no IPv4 server (`out` then holds the domain,
// if any); 8 when memory runs out; else the Win32 number of the read error
// (5 access denied, ...).
std::uint32_t GetNetworkParams(NetworkParams& out) noexcept;

// The parameters of a resolv.conf text: "#" and ";" start comments, keywords
// stand at the start of a line, fields are separated by blanks. Throws
// std::bad_alloc.
NetworkParams ParseResolvConf(std::string_view text);

}  // namespace zun::platform
