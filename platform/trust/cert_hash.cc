/*
 * Answers a size query or computes a SHA-1 digest into the caller's buffer, checking arguments,
 * algorithm and room before any hashing starts.
 */
#include "platform/trust/cert_hash.h"

#include "platform/openssl/functions.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {

bool CryptHashCertificate(std::uintptr_t, std::uint32_t algId, std::uint32_t,
                          const std::uint8_t* data, std::uint32_t size, std::uint8_t* hash,
                          std::uint32_t* hashSize) noexcept {
  constexpr std::uint32_t kSha1Size = 20;
  if (hashSize == nullptr || (data == nullptr && size != 0)) {
    return FailWith(kErrorInvalidParameter);
  }
  if (algId != 0 && algId != kCalgSha1) return FailWith(kNteBadAlgid);
  // *hashSize is both input and output, so the room is saved before it is overwritten. A caller
  // offering 16 bytes gets kErrorMoreData, finds 20 there and can retry.
  const std::uint32_t room = *hashSize;
  *hashSize = kSha1Size;
  if (hash == nullptr) return true;
  if (room < kSha1Size) return FailWith(kErrorMoreData);
  const auto& crypto = openssl::Crypto();
  SHA_CTX context;
  if (crypto.SHA1_Init(&context) != 1 || crypto.SHA1_Update(&context, data, size) != 1 ||
      crypto.SHA1_Final(hash, &context) != 1) {
    return FailWith(kErrorGenFailure);
  }
  return true;
}

}  // namespace zun::platform
