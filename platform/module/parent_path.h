// The directory part of a path text, for narrow and wide paths alike.
//
// Both the slash and the backslash separate components; a colon is an
// ordinary character (Linux paths have no drive names). The rule is written
// once here and serves the file-system helpers above this layer too.
#pragma once

#include <cstddef>
#include <string_view>

namespace zun::platform {

// Everything before the last separator (empty when there is none), without
// that separator unless it is the path's first character, so that the root
// keeps it: "/dir/file" gives "/dir", "/dir" gives "/", "dir\file" gives
// "dir", "file" and "c:file" give "".
template <class Char>
constexpr std::basic_string_view<Char> ParentPathOf(std::basic_string_view<Char> path) noexcept {
  constexpr Char kSeparators[] = {Char('\\'), Char('/'), Char(0)};
  const std::size_t last = path.find_last_of(kSeparators);
  if (last == std::basic_string_view<Char>::npos) return path.substr(0, 0);
  return path.substr(0, last == 0 ? 1 : last);
}

}  // namespace zun::platform
