// Tag classes and the universal tag numbers of X.680.
#pragma once

#include <cstdint>

namespace zun::filesystem_services::asn1 {

namespace tag_class {
// The class is the top two bits of the identifier octet: 0xa0 starts with binary 10 and so is
// ContextSpecific, 0x61 starts with 01 and is Application.
inline constexpr std::uint32_t Universal = 0;
inline constexpr std::uint32_t Application = 1;
inline constexpr std::uint32_t ContextSpecific = 2;
inline constexpr std::uint32_t Private = 3;
}  // namespace tag_class

namespace universal_tag {
// Also the tag number of a reader that has read no header, so Asn1Reader::IsValid refuses
// universal 0 in both cases. In the other classes 0 is an ordinary tag number.
inline constexpr std::uint32_t EndOfContents = 0;
inline constexpr std::uint32_t Boolean = 1;
inline constexpr std::uint32_t Integer = 2;
inline constexpr std::uint32_t BitString = 3;
inline constexpr std::uint32_t OctetString = 4;
inline constexpr std::uint32_t Null = 5;
inline constexpr std::uint32_t ObjectIdentifier = 6;
inline constexpr std::uint32_t ObjectDescriptor = 7;
inline constexpr std::uint32_t External = 8;
inline constexpr std::uint32_t Real = 9;
inline constexpr std::uint32_t Enumerated = 10;
inline constexpr std::uint32_t EmbeddedPdv = 11;
inline constexpr std::uint32_t Utf8String = 12;
inline constexpr std::uint32_t RelativeOid = 13;
inline constexpr std::uint32_t Sequence = 16;
inline constexpr std::uint32_t Set = 17;
// IsNarrowString tests 18 to 22 and 25 to 27 as ranges, so these values must stay consecutive. The
// two time types lie between the ranges and are converted separately.
inline constexpr std::uint32_t NumericString = 18;
inline constexpr std::uint32_t PrintableString = 19;
inline constexpr std::uint32_t T61String = 20;
inline constexpr std::uint32_t VideotexString = 21;
inline constexpr std::uint32_t Ia5String = 22;
inline constexpr std::uint32_t UtcTime = 23;
inline constexpr std::uint32_t GeneralizedTime = 24;
inline constexpr std::uint32_t GraphicString = 25;
inline constexpr std::uint32_t VisibleString = 26;
inline constexpr std::uint32_t GeneralString = 27;
// GetValue has no conversion for 28 and 29 and answers kNotSupported.
inline constexpr std::uint32_t UniversalString = 28;
inline constexpr std::uint32_t CharacterString = 29;
inline constexpr std::uint32_t BmpString = 30;
}  // namespace universal_tag

}  // namespace zun::filesystem_services::asn1
