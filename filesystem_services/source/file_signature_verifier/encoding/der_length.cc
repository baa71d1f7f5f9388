/*
 * Counts the significant octets of the length first, then writes them from the highest shift down,
 * so 300 needs two octets, starts at shift 8 and gives 82 01 2c.
 */
#include "filesystem_services/source/file_signature_verifier/encoding/der_length.h"

namespace zun::filesystem_services {

ByteVector EncodeDerLength(std::uint32_t length) {
  if (length < 0x80) return ByteVector{static_cast<std::uint8_t>(length)};
  std::uint8_t octets = 0;
  for (std::uint32_t rest = length; rest != 0; rest >>= 8) ++octets;
  ByteVector encoded;
  encoded.reserve(1 + octets);
  encoded.push_back(static_cast<std::uint8_t>(0x80 + octets));
  for (int shift = (octets - 1) * 8; shift >= 0; shift -= 8)
    encoded.push_back(static_cast<std::uint8_t>(length >> shift));
  return encoded;
}

}  // namespace zun::filesystem_services
