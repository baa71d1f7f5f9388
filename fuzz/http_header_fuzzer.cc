// Arbitrary answers, cut into lines at each LF as libcurl hands them over,
// through the header function of a request. Besides the sanitizers it checks
// that the kept fields never exceed the bound, that a field's name holds no
// ':' and that a status line leaves no field of an earlier answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "network_services/source/http_client/transfer_callbacks.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun::http_client;
  ResponseHeaders headers;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
    // libcurl's buffer is writable and not terminated: a copy of exactly
    // the line lets the sanitizer see any read past it.
    std::string line(rest.substr(0, length));
    rest.remove_prefix(length);
    const std::size_t taken = CollectHeader(line.data(), 1, line.size(), &headers);
    Check(taken == 0 || taken == line.size());
    Check(headers.bytes <= kMaxHeaderBytes);
    if (taken == 0) break;  // the transfer ends here
    if (line.starts_with("HTTP/1.") && line.size() >= 9 && line.find(':') == std::string::npos)
      Check(headers.items.empty());
  }
  for (const auto& item : headers.items)
    Check(std::string_view(item.Name.data(), item.Name.size()).find(':') == std::string_view::npos);
  Check(OfferedProxyAuthentication(headers.items) <= 2);
  return 0;
}
