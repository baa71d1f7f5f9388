#include "zun/source/system/trace/rotate_file_names.h"

#include <cstdio>

namespace zun::services::trace {
namespace {

bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// Matches `pattern` at the start of `text`: 'D' a digit, anything else itself.
bool TakePattern(std::u16string_view& text, std::u16string_view pattern) noexcept {
  if (text.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'D' ? !IsDigit(text[i]) : text[i] != pattern[i]) return false;
  }
  text.remove_prefix(pattern.size());
  return true;
}

}  // namespace

std::u16string JoinPath(std::u16string_view directory, std::u16string_view name) {
  std::u16string path(directory);
  if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path.push_back(u'/');
  path.append(name);
  return path;
}

std::u16string SeriesFileName(std::u16string_view prefix, const datetime::DateTimeParts& t,
                              std::uint32_t index, bool keyed) {
  char stamp[40];
  int n = std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u%02u%02u", unsigned{t.year},
                        unsigned{t.month} + 1u, unsigned{t.day}, unsigned{t.hour},
                        unsigned{t.minute}, unsigned{t.second});
  if (index != 0 && n > 0)
    n += std::snprintf(stamp + n, sizeof stamp - n, "_%04u", static_cast<unsigned>(index % 10000));
  std::u16string name(prefix);
  for (int i = 0; i < n; ++i) name.push_back(static_cast<char16_t>(stamp[i]));
  name.append(u".log");
  if (keyed) name.append(u".enc1");
  return name;
}

bool IsSeriesFileName(std::u16string_view prefix, std::u16string_view name) noexcept {
  if (prefix.empty() || name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  if (!TakePattern(name, u"DDDD-DD-DDTDDDDDD")) return false;
  TakePattern(name, u"_DDDD");
  if (!TakePattern(name, u".log")) return false;
  return name.empty() || name == u".enc1";
}

}  // namespace zun::services::trace
