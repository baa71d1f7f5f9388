#include <cstdio>

#include "data_storage/value_text/value_text.h"

namespace zun::value_text {
namespace {

// One or more decimal digits whose value fits 32 bits.
bool ReadNumber(const char*& p, const char* end, std::uint32_t& out) noexcept {
  if (p == end || *p < '0' || *p > '9') return false;
  std::uint64_t value = 0;
  for (; p != end && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > 0xFFFF'FFFFu) return false;
  }
  out = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

void FormatDateTime(DateTime value, string_t& out) {
  const datetime::SystemTime f = value.ToSystemTime();
  const unsigned microseconds =
      f.millisecond * 1000u +
      static_cast<unsigned>(value.value() / DateTime::kTicksPerMicrosecond % 1000);
  char text[40];
  const int length = std::snprintf(
      text, sizeof text, "%u-%02u-%02u %02u:%02u:%02u.%06u", unsigned{f.year}, unsigned{f.month},
      unsigned{f.day}, unsigned{f.hour}, unsigned{f.minute}, unsigned{f.second}, microseconds);
  out.assign(text, static_cast<string_t::size_type>(length));
}

result_t ParseDateTime(std::string_view text, DateTime& out) {
  constexpr char kSeparators[] = "-- ::.";
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint32_t n[7];
  for (int i = 0; i < 7; ++i) {
    if (i > 0) {
      if (p == end || *p != kSeparators[i - 1]) return results::kUnexpected;
      ++p;
    }
    if (!ReadNumber(p, end, n[i])) return results::kUnexpected;
  }
  if (p != end || n[1] == 0) return results::kUnexpected;
  for (int i = 0; i < 6; ++i) {
    if (n[i] > 0xFFFF) return results::kUnexpected;
  }
  const std::uint32_t millisecond = n[6] / 1000;
  if (millisecond > 0xFFFF) return results::kUnexpected;
  const auto field = [](std::uint32_t v) { return static_cast<std::uint16_t>(v); };
  out = DateTime::FromParts(field(n[0]), field(n[1] - 1), field(n[2]), field(n[3]), field(n[4]),
                            field(n[5]), field(millisecond), field(n[6] % 1000));
  return results::kOk;
}

}  // namespace zun::value_text
