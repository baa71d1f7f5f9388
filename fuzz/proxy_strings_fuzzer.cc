// Arbitrary UTF-16 text (pairs of bytes, little-endian) through the proxy
// list parser and the manual proxy parser (for an http and an https URL).
// Besides the sanitizers it checks that every record has a host, a port
// other than 0 (the list's) and type 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "network_services/source/proxy_settings_provider/proxy_strings.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  using namespace zun::network_services::proxy;
  for (const auto& proxy : ParseProxyList(units)) {
    Check(!proxy.proxyHost.empty());
    Check(proxy.proxyPort != 0);
    Check(proxy.proxyType == 1);
  }
  for (const char16_t* url : {u"http://t.test/", u"https://t.test/"}) {
    if (const auto proxy = ParseManualProxy(units, url)) {
      Check(!proxy->proxyHost.empty());
      Check(proxy->proxyType == 1);
    }
  }
  return 0;
}
