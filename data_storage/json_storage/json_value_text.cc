/*
 * Converts between typed variants and the text of JSON scalars, choosing by the variant's tag in
 * both directions. ToJsonText has TextOf build the text and pick plain or string form, then stores
 * both in the scalar; FromJsonText sends the text to the reader for the tag, which writes into the
 * variant. Integers are read and written here, while booleans, doubles, dates and hex go through
 * value_text. The two switches must list the same tags, or a value could be written that cannot be
 * read back.
 */
#include "data_storage/json_storage/json_value_text.h"

#include <charconv>
#include <cstdint>
#include <type_traits>

#include "zun/rtl/wide_utf8.h"
#include "data_storage/value_text/value_text.h"
#include "platform/check/internal_check.h"

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;
using json::ScalarKind;

template <class T>
void AppendDecimal(T value, string_t& out) {
  // The longest 64-bit decimals, 18446744073709551615 and -9223372036854775808, take 20
  // characters, so to_chars always fits and its error code needs no check.
  char digits[24];
  const auto done = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<string_t::size_type>(done.ptr - digits));
}

template <std::uint32_t Tag>
void PlainDecimal(const Variant& value, string_t& text) {
  AppendDecimal(*value.Value<Tag>(), text);
}

// An optional "-" and decimal digits, the whole text; the value is taken
// modulo 2^64, negated after the "-" and cut to T's width.
template <class T>
result_t ReadDecimal(std::string_view text, T* target) noexcept {
  if (text.empty()) {
    *target = 0;
    return results::kUnexpected;
  }
  bool negative = false;
  std::size_t i = 0;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  }
  // A lone "-" has no digits and is refused; without this test the loop would be skipped and 0
  // returned as a success.
  if (i == text.size()) return results::kUnexpected;
  std::uint64_t accumulated = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return results::kUnexpected;
    // Unsigned arithmetic wraps without an error, so 18446744073709551616 (2^64) becomes 0. The
    // result is stored only after the last character has passed, so "12x" leaves *target
    // unchanged.
    accumulated = accumulated * 10 + static_cast<unsigned>(c - '0');
  }
  // Two's complement negation, which is defined for unsigned values: "-1" gives 2^64 - 1, and the
  // cut below turns that into -1 for a signed T and 255 for an 8-bit unsigned one. Likewise "300"
  // read into 8 unsigned bits gives 300 - 256 = 44.
  if (negative) accumulated = ~accumulated + 1;
  *target = static_cast<T>(static_cast<std::make_unsigned_t<T>>(accumulated));
  return results::kOk;
}

template <std::uint32_t Tag>
result_t ReadInteger(std::string_view text, Variant& value) noexcept {
  return ReadDecimal(text, value.Value<Tag>());
}

// Decodes into a scratch buffer first, so a failure part way leaves the caller's bytes as they
// were. The range is both input and output: its old length is the capacity, and its end moves
// behind the last byte read. A range of 8 bytes that receives 3 ends at begin + 3, so reusing it
// offers room for only 3.
result_t ReadBytes(std::string_view text, ByteRange& range) {
  const auto capacity = static_cast<std::size_t>(range.end - range.begin);
  ByteVector decoded(text.size());
  std::size_t count = 0;
  if (result_t r = value_text::ParseHex(text, decoded.data(), capacity, count); Failed(r)) return r;
  std::copy(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(count), range.begin);
  range.end = range.begin + count;
  return results::kOk;
}

// A vector sets no capacity of its own: the buffer gets one byte for each character of text,
// enough for whatever the digits give, and is trimmed to count before the swap replaces the old
// content.
result_t ReadBytes(std::string_view text, ByteVector& vector) {
  ByteVector decoded(text.size());
  std::size_t count = 0;
  if (result_t r = value_text::ParseHex(text, decoded.data(), decoded.size(), count); Failed(r))
    return r;
  decoded.resize(count);
  vector.swap(decoded);
  return results::kOk;
}

// The text of `value` in `text` (empty) and how it is written in `kind`;
// false for a tag without a text form.
bool TextOf(const Variant& value, string_t& text, ScalarKind& kind) {
  kind = ScalarKind::kPlain;
  switch (value.value_tag()) {
    case tags::kBool:
      text.assign(value_text::BooleanText(*value.Value<tags::kBool>()));
      return true;
    case tags::kInt8:
      PlainDecimal<tags::kInt8>(value, text);
      return true;
    case tags::kInt16:
      PlainDecimal<tags::kInt16>(value, text);
      return true;
    case tags::kInt32:
      PlainDecimal<tags::kInt32>(value, text);
      return true;
    case tags::kInt64:
      PlainDecimal<tags::kInt64>(value, text);
      return true;
    case tags::kUInt8:
      PlainDecimal<tags::kUInt8>(value, text);
      return true;
    case tags::kUInt16:
      PlainDecimal<tags::kUInt16>(value, text);
      return true;
    case tags::kUInt32:
      PlainDecimal<tags::kUInt32>(value, text);
      return true;
    case tags::kUInt64:
      PlainDecimal<tags::kUInt64>(value, text);
      return true;
    case tags::kDouble:
      value_text::FormatDouble(*value.Value<tags::kDouble>(), text);
      return true;
    case tags::kDateTime:
      value_text::FormatDateTime(value_text::DateTime(*value.Value<tags::kDateTime>()), text);
      kind = ScalarKind::kString;
      return true;
    case tags::kString:
      text.assign(value.Value<tags::kString>()->view());
      kind = ScalarKind::kString;
      return true;
    case tags::kWideString:
      AppendUtf8(value.Value<tags::kWideString>()->view(), text);
      kind = ScalarKind::kString;
      return true;
    case tags::kByteRange: {
      const ByteRange& range = *value.Value<tags::kByteRange>();
      value_text::FormatHex(range.begin, static_cast<std::size_t>(range.end - range.begin), text);
      kind = ScalarKind::kString;
      return true;
    }
    case tags::kByteVector: {
      const ByteVector& bytes = *value.Value<tags::kByteVector>();
      value_text::FormatHex(bytes.data(), bytes.size(), text);
      kind = ScalarKind::kString;
      return true;
    }
    default:
      ZUN_INTERNAL_CHECK_FAILED();
      return false;
  }
}

}  // namespace

result_t ToJsonText(const Variant& value, json::JsonScalar& scalar) {
  string_t text(scalar.allocator());
  ScalarKind kind;
  if (!TextOf(value, text, kind)) return results::kInvalidType;
  // The kind changes only after the text is in, so a failed SetText leaves the old kind.
  if (const result_t r = scalar.SetText(text.view()); Failed(r)) return r;
  scalar.set_kind(kind);
  return results::kOk;
}

result_t FromJsonText(std::string_view text, Variant& value) {
  switch (value.value_tag()) {
    case tags::kBool:
      return value_text::ParseBoolean(text, *value.Value<tags::kBool>());
    case tags::kInt8:
      return ReadInteger<tags::kInt8>(text, value);
    case tags::kInt16:
      return ReadInteger<tags::kInt16>(text, value);
    case tags::kInt32:
      return ReadInteger<tags::kInt32>(text, value);
    case tags::kInt64:
      return ReadInteger<tags::kInt64>(text, value);
    case tags::kUInt8:
      return ReadInteger<tags::kUInt8>(text, value);
    case tags::kUInt16:
      return ReadInteger<tags::kUInt16>(text, value);
    case tags::kUInt32:
      return ReadInteger<tags::kUInt32>(text, value);
    case tags::kUInt64:
      return ReadInteger<tags::kUInt64>(text, value);
    case tags::kDouble:
      return value_text::ParseDouble(text, *value.Value<tags::kDouble>());
    case tags::kDateTime: {
      value_text::DateTime parsed;
      // Parsed into a local first, so text that is not a date leaves the variant's value alone.
      if (result_t r = value_text::ParseDateTime(text, parsed); Failed(r)) return r;
      *value.Value<tags::kDateTime>() = parsed.value();
      return results::kOk;
    }
    case tags::kString:
      value.Value<tags::kString>()->assign(text);
      return results::kOk;
    case tags::kWideString:
      return Utf8ToWide(text, *value.Value<tags::kWideString>());
    case tags::kByteRange:
      return ReadBytes(text, *value.Value<tags::kByteRange>());
    case tags::kByteVector:
      return ReadBytes(text, *value.Value<tags::kByteVector>());
    default:
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kNotInitialized;
  }
}

}  // namespace zun::data_storage
