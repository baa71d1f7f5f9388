// Escape decoding, space handling and case folding of the character pass.
#include "network_services/source/url_normalizer/character_pass.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::network_services::url_normalizer {
namespace {

std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string Pass(const std::u16string& text, TokenKind kind, OptionWord options) {
  PieceList pieces;
  pieces.push_back(Piece{text.data(), text.size()});
  UnitBuffer out;
  CharacterPass(out, pieces, kind, options, true);
  return std::u16string(View(out));
}

std::string PassAscii(std::string_view text, TokenKind kind, OptionWord options) {
  std::string out;
  for (char16_t c : Pass(Widen(text), kind, options)) out.push_back(static_cast<char>(c));
  return out;
}

constexpr OptionWord kTechnical =
    option::kDecodeEscapes | option::kStrictDecoding | option::kSpaceAsPercent20;
constexpr OptionWord kUserFriendly = option::kDecodeEscapes | option::kPlusAsSpace;

TEST(CharacterPass, TechnicalFormDecodesOnlyHarmlessEscapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"%41", "a"},          {"%2F", "%2f"},        {"%3F", "%3f"},      {"a b+c", "a%20b%20c"},
      {"%20", "%20"},      {"%7E%2D%2E%5F", "~-._"}, {"%00%1F%7F", "%00%1f%7f"},
      {"%23%25%26%3D", "%23%25%26%3d"},
      // Overlong forms and encoded surrogates stay escapes: "%C0%AF" is no "/".
      {"%C0%AF", "%c0%af"},  {"%ED%A0%80", "%ed%a0%80"}, {"%E0%80%AF", "%e0%80%af"},
      // A lead byte without its sequence stays by itself; what follows is
      // read on its own.
      {"%C3%41", "%c3a"}, {"%F0%9F%98", "%f0%9f%98"}, {"%C3/%C3%A9", "%c3/\xE9"},
      {"%", "%"}, {"%7%38", "%7%38"}, {"%%37%38", "%%378"}, {"%z%38", "%z8"},            {"a%4", "a%4"},        {"%zz", "%zz"},     {"%C3", "%c3"},
      {"ABC", "abc"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PassAscii(in, TokenKind::kQuery, kTechnical), out) << in;
}

TEST(CharacterPass, UserFriendlyFormDecodesReservedCharactersToo) {
  const std::pair<const char*, const char*> cases[] = {
      {"a+b", "a b"}, {"%2F", "/"}, {"%3F", "%3f"}, {"%20", " "}, {"%2B", "+"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(PassAscii(std::string("?") + in, TokenKind::kQuery, kUserFriendly),
              std::string("?") + out)
        << in;
  // The query of "mailto:" (no "?") keeps "/" encoded.
  EXPECT_EQ(PassAscii("a%2Fb%40c", TokenKind::kQuery, kUserFriendly), "a%2fb@c");
  // Outside the path and query "+" stays.
  EXPECT_EQ(PassAscii("a+b", TokenKind::kHost, kUserFriendly), "a+b");
}

TEST(CharacterPass, DecodesTwoAndThreeByteCharacters) {
  EXPECT_EQ(Pass(u"%C3%A9", TokenKind::kPath, kTechnical), u"\u00e9");
  EXPECT_EQ(Pass(u"%E2%82%AC", TokenKind::kPath, kTechnical), u"\u20ac");
  EXPECT_EQ(Pass(u"%C3%89", TokenKind::kPath, kTechnical), u"\u00e9");  // then lower-cased
  // Four bytes become a surrogate pair, which the technical writer encodes
  // again as the same escapes.
  EXPECT_EQ(Pass(u"%F0%9F%98%80", TokenKind::kPath, kTechnical), u"\U0001F600");
  EXPECT_EQ(Pass(u"%F4%90%80%80", TokenKind::kPath, kTechnical), u"%f4%90%80%80");
}

TEST(CharacterPass, NeverDecodesADelimiterIntoAHost) {
  EXPECT_EQ(PassAscii("h%2Fx%3A1%40y%5B", TokenKind::kHost, kUserFriendly), "h%2fx%3a1%40y%5b");
  EXPECT_EQ(PassAscii("h%21", TokenKind::kHost, kUserFriendly), "h!");
  EXPECT_EQ(PassAscii("a%2Fb%3A", TokenKind::kPath, kUserFriendly), "a/b:");
}

TEST(CharacterPass, PreserveCaseKeepsLettersAndEscapeDigits) {
  EXPECT_EQ(PassAscii("AbC%2F%41", TokenKind::kQuery, kTechnical | option::kPreserveCase),
            "AbC%2FA");
}

TEST(CharacterPass, LowerCasesThroughTheTableRanges) {
  EXPECT_EQ(LowerCaseChar(u'A'), u'a');
  EXPECT_EQ(LowerCaseChar(u'\u00C9'), u'\u00E9');
  EXPECT_EQ(LowerCaseChar(u'\u0416'), u'\u0436');   // Cyrillic
  EXPECT_EQ(LowerCaseChar(u'\uFF21'), u'\uFF41');   // fullwidth A
  EXPECT_EQ(LowerCaseChar(u'\uFF41'), u'\uFF41');   // above the last range: as it is
  EXPECT_EQ(LowerCaseChar(char16_t(0xD83D)), char16_t(0xD83D));
}

TEST(CharacterPass, WithoutDecodingCopiesEscapesAndSpaces) {
  const std::u16string text = u"%41+ ";
  PieceList pieces;
  pieces.push_back(Piece{text.data(), text.size()});
  UnitBuffer out;
  EXPECT_TRUE(CharacterPass(out, pieces, TokenKind::kPath, kTechnical, false));
  EXPECT_EQ(View(out), u"%41+ ");
}

}  // namespace
}  // namespace zun::network_services::url_normalizer
