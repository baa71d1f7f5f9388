// The proxy texts of detection, read into proxy records.
//
// A proxy list ("a:1;b:2 http=c:3"): entries cut at every blank and ";"; of
// each, the text after its first "=" (the whole entry without one) is a URL
// (network/url.h). The port is the given one (decimal, 1 to 65535), else 80
// without a scheme or for "http" and 443 for "https". An entry that does not
// parse, has no host, names port 0 or a port that is no number, or has
// neither a port nor one of those schemes is skipped; the rest keep their
// order.
//
// The manual proxy of the user's configuration ("http=a:1;https=b:2"): the
// entry keyed "https=" for a URL that begins with "https://", else "http=",
// up to the next ";". A string without that key counts from its start only
// when it holds no "=" at all ("https=b:2" gives an http URL no manual
// proxy). Its port is decimal, 0 when none.
//
// Every record has proxyType 1 and authType 0. Neither throws but
// std::bad_alloc.
#pragma once

#include <optional>
#include <string_view>

#include "zun/network/proxy_interfaces.h"

namespace zun::network_services::proxy {

ProxyList ParseProxyList(std::u16string_view text);

std::optional<proxy_provider::ProxySettings> ParseManualProxy(std::u16string_view text,
                                                              std::u16string_view url);

}  // namespace zun::network_services::proxy
