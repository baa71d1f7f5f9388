// Arbitrary header fields (one a line, the name before the first ':', NUL
// bytes allowed) through the scan of a 407 answer for the proxy
// authentication to try next. Besides the sanitizers it checks the answer
// against a plain reading of the same fields.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "network_services/source/http_client/transfer_callbacks.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<zun::HttpHeaderItem> fields;
  bool ntlm = false, basic = false;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    fields.push_back({zun::string_t(name.data(), name.size()), zun::string_t(value.data(), value.size())});
    if (Upper(name) == "PROXY-AUTHENTICATE") {
      ntlm = ntlm || Upper(value).find("NTLM") != std::string::npos;
      basic = basic || Upper(value).find("BASIC") != std::string::npos;
    }
  }
  Check(zun::http_client::OfferedProxyAuthentication(fields) == (ntlm ? 2u : basic ? 1u : 0u));
  return 0;
}
