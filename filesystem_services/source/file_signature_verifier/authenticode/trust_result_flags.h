// The results' flags word for a trust verdict: the code the chain checks (or
// the trust provider) ended with, the caller's custom decision and whether an
// expiry came from the custom verifier's end date.
#pragma once

#include <cstdint>

namespace zun::filesystem_services::authenticode {

// The trust codes the verifier meets.
namespace trust_codes {
inline constexpr std::uint32_t kNoSignerCert = 0x80096002;   // TRUST_E_NO_SIGNER_CERT
inline constexpr std::uint32_t kCertSignature = 0x80096004;  // TRUST_E_CERT_SIGNATURE
inline constexpr std::uint32_t kBadDigest = 0x80096010;      // TRUST_E_BAD_DIGEST
inline constexpr std::uint32_t kFileError = 0x80092003;      // CRYPT_E_FILE_ERROR
inline constexpr std::uint32_t kNoSignature = 0x800B0100;    // TRUST_E_NOSIGNATURE
inline constexpr std::uint32_t kExpired = 0x800B0101;        // CERT_E_EXPIRED
inline constexpr std::uint32_t kMalformed = 0x800B0108;      // CERT_E_MALFORMED
inline constexpr std::uint32_t kRevoked = 0x800B010C;        // CERT_E_REVOKED
inline constexpr std::uint32_t kExplicitDistrust = 0x800B0111;  // TRUST_E_EXPLICIT_DISTRUST
}  // namespace trust_codes

// 0x05 trusted (0x0d with the custom decision 3), 0x00 no signature, 0x11
// expired (0x03 with `customExpiry`), 0x03 revoked, 0x41 an untrusted root
// or chain, 0x49 explicitly distrusted, 0xa1 a bad digest, a malformed or
// unusable certificate; 0x20 for every code not listed.
std::uint32_t TrustResultToResultFlags(std::uint32_t trustResult, std::uint32_t customDecision,
                                       bool customExpiry) noexcept;

}  // namespace zun::filesystem_services::authenticode
