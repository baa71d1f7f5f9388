// VerQueryValueW over a version block held in memory: the published
// VS_VERSIONINFO tree, in its 32-bit form (UTF-16 keys, a type word) or its
// 16-bit form (narrow keys, no type word). Keys compare ignoring ASCII case,
// as the platform's do. Every length is checked against the node and the
// block; a malformed tree answers "not found", never a read outside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zun::platform {

enum class VersionBlockForm { kWide, kNarrow };

struct VersionValue {
  // The value's bytes: "\" gives the fixed information, a path ending in
  // "Translation" the (language, code page) pairs.
  std::span<const std::uint8_t> bytes;
  // A text value in UTF-16 up to its first zero (narrow text widened byte by
  // byte, as Latin-1); empty for a binary value.
  std::u16string text;
  // The platform's length: bytes for a binary value, characters for text.
  std::uint32_t length = 0;
};

// Finds the node of `path` ("\", "\VarFileInfo\Translation",
// "\StringFileInfo\040904b0\CompanyName"): true and its value, or false.
bool VerQueryValue(std::span<const std::uint8_t> block, VersionBlockForm form,
                   std::u16string_view path, VersionValue& out);

}  // namespace zun::platform
