// Base64 decoding (RFC 4648's standard alphabet) of NUL-terminated text, as
// the application package's block map carries its digests.
//
// The text is read up to its first character outside the alphabet ('=',
// white space and the terminating zero among them); nothing after that is
// looked at. Invalid input therefore ends the text rather than failing.
#pragma once

#include <cstdint>
#include <span>

namespace zun::filesystem_services {

// The size of the buffer Base64Decode needs for `text`: one more than the
// largest number of octets it can give. A null text counts as empty.
std::uint32_t Base64DecodedLength(const char* text) noexcept;

// Decodes `text` into `output` and writes one zero octet after the octets;
// answers the number of octets (not counting the zero). A last group of a
// single character gives no octet; padding is neither needed nor counted.
// An output smaller than Base64DecodedLength(text) is a caller error
// (internal check): nothing is written and 0 is answered.
std::uint32_t Base64Decode(std::span<std::uint8_t> output, const char* text) noexcept;

}  // namespace zun::filesystem_services
