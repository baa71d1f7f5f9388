#include "system_info/profile_enumerator/wildcard.h"

namespace zun::system_info {
namespace {

char Fold(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  return c == '/' ? '\\' : c;
}

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view text) noexcept {
  std::size_t p = 0;
  std::size_t t = 0;
  // The last "*" seen and the text position it was tried at: a mismatch
  // lets it take one more character.
  std::size_t star = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace zun::system_info
