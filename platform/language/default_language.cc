#include "platform/language/default_language.h"

#include <atomic>
#include <cstdlib>

namespace zun::platform {
namespace {

struct Tag {
  std::string_view name;
  std::uint16_t id;
};

// Language and territory first; a bare language gives its primary country.
constexpr Tag kTags[] = {
    {"ar_SA", 0x0401}, {"bg_BG", 0x0402}, {"ca_ES", 0x0403},
    {"cs_CZ", 0x0405}, {"da_DK", 0x0406}, {"de_DE", 0x0407}, {"el_GR", 0x0408},
    {"en_US", 0x0409}, {"es_ES", 0x0C0A}, {"fi_FI", 0x040B}, {"fr_FR", 0x040C},
    {"he_IL", 0x040D}, {"hu_HU", 0x040E}, {"it_IT", 0x0410}, {"ja_JP", 0x0411},
    {"ko_KR", 0x0412}, {"nl_NL", 0x0413}, {"nb_NO", 0x0414}, {"pl_PL", 0x0415},
    {"pt_BR", 0x0416}, {"ro_RO", 0x0418}, {"ru_RU", 0x0419}, {"hr_HR", 0x041A},
    {"sk_SK", 0x041B}, {"sv_SE", 0x041D}, {"th_TH", 0x041E}, {"tr_TR", 0x041F},
    {"uk_UA", 0x0422}, {"sl_SI", 0x0424}, {"et_EE", 0x0425}, {"lv_LV", 0x0426},
    {"lt_LT", 0x0427}, {"vi_VN", 0x042A}, {"de_CH", 0x0807}, {"zh_CN", 0x0804},
    {"en_GB", 0x0809}, {"es_MX", 0x080A}, {"fr_BE", 0x080C}, {"it_CH", 0x0810},
    {"nl_BE", 0x0813}, {"pt_PT", 0x0816}, {"de_AT", 0x0C07}, {"en_AU", 0x0C09},
    {"fr_CA", 0x0C0C}, {"en_CA", 0x1009}, {"fr_CH", 0x100C}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"zh_TW", 0x0404},
};

constexpr std::uint16_t kEnglishUs = 0x0409;

std::atomic<std::int32_t> g_fixed{-1};

}  // namespace

std::uint16_t LanguageIdOfLocale(std::string_view locale) noexcept {
  // "de_DE.UTF-8@euro" -> "de_DE"
  const std::size_t end = locale.find_first_of(".@");
  const std::string_view tag = locale.substr(0, end);
  for (const Tag& t : kTags)
    if (t.name == tag) return t.id;
  const std::string_view language = tag.substr(0, tag.find('_'));
  if (language.size() >= 2) {
    for (const Tag& t : kTags)
      if (t.name.substr(0, t.name.find('_')) == language) return t.id;  // the first is primary
  }
  return kEnglishUs;  // "C", "POSIX" and unknown tags
}

std::uint16_t GetSystemDefaultLangID() noexcept {
  if (const std::int32_t fixed = g_fixed.load(std::memory_order_relaxed); fixed >= 0)
    return static_cast<std::uint16_t>(fixed);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return LanguageIdOfLocale(value);
  }
  return kEnglishUs;
}

void SetSystemDefaultLangIdForTesting(std::optional<std::uint16_t> id) noexcept {
  g_fixed.store(id ? *id : -1, std::memory_order_relaxed);
}

}  // namespace zun::platform
