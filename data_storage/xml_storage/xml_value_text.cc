/*
 * Converts typed variants to XML text and back, with the variant's tag choosing the form in both
 * directions. Writing appends to the caller's string, so earlier content stays. For reading, the
 * caller sets the tag beforehand, because the text carries no type. Integers, booleans and dates
 * share one path, StoreInteger to ReadInteger to ScanUnsigned, while byte kinds share the hex
 * helpers and strings pass through UTF-8. Readers convert into a local or check the text first, so
 * a failure leaves the variant as it was.
 */
#include "data_storage/xml_storage/xml_value_text.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "zun/rtl/wide_utf8.h"
#include "data_storage/value_text/value_text.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/text_conversion.h"

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;

template <class T>
void AppendDecimal(T value, std::string& out) {
  // The longest 64-bit decimal has 20 characters, so to_chars always has room and its error code
  // needs no look. It writes no terminator, hence the append up to `done.ptr`.
  char digits[24];
  const auto done = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, done.ptr);
}

bool IsSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Gives -1 for a character that is no digit in `base`: 'a' is 10 in base 16, but in base 10 the
// test 10 < 10 fails and ends the number there.
int DigitValue(char c, unsigned base) noexcept {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

// The scanning of one unsigned number in `base`: white space, a sign, (for
// base 16 an optional 0x), digits. False when no digit was read.
bool ScanUnsigned(std::string_view text, std::size_t i, unsigned base,
                  std::uint64_t& out) noexcept {
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The prefix is skipped only when a hex digit follows it. Otherwise the '0' itself is the number
  // and the scan stops at the 'x'.
  if (base == 16 && i + 1 < text.size() && text[i] == '0' &&
      (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
      DigitValue(text[i + 2], 16) >= 0)
    i += 2;
  std::uint64_t value = 0;
  bool any = false, overflow = false;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i], base);
    if (d < 0) break;
    any = true;
    // Tests before multiplying, since the product would wrap unnoticed. In base 10 with value
    // 1844674407370955161, a next digit 5 still fits (the limit is 1844674407370955161), while 6
    // lowers the limit to 1844674407370955160 and sets the flag. The loop goes on over the
    // remaining digits, and the wrapped value is replaced afterwards.
    if (value > (kMax - static_cast<unsigned>(d)) / base) overflow = true;
    value = value * base + static_cast<unsigned>(d);
  }
  if (!any) return false;
  if (overflow) value = kMax;
  // Two's complement negation in unsigned arithmetic: "-1" gives 18446744073709551615, which
  // StoreInteger then cuts to -1 for signed types.
  out = negative ? ~value + 1 : value;
  return true;
}

// The integer rule: blanks and tabs, then 0x and hexadecimal, or decimal.
bool ReadInteger(std::string_view text, std::uint64_t& out) noexcept {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Once the prefix is seen there is no way back to decimal, so "0x" without digits fails instead
  // of reading as 0. A sign in front hides the prefix: "-0x10" is scanned as decimal and yields 0.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
    return ScanUnsigned(text, i + 2, 16, out);
  return ScanUnsigned(text, i, 10, out);
}

// Parses at 64 bits and then keeps the low bits of the target width, with no range check: "300"
// stored as kUInt8 becomes 44. This cut is also what brings negative values back, as "4294967295"
// stored as kInt8 gives -1.
template <std::uint32_t Tag>
result_t StoreInteger(std::string_view text, Variant& value) noexcept {
  std::uint64_t number = 0;
  if (!ReadInteger(text, number)) return results::kInvalidType;
  using T = VariantValue<Tag>;
  // Bool needs its own branch because std::make_unsigned does not accept it. The comparison uses
  // all 64 bits, so "256" is true.
  if constexpr (std::is_same_v<T, bool>) {
    *value.Value<Tag>() = number != 0;
  } else {
    *value.Value<Tag>() = static_cast<T>(static_cast<std::make_unsigned_t<T>>(number));
  }
  return results::kOk;
}

void AppendHex(const std::uint8_t* bytes, std::size_t size, std::string& out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.reserve(out.size() + size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xF]);
  }
}

// Pairs of hexadecimal digits into `out` (size / 2 bytes).
bool ReadHex(std::string_view text, std::uint8_t* out) noexcept {
  // An odd length is refused before anything is written or `text[i + 1]` is read.
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = DigitValue(text[i], 16);
    const int low = DigitValue(text[i + 1], 16);
    // Earlier pairs are already in `out` when a bad digit turns up, so callers pass a temporary
    // buffer and not the variant's own bytes.
    if (high < 0 || low < 0) return false;
    out[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

void AppendWide(std::u16string_view text, std::string& out) {
  string_t utf8;
  AppendUtf8(text, utf8);
  out.append(utf8.data(), utf8.size());
}

}  // namespace

result_t ToXmlText(const Variant& value, std::string& out) {
  switch (value.value_tag()) {
    case tags::kBool:
      out.push_back(*value.Value<tags::kBool>() ? '1' : '0');
      return results::kOk;
    case tags::kInt8:
      // The signed value is widened with its sign and then printed as unsigned: -1 becomes
      // "4294967295", not "255" or "-1". The 16-bit case does the same.
      AppendDecimal(
          static_cast<std::uint32_t>(static_cast<std::int32_t>(*value.Value<tags::kInt8>())), out);
      return results::kOk;
    case tags::kInt16:
      AppendDecimal(
          static_cast<std::uint32_t>(static_cast<std::int32_t>(*value.Value<tags::kInt16>())), out);
      return results::kOk;
    case tags::kInt32:
      AppendDecimal(static_cast<std::uint32_t>(*value.Value<tags::kInt32>()), out);
      return results::kOk;
    case tags::kInt64:
      AppendDecimal(static_cast<std::uint64_t>(*value.Value<tags::kInt64>()), out);
      return results::kOk;
    case tags::kUInt8:
      AppendDecimal(static_cast<unsigned>(*value.Value<tags::kUInt8>()), out);
      return results::kOk;
    case tags::kUInt16:
      AppendDecimal(static_cast<unsigned>(*value.Value<tags::kUInt16>()), out);
      return results::kOk;
    case tags::kUInt32:
      AppendDecimal(*value.Value<tags::kUInt32>(), out);
      return results::kOk;
    case tags::kUInt64:
      AppendDecimal(*value.Value<tags::kUInt64>(), out);
      return results::kOk;
    case tags::kDateTime:
      AppendDecimal(*value.Value<tags::kDateTime>(), out);
      return results::kOk;
    case tags::kDouble: {
      string_t text;
      value_text::FormatDouble(*value.Value<tags::kDouble>(), text);
      out.append(text.data(), text.size());
      return results::kOk;
    }
    case tags::kString: {
      wstring_t wide;
      // The conversion can fail, so it runs before anything is appended and `out` stays unchanged
      // on failure.
      if (result_t r = Widen(value.Value<tags::kString>()->view(), wide); Failed(r)) return r;
      AppendWide(wide.view(), out);
      return results::kOk;
    }
    case tags::kWideString:
      AppendWide(value.Value<tags::kWideString>()->view(), out);
      return results::kOk;
    case tags::kByteRange: {
      const ByteRange& range = *value.Value<tags::kByteRange>();
      AppendHex(range.begin, static_cast<std::size_t>(range.end - range.begin), out);
      return results::kOk;
    }
    case tags::kByteVector: {
      const ByteVector& bytes = *value.Value<tags::kByteVector>();
      AppendHex(bytes.data(), bytes.size(), out);
      return results::kOk;
    }
    default:
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kUnspecified;
  }
}

result_t FromXmlText(std::string_view text, Variant& value) {
  switch (value.value_tag()) {
    case tags::kBool:
      return StoreInteger<tags::kBool>(text, value);
    case tags::kInt8:
      return StoreInteger<tags::kInt8>(text, value);
    case tags::kInt16:
      return StoreInteger<tags::kInt16>(text, value);
    case tags::kInt32:
      return StoreInteger<tags::kInt32>(text, value);
    case tags::kInt64:
      return StoreInteger<tags::kInt64>(text, value);
    case tags::kUInt8:
      return StoreInteger<tags::kUInt8>(text, value);
    case tags::kUInt16:
      return StoreInteger<tags::kUInt16>(text, value);
    case tags::kUInt32:
      return StoreInteger<tags::kUInt32>(text, value);
    case tags::kUInt64:
      return StoreInteger<tags::kUInt64>(text, value);
    case tags::kDateTime:
      return StoreInteger<tags::kDateTime>(text, value);
    case tags::kDouble: {
      double number = 0;
      if (Failed(value_text::ParseDouble(text, number))) return results::kInvalidType;
      *value.Value<tags::kDouble>() = number;
      return results::kOk;
    }
    case tags::kString: {
      wstring_t wide;
      // Text is widened first because the narrow form depends on the locale. Narrow can fail on
      // characters it cannot express; its own code is then replaced by kInvalidType, and the
      // variant is assigned only after success.
      Utf8ToWideLenient(text, wide);
      string_t narrow;
      if (result_t r = Narrow(wide.view(), narrow); Failed(r)) return results::kInvalidType;
      *value.Value<tags::kString>() = std::move(narrow);
      return results::kOk;
    }
    case tags::kWideString:
      Utf8ToWideLenient(text, *value.Value<tags::kWideString>());
      return results::kOk;
    case tags::kByteRange: {
      ByteRange& range = *value.Value<tags::kByteRange>();
      const auto capacity = static_cast<std::size_t>(range.end - range.begin);
      // The range is the caller's buffer and cannot grow, so its present length is the limit: a
      // 4-byte range takes at most 8 digits.
      if (text.size() > capacity * 2 || text.size() % 2 != 0) return results::kInvalidType;
      ByteVector decoded(text.size() / 2);
      if (!ReadHex(text, decoded.data())) return results::kInvalidType;
      std::copy(decoded.begin(), decoded.end(), range.begin);
      // The end moves to the last byte stored, which also shrinks the capacity for a later read
      // into the same variant. After "0A0B" goes into an 8-byte range, the next read accepts at
      // most 4 digits unless the caller resets the end.
      range.end = range.begin + decoded.size();
      return results::kOk;
    }
    case tags::kByteVector: {
      // For an odd length the division rounds down, but ReadHex refuses such text before writing.
      // Empty text is valid and gives an empty vector.
      ByteVector decoded(text.size() / 2);
      if (!ReadHex(text, decoded.data())) return results::kInvalidType;
      value.Value<tags::kByteVector>()->swap(decoded);
      return results::kOk;
    }
    default:
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kOk;
  }
}

}  // namespace zun::data_storage
