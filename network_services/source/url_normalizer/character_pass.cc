#include "network_services/source/url_normalizer/character_pass.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "zun/rtl/text_conversion.h"
#include "zun/rtl/utf8.h"

namespace zun::network_services::url_normalizer {

namespace {

struct CaseRange {
  char16_t first;
  char16_t last;
};
constexpr CaseRange kCaseRanges[] = {{0x0000, 0x2CF2}, {0xA640, 0xA7AA}, {0xFF21, 0xFF3A}};
constexpr std::size_t kCaseEntries = 0x2CF3 + (0xA7AA - 0xA640 + 1) + (0xFF3A - 0xFF21 + 1);
static_assert(kCaseEntries == 11896);

// Built when the module loads, from the C.UTF-8 locale rather than the
// process's global one, so a URL gives the same text in every host.
class LowerCaseTable {
 public:
  LowerCaseTable() noexcept {
    locale_t c_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    std::size_t entry = 0;
    for (const CaseRange& range : kCaseRanges) {
      for (char32_t c = range.first; c <= range.last; ++c) {
        wint_t lower = c;
        if (c_utf8) lower = towlower_l(static_cast<wint_t>(c), c_utf8);
        // ASCII at least folds without the locale.
        else if (c >= u'A' && c <= u'Z') lower = c + (u'a' - u'A');
        table_[entry++] = lower <= 0xFFFF && !(lower >= 0xD800 && lower <= 0xDFFF)
                              ? static_cast<char16_t>(lower)
                              : static_cast<char16_t>(c);
      }
    }
    if (c_utf8) freelocale(c_utf8);
  }

  char16_t Lower(char16_t c) const noexcept {
    if (c <= 0x2CF2) return table_[c];
    if (c >= 0xA640 && c <= 0xA7AA) return table_[0x2CF3 + (c - 0xA640)];
    if (c >= 0xFF21 && c <= 0xFF3A) return table_[0x2E5E + (c - 0xFF21)];
    return c;
  }

 private:
  char16_t table_[kCaseEntries];
};

const LowerCaseTable kLowerCase;

// 0-15 for hexadecimal digits, 127 for everything else below 0x80.
struct HexTable {
  unsigned char value[128];
  constexpr HexTable() : value{} {
    for (unsigned char& v : value) v = 127;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<unsigned char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<unsigned char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<unsigned char>(c - 'a' + 10);
  }
};
constexpr HexTable kHex;

int HexDigit(char16_t c) noexcept { return c < 0x80 ? kHex.value[c] : 127; }

// "%HH" at `at`, with at least three units left: the byte, or -1.
int ReadEscape(const char16_t* at, std::size_t remaining) noexcept {
  if (remaining < 3 || at[0] != u'%') return -1;
  const int high = HexDigit(at[1]);
  const int low = HexDigit(at[2]);
  if (high == 127 || low == 127) return -1;
  return high * 16 + low;
}

// Which single bytes an escape may be decoded to.
enum class Decodable : unsigned char { kNever, kDelimiter, kUnlessStrict, kAlways };

struct DecodableTable {
  Decodable of[128];
  constexpr DecodableTable() : of{} {
    for (int c = 0; c < 128; ++c) of[c] = Decodable::kAlways;
    for (int c = 0; c < 0x20; ++c) of[c] = Decodable::kNever;
    of[0x7F] = Decodable::kNever;
    for (char c : {'#', '%', '&', '=', '?'}) of[static_cast<int>(c)] = Decodable::kNever;
    for (char c : {' ', '!', '$', '\'', '(', ')', '*', '+', ',', ';'})
      of[static_cast<int>(c)] = Decodable::kUnlessStrict;
    for (char c : {'/', ':', '@', '[', ']'}) of[static_cast<int>(c)] = Decodable::kDelimiter;
  }
};
constexpr DecodableTable kDecodable;

std::size_t Utf8SequenceLength(int lead) noexcept {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

void Put(UnitBuffer& out, char16_t c, bool lower_case) {
  out.push_back(lower_case ? LowerCaseChar(c) : c);
}

void PutPercent20(UnitBuffer& out) { Append(out, u"%20"); }

}  // namespace

char16_t LowerCaseNonAscii(char16_t c) noexcept { return kLowerCase.Lower(c); }

bool IsDecodable(int byte, DecodeSet set) noexcept {
  switch (kDecodable.of[byte]) {
    case Decodable::kAlways: return true;
    case Decodable::kUnlessStrict: return set != DecodeSet::kStrict;
    case Decodable::kDelimiter:
      return set == DecodeSet::kLoose || (set == DecodeSet::kOpaque && byte != '/');
    case Decodable::kNever: return false;
  }
  return false;
}

EscapeResult DecodeEscape(const char16_t* at, std::size_t remaining, DecodeSet set) noexcept {
  const int first = ReadEscape(at, remaining);
  if (first < 0) return {false, 1, {}, 0};
  // An escape that begins no whole, valid sequence stays by itself, and the
  // scan goes on after it: taking the units after it along undecoded would
  // hide escapes and characters there from this pass, and a second
  // normalization would then change them.
  const EscapeResult kept{false, 3, {}, 0};
  const std::size_t n = Utf8SequenceLength(first);
  if (n == 0 || remaining < 3 * n) return kept;
  if (n == 1) {
    if (!IsDecodable(first, set)) return kept;
    return {true, 3, {static_cast<char16_t>(first), 0}, 1};
  }
  char bytes[kMaxUtf8Length] = {static_cast<char>(first)};
  for (std::size_t k = 1; k < n; ++k) {
    const int next = ReadEscape(at + 3 * k, remaining - 3 * k);
    if (next < 0) return kept;
    bytes[k] = static_cast<char>(next);
  }
  // Strict UTF-8: an overlong form ("%C0%AF" for "/") or an encoded
  // surrogate stays as escapes, so decoding never changes the URL's
  // structure. A four-byte character is decoded like the shorter ones (as a
  // surrogate pair): the technical writer encodes it again in the same form,
  // so a second normalization gives the same text.
  char32_t value = 0;
  if (DecodeUtf8Strict(bytes, bytes + n, value) != n) return kept;
  EscapeResult result{true, 3 * n, {}, 0};
  result.count = EncodeUtf16(value, result.units);
  return result;
}

// Whether `out` ends in a "%" that began no escape (at `stray`), alone or
// with one hexadecimal digit after it: a decoded digit there would make an
// escape that the next normalization decodes.
bool EndsInStrayPercent(const UnitBuffer& out, std::size_t stray) noexcept {
  if (stray >= out.size()) return false;
  const std::size_t after = out.size() - stray - 1;
  return after == 0 || (after == 1 && HexDigit(out.back()) != 127);
}

bool DecodeLoop(Piece piece, UnitBuffer& out, const DecodeParameters& p) {
  if (piece.length == 0) return false;
  std::size_t stray = static_cast<std::size_t>(-1);
  const char16_t* const text = piece.data;
  std::size_t i = 0;
  while (i < piece.length) {
    const char16_t c = text[i];
    if (c == u'+') {
      if (p.space == SpaceMode::kPlusToSpace) out.push_back(u' ');
      else if (p.space == SpaceMode::kPercent20) PutPercent20(out);
      else out.push_back(u'+');
      ++i;
    } else if (c == u' ') {
      if (p.space == SpaceMode::kPercent20) PutPercent20(out);
      else out.push_back(u' ');
      ++i;
    } else if (c == u'%' && p.decode) {
      EscapeResult escape = DecodeEscape(text + i, piece.length - i, p.set);
      if (escape.decoded && escape.count == 1 && EndsInStrayPercent(out, stray) &&
          HexDigit(escape.units[0]) != 127)
        escape.decoded = false;  // "%7%38" must not become the escape "%78"
      if (escape.consumed == 1) stray = out.size();
      if (escape.decoded) {
        if (escape.count == 1) Put(out, escape.units[0], p.lower_case);
        else out.append(escape.units, escape.count);
      } else {
        // A kept escape: its hexadecimal digits are lower-cased too.
        out.push_back(u'%');
        for (std::size_t k = 1; k < escape.consumed; ++k) {
          const char16_t kept = text[i + k];
          if (kept == u'%') out.push_back(kept);
          else Put(out, kept, p.lower_case);
        }
      }
      i += escape.consumed;
    } else {
      Put(out, c, p.lower_case);
      ++i;
    }
  }
  return true;
}

bool CharacterPass(UnitBuffer& out, const PieceList& pieces, TokenKind kind, OptionWord options,
                   bool first_attempt) {
  out.clear();
  std::size_t total = 0;
  for (const Piece& piece : pieces) total += piece.length;
  if (total == 0) return false;
  out.reserve(NextPowerOfTwo(total));

  DecodeParameters p;
  p.lower_case = !(options & option::kPreserveCase);
  p.decode = first_attempt && (options & option::kDecodeEscapes);
  if (options & option::kStrictDecoding) p.set = DecodeSet::kStrict;
  else if (kind == TokenKind::kHost) p.set = DecodeSet::kHost;
  else if (kind == TokenKind::kQuery && pieces[0].length && pieces[0].data[0] != u'?')
    p.set = DecodeSet::kOpaque;
  if (first_attempt && (kind == TokenKind::kPath || kind == TokenKind::kQuery)) {
    if (options & option::kPlusAsSpace) p.space = SpaceMode::kPlusToSpace;
    else if (options & option::kSpaceAsPercent20) p.space = SpaceMode::kPercent20;
  }
  for (const Piece& piece : pieces) {
    if (!DecodeLoop(piece, out, p)) {
      out.clear();
      return false;
    }
  }
  return !out.empty();
}

}  // namespace zun::network_services::url_normalizer
