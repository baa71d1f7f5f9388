/*
 * Turns a UTF-16 key into a byte string by encoding one unit at a time, without joining
 * surrogates.
 */
#include "data_storage/object_storage/object_key.h"

namespace zun::data_storage {

std::string ObjectKeyToNodeName(std::u16string_view key) {
  std::string name;
  // Three bytes per unit is the worst case, so the appends below never reallocate.
  name.reserve(key.size() * 3);
  for (const char16_t unit : key) {
    if (unit < 0x80) {
      name.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
      name.push_back(static_cast<char>(0xC0 | (unit >> 6)));
      name.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
      // 0x20AC gives E2 82 AC.
      name.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      name.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      name.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }
  return name;
}

}  // namespace zun::data_storage
