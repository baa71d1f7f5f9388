// The option word of one normalization request: what the tokenizer, the
// component rules and the character pass do, built from the caller's mode
// and public options.
#pragma once

#include <cstdint>

namespace zun::network_services::url_normalizer {

using OptionWord = std::uint32_t;

namespace option {
inline constexpr OptionWord kDecodeEscapes = 0x1;
inline constexpr OptionWord kKeepScheme = 0x2;
inline constexpr OptionWord kKeepUserName = 0x4;
inline constexpr OptionWord kKeepPassword = 0x8;
inline constexpr OptionWord kKeepPath = 0x10;
inline constexpr OptionWord kKeepPort = 0x20;
inline constexpr OptionWord kKeepQuery = 0x40;
inline constexpr OptionWord kKeepFragment = 0x80;
inline constexpr OptionWord kCleanUp = 0x200;
inline constexpr OptionWord kHostToAce = 0x400;
inline constexpr OptionWord kHostFromAce = 0x800;
inline constexpr OptionWord kAnySchemeStart = 0x1000;
inline constexpr OptionWord kPreserveCase = 0x4000;
inline constexpr OptionWord kPlusAsSpace = 0x8000;
inline constexpr OptionWord kKeepTrailingSlash = 0x10000;
inline constexpr OptionWord kSpaceAsPercent20 = 0x20000;
inline constexpr OptionWord kStrictDecoding = 0x40000;
}  // namespace option

// The word for `mode` (0 technical, 1 user-friendly) and the seven low bits
// of `public_options`; `any_scheme_start` adds kAnySchemeStart. Throws
// CheckFailedException for a mode above 1.
OptionWord BuildOptionWord(bool any_scheme_start, std::uint32_t mode,
                           std::uint32_t public_options);

// The word of a Transform operation: the default options, and with
// `normalize` false every component kept, case kept and nothing cleaned.
OptionWord BuildTransformWord(bool any_scheme_start, std::uint32_t mode, bool normalize);

}  // namespace zun::network_services::url_normalizer
