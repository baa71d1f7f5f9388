// The pieces a URL is cut into while it is normalized.
#pragma once

#include <cstddef>
#include <string_view>

#include "zun/rtl/pod_vector.h"

namespace zun::network_services::url_normalizer {

// The components and separators the tokenizer hands to the storage.
enum class TokenKind : int {
  kScheme = 1,
  kUserName = 2,
  kPassword = 3,
  kHost = 4,
  kPort = 5,
  kPath = 6,
  kQuery = 7,      // with its "?" (for "mailto", everything after the ":")
  kFragment = 8,   // with its "#"
  kSchemeSeparator = 9,    // ":" or "://"
  kUserInfoSeparator = 10, // ":" before a password, "@" after the user information
  kPortSeparator = 11,     // ":" between host and port
};

// A run of UTF-16 units: into the input, a pool buffer or a constant text.
struct Piece {
  const char16_t* data;
  std::size_t length;

  std::u16string_view view() const noexcept { return {data, length}; }
};

using UnitBuffer = PodVector<char16_t>;
using PieceList = PodVector<Piece>;

inline std::u16string_view View(const UnitBuffer& buffer) noexcept {
  return {buffer.data(), buffer.size()};
}

inline void Append(UnitBuffer& buffer, std::u16string_view text) {
  buffer.append(text.data(), text.size());
}

// The next power of two at or above `n` (1 for 0).
inline std::size_t NextPowerOfTwo(std::size_t n) noexcept {
  std::size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace zun::network_services::url_normalizer
