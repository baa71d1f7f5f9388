/*
 * Classifies a text as an IPv4 or IPv6 address by letting getaddrinfo parse a bounded,
 * zero-terminated copy of it and reading the family of the first result.
 */
#include "platform/socket/numeric_host.h"

#include <netdb.h>
#include <sys/socket.h>

namespace zun::platform {

NumericHost ParseNumericHost(std::string_view host) noexcept {
  // The longest address text with a scope name is well below this.
  constexpr std::size_t kMaxText = 255;
  if (host.empty() || host.size() > kMaxText || host.find('\0') != std::string_view::npos)
    return NumericHost::kNone;
  char text[kMaxText + 1];
  host.copy(text, host.size());
  text[host.size()] = '\0';
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (getaddrinfo(text, nullptr, &hints, &found) != 0 || !found) return NumericHost::kNone;
  const int family = found->ai_family;
  freeaddrinfo(found);
  if (family == AF_INET) return NumericHost::kIPv4;
  if (family == AF_INET6) return NumericHost::kIPv6;
  return NumericHost::kNone;
}

}  // namespace zun::platform
