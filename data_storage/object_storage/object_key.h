// The node name of an object storage key.
#pragma once

#include <string>
#include <string_view>

namespace zun::data_storage {

// Each UTF-16 unit of `key` encoded by itself: below 0x80 one byte, below
// 0x800 two, else three (so a surrogate pair gives two three-byte
// sequences). Throws std::bad_alloc when memory runs out.
std::string ObjectKeyToNodeName(std::u16string_view key);

}  // namespace zun::data_storage
