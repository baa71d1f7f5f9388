#include "serialization/source/number_text.h"

namespace zun::serialization {

void AppendUInt64(std::uint64_t value, unsigned base, bool show_base, string_t& out) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (base < 2 || base > 36) base = 10;
  if (show_base && base == 16) out.append("0x");
  if (show_base && base == 8) out.append("0");
  char buffer[64];
  int n = 0;
  do {
    buffer[n++] = kDigits[value % base];
    value /= base;
  } while (value);
  while (n) out.push_back(buffer[--n]);
}

void AppendInt32(std::int32_t value, string_t& out) {
  if (value < 0) {
    out.push_back('-');
    // The magnitude as an unsigned number, so the smallest value has one.
    AppendUInt64(0u - static_cast<std::uint32_t>(value), 10, false, out);
  } else {
    AppendUInt64(static_cast<std::uint32_t>(value), 10, false, out);
  }
}

result_t ParseInt64(const char** begin, const char* end, std::int64_t* value) noexcept {
  *value = 0;
  const char* at = *begin;
  if (at == end) return results::kUnexpected;
  const bool negative = *at == '-';
  if (negative) ++at;
  // The magnitude may reach 2^63 for the negative side only.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  for (; at != end && *at >= '0' && *at <= '9'; ++at) {
    const unsigned digit = static_cast<unsigned>(*at - '0');
    if (magnitude > (limit - digit) / 10) return results::kUnspecified;
    magnitude = magnitude * 10 + digit;
  }
  *begin = at;
  *value =
      negative ? static_cast<std::int64_t>(0u - magnitude) : static_cast<std::int64_t>(magnitude);
  return results::kOk;
}

}  // namespace zun::serialization
