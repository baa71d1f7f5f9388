// Digests of encoded certificates (CryptHashCertificate): the thumbprint.
#pragma once

#include <cstdint>

#include "platform/errors/win32_error.h"

namespace zun::platform {

inline constexpr std::uint32_t kCalgSha1 = 0x8004;
inline constexpr std::uint32_t kNteBadAlgid = 0x80090008;

// The SHA-1 (the one algorithm, `algId` kCalgSha1; 0 means it too) of
// data[0..size) into hash, whose room *hashSize gives; *hashSize becomes 20.
// False with the last error: 0x80090008 for another algorithm, kErrorMoreData (234) when the
// room is too small (the size is still set), 87 for a missing argument.
// `hash` may be null to ask for the size.
bool CryptHashCertificate(std::uintptr_t cryptProv, std::uint32_t algId, std::uint32_t flags,
                          const std::uint8_t* data, std::uint32_t size, std::uint8_t* hash,
                          std::uint32_t* hashSize) noexcept;

}  // namespace zun::platform
