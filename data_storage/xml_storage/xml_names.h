// The names under which nodes and values are stored as elements and
// attributes.
#pragma once

#include <string>
#include <string_view>

namespace zun::data_storage {

// A name that does not begin with an ASCII letter is stored as "item_" and
// the name ("0001" is stored as "item_0001"); others, and the empty name,
// as they are.
std::string StoredName(std::string_view name);

// True when `stored` can be written as an element or attribute name that
// reads back as itself: a letter or "_" first (or a byte of 0x80 and above),
// then letters, digits, "_", "-", ".", ":" or bytes of 0x80 and above.
bool IsWritableName(std::string_view stored) noexcept;

}  // namespace zun::data_storage
