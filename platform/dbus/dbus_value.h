// A decoded D-Bus value: one complete type of a message read into a tree,
// so that the readers above this layer look at plain data and never at a
// message (and can be fed any tree, from a test or a fuzzer).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zun::platform {

struct DbusValue {
  // The D-Bus type code: 'y' 'b' 'n' 'q' 'i' 'u' 'x' 't' 'd' 'h' 's' 'o'
  // 'g', 'a' (array), 'r' (structure), 'e' (dictionary entry), 'v'
  // (variant); 0 for none.
  char type = 0;
  // Arrays: the element's type code ('y' arrays keep their bytes in `text`).
  char element = 0;
  // Integers and booleans (signed ones as their two's complement).
  std::uint64_t number = 0;
  double real = 0;
  // Strings, object paths, signatures and the bytes of an 'ay'.
  std::string text;
  // Array elements, structure fields, an entry's key and value, a variant's
  // one content.
  std::vector<DbusValue> items;

  // Through any number of variants, to what they carry.
  const DbusValue& Unwrapped() const noexcept;
  // In an array of entries with string keys (a{sv}, a{sa{sv}}), the value of
  // `key` (unwrapped); null when this is no such array or the key is absent.
  const DbusValue* Member(std::string_view key) const noexcept;
  // The value as a number of that type: false when it is of another type.
  bool AsU32(std::uint32_t& out) const noexcept;
  bool AsBool(bool& out) const noexcept;
  // A string, object path or signature (not bytes).
  bool AsText(std::string& out) const;
  // The bytes of an 'ay'.
  bool AsBytes(std::string& out) const;
  // The object paths of an 'ao'.
  bool AsPaths(std::vector<std::string>& out) const;
};

// Deepest nesting and most elements the reader accepts from a peer: more is
// read as a malformed message.
inline constexpr int kDbusMaxDepth = 32;
inline constexpr std::size_t kDbusMaxElements = 1 << 16;

}  // namespace zun::platform
