// Downloads a PAC script over HTTP or HTTPS through libcurl
// (platform/curl), with no proxy, no credentials and no redirects; HTTPS is
// verified (peer and host name) against the trust anchors of platform/trust:
// its trust directory's PEM files when one is set, else OpenSSL's default
// locations.
//
// Results: 0 and the body (status 200); 12167 (unable to download the
// script) for a URL that is not http or https or carries user information,
// libcurl missing, a transfer failure, another status, a body over
// `max_bytes`, or the time-out; `why` then says what happened. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zun::platform {

// The User-Agent of the download.
inline constexpr const char* kProxyDetectionAgent = "Velthorn Proxy-Server detection agent";

std::uint32_t FetchPacScript(std::string_view url, std::uint32_t timeout_ms, std::size_t max_bytes,
                             std::string& body, std::string& why);

}  // namespace zun::platform
