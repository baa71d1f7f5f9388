// The length octets of a DER element (X.690, definite form).
#pragma once

#include <cstdint>

#include "zun/serialization/descriptor.h"

namespace zun::filesystem_services {

// Below 0x80 one octet equal to the length; otherwise 0x80 + n followed by the
// length's n octets, most significant first, without leading zero octets.
// Throws std::bad_alloc when memory runs out.
ByteVector EncodeDerLength(std::uint32_t length);

}  // namespace zun::filesystem_services
