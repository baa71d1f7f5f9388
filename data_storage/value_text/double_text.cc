#include <charconv>
#include <system_error>

#include "data_storage/value_text/value_text.h"

namespace zun::value_text {

void FormatDouble(double value, string_t& out) {
  char text[64];
  // to_chars is locale-independent and writes what printf's %.16e does in
  // the classic locale.
  const auto written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 16);
  out.assign(text, static_cast<string_t::size_type>(written.ptr - text));
}

result_t ParseDouble(std::string_view text, double& out) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();
  // White space of the classic locale.
  while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  // from_chars takes no '+'; a second sign after it is no number.
  if (p != end && *p == '+') {
    ++p;
    if (p != end && (*p == '-' || *p == '+')) return results::kUnexpected;
  }
  double value = 0;
  const auto read = std::from_chars(p, end, value, std::chars_format::general);
  if (read.ec != std::errc()) return results::kUnexpected;
  out = value;
  return results::kOk;
}

}  // namespace zun::value_text
