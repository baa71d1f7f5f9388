// WPAD by DNS (the DHCP form is not offered): the PAC URL
// "http://wpad.<domain>/wpad.dat" when the name wpad.<domain> resolves.
//
// The domain is the layer's WPAD domain (proxy_config.h), else the domain of
// resolv.conf. Only wpad.<domain> itself is asked, never a parent domain, and
// nothing is asked for a domain that is a public suffix (the Public Suffix
// List through libpsl, without its implicit "*" rule, so that an unlisted
// top-level domain of a private network is not one).
//
// Results: 0 and the URL; 12180 (auto-detection failed) when there is no
// domain, it is a public suffix, or the name does not resolve. Blocks in the
// system's resolver: call it on a worker thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zun::platform {

std::uint32_t DetectAutoProxyConfigUrl(std::string& url);

// Whether WPAD may ask under `domain` (lower case ASCII, no trailing dot).
bool IsWpadDomainAllowed(std::string_view domain);

}  // namespace zun::platform
