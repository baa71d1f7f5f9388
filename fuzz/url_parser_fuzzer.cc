// Arbitrary UTF-16 text (pairs of bytes, little-endian) through Url::Parse,
// and each view it gives through ComposeUrl. Besides the sanitizers it checks
// that a refusal is a UrlSyntaxError only and that every part lies inside
// the text. (A composed URL need not parse back to the same view: an opaque
// rest is written after a "/".)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "network_services/source/url_parser/url.h"

namespace {

using zun::network::UrlSyntaxError;
using zun::network::UrlView;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckInside(std::u16string_view part, std::u16string_view text) {
  if (part.empty()) return;
  Check(part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  UrlView view;
  try {
    view = zun::network::Url::Parse(units);
  } catch (const UrlSyntaxError&) {
    return 0;
  }
  for (std::u16string_view part : {view.scheme, view.user, view.password, view.host, view.port,
                                   view.path, view.query, view.fragment})
    CheckInside(part, units);
  try {
    (void)zun::network::ComposeUrl(view);
  } catch (const UrlSyntaxError&) {
  }
  return 0;
}
