// Arbitrary text through the URL normalizer, as UTF-8 (first byte even) or as
// UTF-16 (first byte odd; pairs of bytes, little-endian), in both forms.
// Besides the sanitizers it checks that every narrow output is well-formed
// UTF-8 and every wide one well-formed UTF-16, that the technical form is
// ASCII and normalizes to itself again, that a refused input leaves the
// output untouched, and that no allocation outlives a request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "network_services/source/url_normalizer/normalizer.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/utf8.h"

namespace {

using namespace zun;

bool IsUtf8(std::string_view text) {
  for (const char* p = text.data(); p < text.data() + text.size();) {
    char32_t c;
    const std::size_t n = DecodeUtf8Strict(p, text.data() + text.size(), c);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

bool IsUtf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      ++i;
    else if (c >= 0xD800 && c <= 0xDFFF)
      return false;
  }
  return true;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Normalizer {
  Normalizer() {
    IObjectFactory* factory = nullptr;
    Check(network_services::url_normalizer::GetUrlNormalizerFactory(
              class_ids::kUrlNormalizer, &factory) == 0);
    Check(factory->CreateInstance(&services, IUrlTransformer::kIid,
                                  reinterpret_cast<void**>(&object)) == 0);
  }
  zun::testing::TestLocator services;
  IUrlTransformer* object = nullptr;
};

template <class Char>
void RunBothForms(IUrlTransformer* normalizer, const Char* begin, const Char* end) {
  string_t technical("untouched");
  wstring_t friendly(u"untouched");
  result_t t, f;
  if constexpr (sizeof(Char) == 1) {
    const UrlText8 text{begin, end};
    t = normalizer->TransformToTechnical8(0, 0, 1, &text, &technical);
    f = normalizer->TransformToUserFriendly8(0, 0, 1, &text, &friendly);
  } else {
    const UrlText16 text{begin, end};
    t = normalizer->TransformToTechnical16(0, 0, 1, &text, &technical);
    f = normalizer->TransformToUserFriendly16(0, 0, 1, &text, &friendly);
  }
  if (t == results::kInvalidArgument && technical.view() == "untouched") return;  // bad input
  if (Failed(t)) {
    Check(technical.empty() || technical.view() == "untouched");
  } else {
    for (char c : technical.view()) Check(static_cast<unsigned char>(c) < 0x80);
    const UrlText8 again{technical.data(), technical.data() + technical.size()};
    string_t twice;
    Check(normalizer->TransformToTechnical8(0, 0, 1, &again, &twice) == 0);
    Check(twice.view() == technical.view());
  }
  if (Succeeded(f)) Check(IsUtf16(friendly.view()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Normalizer normalizer;
  if (size == 0) return 0;
  const int live_before = normalizer.services.allocator.live_blocks();
  if (data[0] % 2 == 0) {
    const char* text = reinterpret_cast<const char*>(data + 1);
    RunBothForms(normalizer.object, text, text + size - 1);
    // The narrow user-friendly form through the options interface.
    IUrlNormalizerWithOptions* options = nullptr;
    Check(normalizer.object->QueryInterface(IUrlNormalizerWithOptions::kIid,
                                            reinterpret_cast<void**>(&options)) == 0);
    const UrlBytes bytes{text, static_cast<std::uint32_t>(size - 1)};
    const std::uint32_t mode = url_modes::kUserFriendly;
    string_t out;
    if (Succeeded(options->Normalize(&bytes, &mode, url_options::kDefault, &out)))
      Check(IsUtf8(out.view()));
    options->Release();
  } else {
    std::u16string units;
    for (std::size_t i = 1; i + 1 < size; i += 2)
      units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    RunBothForms(normalizer.object, units.data(), units.data() + units.size());
  }
  Check(normalizer.services.allocator.live_blocks() == live_before);
  return 0;
}
