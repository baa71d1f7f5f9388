// Numeric host addresses (getaddrinfo with AI_NUMERICHOST only): whether a
// text is an IPv4 or IPv6 address as the system's resolver reads one. Never
// looks a name up, so no packet leaves the machine.
#pragma once

#include <string_view>

namespace zun::platform {

enum class NumericHost {
  kNone,  // not an address: a name to look up
  kIPv4,
  kIPv6,
};

// The family of the first address the system reads from `host`. A text with
// a zero character in it is no address.
NumericHost ParseNumericHost(std::string_view host) noexcept;

}  // namespace zun::platform
