// Asn1Reader::GetValue: a primitive universal element as a variant.
#include <string_view>

#include "zun/rtl/wide_utf8.h"
#include "filesystem_services/source/file_signature_verifier/asn1/asn1_reader.h"
#include "filesystem_services/source/file_signature_verifier/asn1/asn1_time.h"
#include "zun/serialization/variant.h"

namespace zun::filesystem_services::asn1 {
namespace {

namespace tags = variant_tags;

std::string_view AsText(ByteView content) noexcept {
  return {reinterpret_cast<const char*>(content.data()), content.size()};
}

// Two's complement, big-endian, sign-extended from the first octet; 1 to 8
// octets.
std::int64_t SignedInteger(ByteView content) noexcept {
  std::uint64_t bits = (content[0] & 0x80) != 0 ? ~std::uint64_t{0} : 0;
  for (const std::uint8_t octet : content) bits = (bits << 8) | octet;
  return static_cast<std::int64_t>(bits);
}

void AppendDecimal(string_t& text, std::uint32_t value) {
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n != 0) text.push_back(digits[--n]);
}

// Dotted decimal text of base-128 subidentifiers of at most four octets each
// (so each stays below 2^28); the first one holds the first two arcs. A
// subidentifier cut off by the end of the content is dropped.
result_t ObjectIdentifierText(ByteView content, string_t& text) {
  constexpr std::uint32_t kMaxOctets = 4;
  std::uint32_t value = 0, octets = 0;
  bool first = true;
  for (const std::uint8_t octet : content) {
    if (octets == kMaxOctets) return results::kNotSupported;
    value = (value << 7) | (octet & 0x7F);
    ++octets;
    if ((octet & 0x80) != 0) continue;
    if (first) {
      const std::uint32_t arc = value < 40 ? 0 : value < 80 ? 1 : 2;
      AppendDecimal(text, arc);
      text.push_back('.');
      AppendDecimal(text, value - 40 * arc);
      first = false;
    } else {
      text.push_back('.');
      AppendDecimal(text, value);
    }
    value = 0;
    octets = 0;
  }
  return results::kOk;
}

bool IsNarrowString(std::uint32_t number) noexcept {
  using namespace universal_tag;
  return (number >= NumericString && number <= Ia5String) ||
         (number >= GraphicString && number <= GeneralString);
}

}  // namespace

result_t Asn1Reader::ReadOctetStringSegments(Variant& value) const {
  // Each step must read a whole header: an identifier alone at the end of
  // the range leaves no segment to stand on.
  auto stepped = [](result_t r) { return Failed(r) ? r : results::kInvalidState; };
  Asn1Reader segment;
  if (result_t r = GetChildren(segment); r != results::kOk) return stepped(r);
  ByteVector octets;
  for (;;) {
    // The end-of-contents marker of the indefinite form ends the string.
    if (segment.tag_number_ == 0 && segment.length_ == 0) break;
    if (segment.constructed_ || segment.tag_number_ != universal_tag::OctetString)
      return results::kNotSupported;
    ByteView piece;
    if (result_t r = segment.GetContent(piece); Failed(r)) return r;
    if (segment.tag_class_ != tag_class::Universal) return results::kNotSupported;
    octets.insert(octets.end(), piece.begin(), piece.end());
    // A definite-length string has no end-of-contents: its walk ends with
    // "not found", and that is the answer.
    if (result_t r = segment.Next(); r != results::kOk) return stepped(r);
  }
  value.Reset(tags::kByteVector);
  *value.Get<tags::kByteVector>() = std::move(octets);
  return results::kOk;
}

result_t Asn1Reader::GetValue(Variant& value) const {
  if (!IsValid()) return results::kInvalidState;
  if (tag_class_ != tag_class::Universal) return results::kNotSupported;
  const ByteView content(position_, static_cast<std::size_t>(value_end_ - position_));
  using namespace universal_tag;
  const std::uint32_t number = tag_number_;

  if (number == Boolean) {
    if (content.size() != 1) return results::kInvalidSize;
    value.Reset(tags::kBool);
    *value.Get<tags::kBool>() = content[0] != 0;
    return results::kOk;
  }
  if (number == Integer || number == Enumerated) {
    if (content.empty()) return results::kInvalidSize;
    if (content.size() <= 8) {
      value.Reset(tags::kInt64);
      *value.Get<tags::kInt64>() = SignedInteger(content);
    } else {
      ByteVector octets(content.begin(), content.end());
      value.Reset(tags::kByteVector);
      *value.Get<tags::kByteVector>() = std::move(octets);
    }
    return results::kOk;
  }
  if (number == OctetString) {
    if (constructed_ && !content.empty()) return ReadOctetStringSegments(value);
    ByteVector octets(content.begin(), content.end());
    value.Reset(tags::kByteVector);
    *value.Get<tags::kByteVector>() = std::move(octets);
    return results::kOk;
  }
  if (number == Null) {
    if (!content.empty()) return results::kInvalidSize;
    value.Reset(tags::kNull);
    return results::kOk;
  }
  if (number == ObjectIdentifier) {
    string_t text;
    if (result_t r = ObjectIdentifierText(content, text); Failed(r)) return r;
    value.Reset(tags::kString);
    *value.Get<tags::kString>() = std::move(text);
    return results::kOk;
  }
  if (number == Utf8String || number == BmpString) {
    wstring_t text;
    if (!content.empty()) {
      if (constructed_) return results::kNotImplemented;
      if (number == Utf8String) {
        if (result_t r = Utf8ToWide(AsText(content), text); Failed(r)) return r;
      } else {
        // Big-endian UTF-16 code units; an odd last octet is dropped.
        text.reserve(static_cast<wstring_t::size_type>(content.size() / 2));
        for (std::size_t i = 0; i + 1 < content.size(); i += 2)
          text.push_back(static_cast<char16_t>((content[i] << 8) | content[i + 1]));
      }
    }
    value.Reset(tags::kWideString);
    *value.Get<tags::kWideString>() = std::move(text);
    return results::kOk;
  }
  if (IsNarrowString(number) || number == UtcTime || number == GeneralizedTime) {
    // Copied unchanged, with no character-set conversion.
    if (!content.empty() && constructed_) return results::kNotImplemented;
    if (number == UtcTime || number == GeneralizedTime) {
      std::uint64_t time = 0;
      if (result_t r = ParseAsn1Time(AsText(content), number == GeneralizedTime, time); Failed(r))
        return r;
      value.Reset(tags::kDateTime);
      *value.Get<tags::kDateTime>() = time;
      return results::kOk;
    }
    string_t text(AsText(content));
    value.Reset(tags::kString);
    *value.Get<tags::kString>() = std::move(text);
    return results::kOk;
  }
  return results::kNotSupported;
}

}  // namespace zun::filesystem_services::asn1
