/*
 * Turns the text of an ASN.1 time into a file time in two stages. A forward-only cursor first
 * reads the fixed-width fields, the optional seconds and fraction and the zone mark; the fields
 * are then converted as if they were UTC and moved by the zone's offset. Local times take that
 * offset from the machine's time zone, the others from the text. Syntax and range failures come
 * back as result codes, and the caller's output is written only on success.
 */
#include "filesystem_services/source/file_signature_verifier/asn1/asn1_time.h"

#include <cstddef>

#include "zun/data_storage/date_time.h"
#include "zun/data_storage/local_time.h"

namespace zun::filesystem_services::asn1 {
namespace {

using datetime::DateTime;

// A cursor over the text that moves forward only. It keeps a view, so the characters must outlive
// it.
class TimeText {
 public:
  explicit TimeText(std::string_view text) noexcept : text_(text) {}

  bool at_end() const noexcept { return at_ >= text_.size(); }
  // Does no bounds check: callers must have seen at_end() answer false first.
  char peek() const noexcept { return text_[at_]; }
  void Skip() noexcept { ++at_; }

  // Exactly `count` decimal digits.
  result_t Digits(std::size_t count, std::uint32_t& value) noexcept {
    // The subtraction cannot wrap, because the cursor moves only over characters already found to
    // exist. On failure the cursor stays where it was, though `value` may hold part of the number.
    if (text_.size() - at_ < count) return results::kBufferTooSmall;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[at_ + i];
      if (c < '0' || c > '9') return results::kInvalidArgument;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    at_ += count;
    return results::kOk;
  }

  // A run of digits as milliseconds (the first three) and microseconds (the
  // next three); further digits are skipped.
  void Fraction(std::uint32_t& milliseconds, std::uint32_t& microseconds) noexcept {
    // Each digit is weighted by its place, so short fractions need no padding: "5" gives 500 ms,
    // and "1234567" gives 123 ms and 456 us with the 7 dropped. No digits at all gives zero for
    // both.
    std::uint32_t groups[2] = {0, 0};
    for (std::size_t n = 0; !at_end() && peek() >= '0' && peek() <= '9'; ++n, Skip()) {
      if (n < 6) groups[n / 3] += static_cast<std::uint32_t>(peek() - '0') * kScale[n % 3];
    }
    milliseconds = groups[0];
    microseconds = groups[1];
  }

 private:
  static constexpr std::uint32_t kScale[3] = {100, 10, 1};
  std::string_view text_;
  std::size_t at_ = 0;
};

enum class Zone { kLocal, kUtc, kOffset };

// `base` moved by `minutes` (positive: later); false when that leaves the
// file-time range.
bool Shift(std::uint64_t base, std::int64_t minutes, std::uint64_t& out) noexcept {
  const std::uint64_t magnitude =
      static_cast<std::uint64_t>(minutes < 0 ? -minutes : minutes) * DateTime::kTicksPerMinute;
  if (minutes >= 0) {
    // Compared by subtraction, since adding first could wrap around and pass the test. This relies
    // on `base` being no greater than kMaxConvertible.
    if (magnitude > DateTime::kMaxConvertible - base) return false;
    out = base + magnitude;
  } else {
    if (magnitude > base) return false;
    out = base - magnitude;
  }
  return true;
}

// Local fields (given as if they were UTC) to UTC: the zone's bias is looked
// up at the instant the fields name, then again at the instant found, which
// settles the hours around an offset change.
bool LocalToUtc(std::uint64_t fields_as_utc, std::uint64_t& utc) {
  // The bias is the number of minutes to add to local time to reach UTC, so a zone one hour ahead
  // has -60.
  bool daylight = true;
  std::int64_t bias = datetime::LocalBias(DateTime(fields_as_utc), daylight);
  std::uint64_t guess;
  // If this shift leaves the range, `guess` is never read, the bias stays the same, and the shift
  // at the end fails in the same way.
  if (Shift(fields_as_utc, bias, guess)) {
    daylight = true;
    bias = datetime::LocalBias(DateTime(guess), daylight);
  }
  return Shift(fields_as_utc, bias, utc);
}

}  // namespace

result_t ParseAsn1Time(std::string_view text, bool generalized, std::uint64_t& file_time) {
  TimeText in(text);
  std::uint32_t year, month, day, hour, minute, second = 0, milliseconds = 0, microseconds = 0;
  if (result_t r = in.Digits(generalized ? 4 : 2, year); Failed(r)) return r;
  // The conditional is evaluated before the addition: 49 becomes 2049 and 50 becomes 1950.
  if (!generalized) year += year < 50 ? 2000 : 1900;
  for (std::uint32_t* field : {&month, &day, &hour, &minute}) {
    if (result_t r = in.Digits(2, *field); Failed(r)) return r;
  }
  // FromParts is given a month counted from 0. Zero must be refused before the decrement, which
  // would wrap the unsigned value.
  if (month == 0) return results::kInvalidArgument;
  --month;
  // The text may not stop after the minutes; this check also keeps the peek below inside the text.
  if (in.at_end()) return results::kBufferTooSmall;

  // Stays local unless a zone mark is found. The branches below only look at the mark and leave
  // the cursor on it.
  Zone zone = Zone::kLocal;
  if (in.peek() == 'Z') {
    zone = Zone::kUtc;
  } else if (in.peek() == '+' || in.peek() == '-') {
    zone = Zone::kOffset;
  } else {
    if (result_t r = in.Digits(2, second); Failed(r)) return r;
    if (!in.at_end()) {
      if (in.peek() == 'Z') {
        zone = Zone::kUtc;
      } else if (in.peek() == '+' || in.peek() == '-') {
        zone = Zone::kOffset;
      } else if (in.peek() == '.') {
        in.Skip();
        if (in.at_end()) return results::kBufferTooSmall;
        in.Fraction(milliseconds, microseconds);
        if (!in.at_end()) {
          if (in.peek() == 'Z') {
            zone = Zone::kUtc;
          } else if (in.peek() == '+' || in.peek() == '-') {
            zone = Zone::kOffset;
          } else {
            return results::kInvalidArgument;
          }
        }
      }
    }
  }

  std::int64_t offset_minutes = 0;
  if (zone == Zone::kOffset) {
    // The cursor still stands on the sign here, whichever branch found it.
    const bool ahead = in.peek() == '+';
    in.Skip();
    std::uint32_t offset_hours, offset_rest;
    if (result_t r = in.Digits(2, offset_hours); Failed(r)) return r;
    if (result_t r = in.Digits(2, offset_rest); Failed(r)) return r;
    // A zone ahead of UTC shows a later clock: UTC is earlier.
    const std::int64_t minutes = std::int64_t{offset_hours} * 60 + offset_rest;
    // For "+0130" this is -90, so 12:00 on that clock becomes 10:30 UTC.
    offset_minutes = ahead ? -minutes : minutes;
  }

  // The casts lose nothing: no field has more than four digits, so 9999 is the largest value.
  const std::uint64_t fields =
      DateTime::FromParts(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                          static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(hour),
                          static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second),
                          static_cast<std::uint16_t>(milliseconds),
                          static_cast<std::uint16_t>(microseconds))
          .value();
  std::uint64_t result = fields;
  // For UTC the offset is still 0, so Shift hands the fields back unchanged.
  const bool in_range =
      zone == Zone::kLocal ? LocalToUtc(fields, result) : Shift(fields, offset_minutes, result);
  if (!in_range) return results::kInvalidArgument;
  file_time = result;
  return results::kOk;
}

}  // namespace zun::filesystem_services::asn1
