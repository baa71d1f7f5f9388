/*
 * Turns node and value names into the names they are stored under, and tests whether a stored name
 * reads back unchanged from XML.
 */
#include "data_storage/xml_storage/xml_names.h"

namespace zun::data_storage {
namespace {

bool IsAsciiLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsHigh(char c) noexcept { return static_cast<unsigned char>(c) >= 0x80; }

}  // namespace

std::string StoredName(std::string_view name) {
  // Only the first character is looked at: "_a" becomes "item__a", while "a b" stays as it is and
  // still fails IsWritableName.
  if (name.empty() || IsAsciiLetter(name.front())) return std::string(name);
  std::string stored("item_");
  stored.append(name);
  return stored;
}

bool IsWritableName(std::string_view stored) noexcept {
  if (stored.empty()) return false;
  const char first = stored.front();
  if (!IsAsciiLetter(first) && first != '_' && !IsHigh(first)) return false;
  for (const char c : stored.substr(1)) {
    const bool ok = IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                    c == '.' || c == ':' || IsHigh(c);
    if (!ok) return false;
  }
  return true;
}

}  // namespace zun::data_storage
