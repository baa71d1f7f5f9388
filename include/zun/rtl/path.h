// Path text on wide framework strings. Both the slash and the backslash
// separate components; the slash is what this library writes. A colon is an
// ordinary character: Linux paths have no drive names.
#pragma once

#include <cstddef>
#include <string_view>

#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun {

constexpr bool IsPathSeparator(char16_t c) noexcept { return c == u'\\' || c == u'/'; }

// The characters [begin, end) on `allocator` (one reference; null: the
// process heap).
wstring_t MakePath(const char16_t* begin, const char16_t* end, IAllocator* allocator = nullptr);

// Replace the text of `path`; the source may lie inside it. A null text
// empties the path. The range form answers 0, or 0x80000046 for a range
// that is not one.
void AssignPath(wstring_t& path, const char16_t* text);
result_t AssignPath(wstring_t& path, const char16_t* begin, const char16_t* end);

// Appends `component`, with a slash first unless the path is empty or
// already ends in a separator. An empty component changes nothing. The
// component may lie inside the path.
void AppendPathComponent(wstring_t& path, std::u16string_view component);
void AppendPathComponent(wstring_t& path, const char16_t* component, std::size_t length);

// The part of `path` before its last component: up to and including the last
// separator (empty when there is none), without that final separator unless
// it is the path's first character, so that the root keeps it.
// "/dir/file" gives "/dir", "/dir" gives "/", "dir\file" gives "dir",
// "file" gives "". The narrow form follows the same rules.
std::u16string_view ParentPath(std::u16string_view path) noexcept;
std::string_view ParentPath(std::string_view path) noexcept;

}  // namespace zun
