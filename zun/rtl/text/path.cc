/*
 * Assigns and joins wide paths and finds the parent of a path. Assignment checks pointer ranges
 * before building a view, joining inserts a separator where none is present, and the parent lookup
 * is passed on to the platform helper, which serves both character widths.
 */
#include "zun/rtl/path.h"

#include "platform/module/parent_path.h"

namespace zun {

wstring_t MakePath(const char16_t* begin, const char16_t* end, IAllocator* allocator) {
  wstring_t path(allocator);
  AssignPath(path, begin, end);
  return path;
}

void AssignPath(wstring_t& path, const char16_t* text) { path.assign(text); }

result_t AssignPath(wstring_t& path, const char16_t* begin, const char16_t* end) {
  // Equal pointers, including two nulls, mean an empty range. Otherwise both must be non-null and
  // in order, or the length below would be meaningless.
  if (begin != end && !(begin && end && begin < end)) return results::kInvalidArgument;
  path.assign(std::u16string_view(begin, static_cast<std::size_t>(end - begin)));
  return results::kOk;
}

void AppendPathComponent(wstring_t& path, std::u16string_view component) {
  if (component.empty()) return;
  const bool separate = !path.empty() && !IsPathSeparator(path.back());
  const wstring_t::size_type at = path.size();
  // The component goes first: appending copes with a source inside the path,
  // and the separator is then slipped in before it.
  path.append(component);
  // For "a" and "b" the path is now "ab" with at equal to 1; opening one place there gives "a/b".
  if (separate) {
    path.resize_extra_at(1, at);
    path[at] = u'/';
  }
}

void AppendPathComponent(wstring_t& path, const char16_t* component, std::size_t length) {
  AppendPathComponent(path, std::u16string_view(component, length));
}

std::u16string_view ParentPath(std::u16string_view path) noexcept {
  return platform::ParentPathOf(path);
}

std::string_view ParentPath(std::string_view path) noexcept { return platform::ParentPathOf(path); }

}  // namespace zun
