/*
 * Copies a format string into a fixed buffer, replacing each backslash pair with its escape and
 * each percent pair with a field of the record. ExpandFormat walks the string, while a Writer
 * keeps the buffer and the length so far and leaves room for the zero that Finish adds. Its two
 * ways of appending treat lack of room differently: Char drops the character and the walk goes on,
 * while a failed Piece or Number ends the walk.
 */
#include "zun/source/system/trace/format_expansion.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/host_name/computer_name.h"
#include "zun/source/system/trace/local_parts.h"
#include "zun/source/system/trace/record_fields.h"

namespace zun::services::trace {
namespace {

struct Clock {
  std::uint16_t year, month, day, hour, minute, second, millisecond;
};

// Tries the local fields, then the UTC fields, then zeros. Each conversion can throw and this
// function is noexcept, so each has its own catch.
Clock LocalClock(std::uint64_t time) noexcept {
  // There are 10,000 ticks to a millisecond: 12,345,678 gives 1,234, then 234. It is taken first
  // because all three results use it.
  const auto millisecond = static_cast<std::uint16_t>((time / 10'000) % 1'000);
  try {
    const datetime::DateTimeParts p = LocalParts(datetime::DateTime(time));
    // LocalParts counts months from 0 and SystemTime below from 1, so only this path adds one.
    return {p.year,     static_cast<std::uint16_t>(p.month + 1), p.day, p.hour, p.minute, p.second,
            millisecond};
  } catch (...) {
  }
  try {
    const datetime::SystemTime s = datetime::DateTime(time).ToSystemTime();
    return {s.year, s.month, s.day, s.hour, s.minute, s.second, millisecond};
  } catch (...) {
  }
  return {0, 0, 0, 0, 0, 0, millisecond};
}

class Writer {
 public:
  explicit Writer(char (&out)[kPrefixBufferSize]) noexcept : out_(out) {}

  void Char(char c) noexcept {
    // At size_ 1021 three bytes remain and the character goes in; at 1022 it is dropped. A
    // one-byte Piece still fits at 1022.
    if (kPrefixBufferSize - size_ > 2) out_[size_++] = c;
  }
  // False once a piece did not fit: the expansion ends there.
  bool Piece(std::string_view text) noexcept {
    // All or nothing: the extra 1 is the terminating zero, so size_ never passes 1023.
    if (size_ + text.size() + 1 > kPrefixBufferSize) return false;
    // An empty view may have a null start, which memcpy must not be given.
    if (!text.empty()) std::memcpy(out_ + size_, text.data(), text.size());
    size_ += text.size();
    return true;
  }
  // A number as one piece: `lead` (such as "0x"), zeros up to `width`, digits.
  bool Number(std::uint64_t value, int width, int base = 10, std::string_view lead = {}) noexcept {
    char text[48];
    return Piece(std::string_view(text, PutNumber(text, value, width, base, lead)));
  }
  // Writes the same into `text` (room for 48 bytes); answers its length.
  static std::size_t PutNumber(char* text, std::uint64_t value, int width, int base = 10,
                               std::string_view lead = {}) noexcept {
    // Enough for a 64-bit value in the bases used here, 20 digits in base 10 and 16 in base 16, so
    // ec is not checked. Base 2 could need 64.
    char digits[32];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, base);
    const std::size_t n = static_cast<std::size_t>(end - digits);
    // The width is a minimum: 7 at width 3 gets two zeros, "007", while 12345 at width 4 keeps its
    // five digits. The test for a positive width comes before the cast, which would make a
    // negative one huge.
    const std::size_t fill = width > 0 && static_cast<std::size_t>(width) > n ? width - n : 0;
    if (!lead.empty()) std::memcpy(text, lead.data(), lead.size());
    std::memset(text + lead.size(), '0', fill);
    std::memcpy(text + lead.size() + fill, digits, n);
    return lead.size() + fill + n;
  }
  std::size_t Finish() noexcept {
    out_[size_] = '\0';
    return size_;
  }

 private:
  char (&out_)[kPrefixBufferSize];
  std::size_t size_ = 0;
};

// No value means an unknown escape, which the caller then writes unchanged with its backslash.
std::optional<char> Escape(char c) noexcept {
  switch (c) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    case '\'':
      return '\'';
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '?':
      return '?';
    default:
      return std::nullopt;
  }
}

}  // namespace

std::size_t ExpandFormat(std::string_view format, const TraceRecord& record,
                         char (&out)[kPrefixBufferSize]) noexcept {
  Writer w(out);
  std::optional<Clock> clock;  // computed once, at the first date or time specifier
  // All date and time specifiers of one expansion share this result, and a format without them
  // pays for no conversion.
  auto local = [&]() -> const Clock& {
    if (!clock) clock = LocalClock(TimeOf(record));
    return *clock;
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%' && c != '\\') {
      w.Char(c);
      continue;
    }
    // A lone '%' or '\' at the end has no partner to read, so it is written as it is.
    if (i + 1 == format.size()) {
      w.Char(c);
      break;
    }
    const char s = format[++i];
    bool fits = true;
    if (c == '\\') {
      if (auto e = Escape(s))
        w.Char(*e);
      else
        fits = w.Piece(std::string_view(&format[i - 1], 2));
    } else {
      switch (s) {
        case 'Y':
          fits = w.Number(local().year, 4);
          break;
        case 'm':
          fits = w.Number(local().month, 2);
          break;
        case 'd':
          fits = w.Number(local().day, 2);
          break;
        case 'H':
          fits = w.Number(local().hour, 2);
          break;
        case 'M':
          fits = w.Number(local().minute, 2);
          break;
        case 'S':
          fits = w.Number(local().second, 2);
          break;
        case 'i':
          fits = w.Number(local().millisecond, 3);
          break;
        case 'X': {
          // hh:mm:ss.iii as one piece.
          const Clock& t = local();
          // Built aside first, so that a time such as "09:05:07.042" goes in whole or not at all;
          // separate Number calls could stop after "09:".
          char text[4 * 48];
          std::size_t n = Writer::PutNumber(text, t.hour, 2);
          text[n++] = ':';
          n += Writer::PutNumber(text + n, t.minute, 2);
          text[n++] = ':';
          n += Writer::PutNumber(text + n, t.second, 2);
          text[n++] = '.';
          n += Writer::PutNumber(text + n, t.millisecond, 3);
          fits = w.Piece(std::string_view(text, n));
          break;
        }
        case 'p':
          fits = w.Piece(LevelName(record.level));
          break;
        case 'I':
          // Width 0 means no padding: thread 6699 prints as 0x1a2b.
          fits = w.Number(ThreadIdOf(record), 0, 16, "0x");
          break;
        case 'P':
          fits = w.Number(record.process_id, 0);
          break;
        case 'D':
          fits = w.Number(ContextNumberOf(record), 0);
          break;
        case 'C':
          fits = w.Piece(ContextTextOf(record));
          break;
        case 'N':
          fits = w.Piece(platform::ComputerName());
          break;
        case '%':
          w.Char('%');
          break;
        default:
          // An unknown specifier keeps its percent sign: "%q" stays "%q".
          fits = w.Piece(std::string_view(&format[i - 1], 2));
          break;
      }
    }
    // Going on would let a later, shorter piece land behind the gap.
    if (!fits) break;
  }
  return w.Finish();
}

}  // namespace zun::services::trace
