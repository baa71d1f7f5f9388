// Punycode (RFC 3492): the ASCII form of the Unicode labels of
// internationalised host names, without the RFC's case flags.
//
// Parameters: base 36, tmin 1, tmax 26, skew 38, damp 700, initial bias 72,
// initial n 0x80, delimiter "-". Arithmetic is unsigned 32-bit.
//
// Both primitives work on caller-supplied arrays, allocate nothing and fail
// only through their status. The output is not zero-terminated.
#pragma once

#include <cstdint>

namespace zun::network_services::dns {

enum PunycodeStatus : int {
  kPunycodeSuccess = 0,
  kPunycodeBadInput = 1,   // a character that cannot be where it is
  kPunycodeBigOutput = 2,  // the output capacity is too small
  kPunycodeOverflow = 3,   // the input needs wider integers
};

// Encodes `input_length` code points. `output_length` is the capacity in
// characters on entry and the number written on return (on success). The
// basic code points (below 0x80) come first, as they stand, followed by "-"
// when there was one; the encoded deltas use the digits "a" to "z" for 0-25
// and "0" to "9" for 26-35.
PunycodeStatus PunycodeEncode(std::uint32_t input_length, const std::uint32_t* input,
                              std::uint32_t* output_length, char* output) noexcept;

// Decodes `input_length` characters. `output_length` is the capacity in code
// points on entry and the number written on return (on success). Digits are
// read in either case. Bad input: a character of 0x80 or above before the
// last "-", a character that is no digit after it, a number cut off by the
// end, or a decoded code point that is a surrogate or above 0x10FFFF.
PunycodeStatus PunycodeDecode(std::uint32_t input_length, const char* input,
                              std::uint32_t* output_length, std::uint32_t* output) noexcept;

// The bias adaptation of RFC 3492 section 6.1.
std::uint32_t PunycodeAdapt(std::uint32_t delta, std::uint32_t num_points,
                            bool first_time) noexcept;

}  // namespace zun::network_services::dns
