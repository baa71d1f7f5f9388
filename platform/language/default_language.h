// GetSystemDefaultLangID: the system's default language identifier (primary
// language in the low 10 bits, sublanguage above), from the process locale:
// the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty,
// looked up by its language and territory ("de_DE.UTF-8" gives 0x0407), then
// by its language alone; "C", "POSIX", no setting and any unknown tag give
// 0x0409.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zun::platform {

std::uint16_t GetSystemDefaultLangID() noexcept;

// The identifier a locale name gives, by the rules above.
std::uint16_t LanguageIdOfLocale(std::string_view locale) noexcept;

// Tests fix the answer of GetSystemDefaultLangID (nullopt: the locale again).
void SetSystemDefaultLangIdForTesting(std::optional<std::uint16_t> id) noexcept;

}  // namespace zun::platform
