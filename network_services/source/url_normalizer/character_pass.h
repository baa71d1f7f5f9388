// The character pass that writes a token's final text: harmless escapes are
// decoded, "+" and space are normalized in paths and queries, and unless the
// request preserves case every character is lower-cased.
#pragma once

#include <cstddef>

#include "network_services/source/url_normalizer/options.h"
#include "network_services/source/url_normalizer/url_parts.h"

namespace zun::network_services::url_normalizer {

enum class SpaceMode { kNone, kPlusToSpace, kPercent20 };

// Which escapes of ASCII characters are decoded: all the harmless ones
// (loose); the same without "/" (the query of "mailto:", which has no "?"
// before it, so a "/" there would be read as a path on a second pass);
// without the delimiters ":", "/", "@", "[" and "]" (a host, where decoding
// one would move the boundaries of the URL's components); or only those
// that never mean anything in a URL (strict).
enum class DecodeSet { kLoose, kOpaque, kHost, kStrict };

struct DecodeParameters {
  SpaceMode space = SpaceMode::kNone;
  bool decode = false;
  DecodeSet set = DecodeSet::kLoose;
  bool lower_case = false;
};

// The lower case of `c` in U+0000-U+2CF2, U+A640-U+A7AA and U+FF21-U+FF3A,
// as the C.UTF-8 locale maps it; every other unit as it is.
char16_t LowerCaseNonAscii(char16_t c) noexcept;
inline char16_t LowerCaseChar(char16_t c) noexcept {
  // ASCII, most of every URL, folds the same in every locale.
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
  return LowerCaseNonAscii(c);
}

// One escape at `at` (a "%"), `remaining` units from there. When it stands for
// a character that may be decoded, `decoded` is set with its one or two
// (a surrogate pair) units. `consumed` is how many units the escape covers
// either way.
struct EscapeResult {
  bool decoded;
  std::size_t consumed;
  char16_t units[2];
  std::size_t count;
};
EscapeResult DecodeEscape(const char16_t* at, std::size_t remaining, DecodeSet set) noexcept;

// Appends the piece's text to `out` under `parameters`; false only for an
// empty piece.
bool DecodeLoop(Piece piece, UnitBuffer& out, const DecodeParameters& parameters);

// Writes the pieces' text into `out` (emptied first); true when `out` holds
// something afterwards. A second attempt neither decodes nor handles spaces.
// A host never has a delimiter decoded into it.
bool CharacterPass(UnitBuffer& out, const PieceList& pieces, TokenKind kind, OptionWord options,
                   bool first_attempt);

}  // namespace zun::network_services::url_normalizer
