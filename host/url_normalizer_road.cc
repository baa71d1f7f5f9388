// The URL normalizer through the module: three URLs in the technical and the
// user-friendly form, one with an international host, one with escapes and
// dot segments, one with a numeric IPv4 host.
#include <cstdio>
#include <string>

#include "host/steps.h"
#include "zun/network/url_normalizer.h"

namespace zunhost {

void UrlNormalizerRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* normalizer = Create<zun::IUrlNormalizer>(module, services, steps,
                                                 zun::class_ids::kUrlNormalizer,
                                                 "create the URL normalizer (0x2bceb3a9)");
  if (!normalizer) return;
  const char* const urls[] = {
      "HTTP://B\xC3\x9C" "cher.Example/Katalog/",
      "http://example.com/a/./b/../%7Euser/%41%2F?q=1+2",
      "http://0x7f.0.0.1:8080/status",
  };
  for (const char* url : urls) {
    for (std::uint32_t mode : {zun::url_modes::kTechnical, zun::url_modes::kUserFriendly}) {
      const zun::UrlBytes input{url, static_cast<std::uint32_t>(std::char_traits<char>::length(url))};
      zun::string_t out;
      const zun::result_t r = normalizer->Normalize(&input, &mode, &out);
      const std::string step = std::string("normalize ") + url +
                               (mode == zun::url_modes::kTechnical ? " (technical)"
                                                                    : " (user-friendly)");
      if (steps.Check(step.c_str(), r)) std::printf("       %s\n", out.c_str());
    }
  }
  normalizer->Release();
  steps.Check("module may unload after the URL normalizer", module.can_unload());
}

}  // namespace zunhost
