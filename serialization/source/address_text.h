// Text forms of IPv4 and IPv6 addresses, ports and scope ids: total parsers
// over a view (each answers whether the text matched and where it stopped)
// and the writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zun/rtl/string.h"
#include "zun/serialization/value_types.h"

namespace zun::serialization {

// Four parts separated by "."; each begins with a digit and is read with C
// base detection (0x hexadecimal, a leading 0 octal), 0 to 255. Advances *pos.
bool ParseIpv4(std::string_view text, std::size_t* pos, std::uint32_t* address) noexcept;
// A decimal number from a digit, at most `max`; advances *pos past its digits.
bool ParseDecimal(std::string_view text, std::size_t* pos, std::uint64_t max,
                  std::uint64_t* value) noexcept;
// An IPv6 address (with "::" and a dotted IPv4 tail); advances *pos.
bool ParseIpv6(std::string_view text, std::size_t* pos, ipv6_t* address) noexcept;

// "[" address ["%" scope] "]" [":" port], or address ["%" scope]; the whole
// text. Scope and port are 0 when absent.
bool ParseIpv6Endpoint(std::string_view text, ipv6_endpoint_t* endpoint) noexcept;
// address [":" port], the whole text.
bool ParseIpv4Endpoint(std::string_view text, ipv4_endpoint_t* endpoint) noexcept;
// Which of the two a text of ip_t or ip_endpoint_t is: a ":" among its first
// six characters (all of them when shorter than seven) makes it IPv6.
bool LooksLikeIpv6(std::string_view text) noexcept;

void AppendIpv4(std::uint32_t address, string_t& out);
// Lower-case groups, the first run of two or more zero groups as "::", a
// dotted tail for the IPv4-compatible, -mapped, -translated and ISATAP forms,
// "%scope" when the scope is not 0, and "[...]:port" when the port is not 0.
void AppendIpv6(const ipv6_t& address, std::uint32_t scope_id, std::uint16_t port, string_t& out);

}  // namespace zun::serialization
