// Arbitrary UTF-16 text (pairs of bytes, little-endian) as a host name to
// decode, and what comes out encoded again: both conversions answer one of
// their results, and a decoded name holds no surrogate that is not paired.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "network_services/source/dns/punycode/host_name_idn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun;
  using namespace zun::network_services::dns;
  std::u16string name;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    name.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  const bool had_lone_surrogate = [&] {
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char16_t c = name[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
          name[i + 1] <= 0xDFFF) {
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        return true;
      }
    }
    return false;
  }();
  wstring_t unicode;
  const result_t r = HostNameToUnicode(name, unicode);
  if (r != 0 && r != results::kOutOfSpace && r != results::kUnspecified) std::abort();
  if (r == 0 && !had_lone_surrogate) {
    // What was decoded is whole UTF-16: it encodes again without a lone
    // surrogate being found.
    wstring_t ascii;
    const result_t back = HostNameToAscii(unicode.view(), ascii);
    if (back != 0 && back != results::kOutOfSpace && back != results::kUnspecified) std::abort();
    if (back == 0 && HasNonAscii(ascii.view())) std::abort();
  }
  return 0;
}
