// The object identifiers the signature reader compares (as dotted text, the
// form Asn1Reader::GetValue gives) and the digest algorithms it accepts, by
// their hash types (hash_value.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zun/file_signature/hash_value.h"
#include "zun/rtl/result.h"

namespace zun::filesystem_services::authenticode {

namespace oid {
inline constexpr std::string_view kSignedData = "1.2.840.113549.1.7.2";
inline constexpr std::string_view kSpcIndirectDataContent = "1.3.6.1.4.1.311.2.1.4";
inline constexpr std::string_view kTstInfo = "1.2.840.113549.1.9.16.1.4";
inline constexpr std::string_view kContentType = "1.2.840.113549.1.9.3";
inline constexpr std::string_view kMessageDigest = "1.2.840.113549.1.9.4";
inline constexpr std::string_view kSigningTime = "1.2.840.113549.1.9.5";
inline constexpr std::string_view kCounterSignature = "1.2.840.113549.1.9.6";
inline constexpr std::string_view kTimestampToken = "1.3.6.1.4.1.311.3.3.1";
inline constexpr std::string_view kSha1 = "1.3.14.3.2.26";
inline constexpr std::string_view kSha256 = "2.16.840.1.101.3.4.2.1";
inline constexpr std::string_view kSha384 = "2.16.840.1.101.3.4.2.2";
inline constexpr std::string_view kSha512 = "2.16.840.1.101.3.4.2.3";
inline constexpr std::string_view kMd5 = "1.2.840.113549.2.5";
inline constexpr std::string_view kRsaEncryption = "1.2.840.113549.1.1.1";
}  // namespace oid

// rsaEncryption as a digest encryption algorithm.
inline constexpr std::uint32_t kDigestEncryptionRsa = 1;

// `type` becomes 0, then the hash type of one of the five digest OIDs; any
// other text answers 0x8000004c.
result_t ParseDigestHashAlgorithmString(std::string_view oid_text, std::uint32_t& type) noexcept;

// `algorithm` becomes 0, then 1 for rsaEncryption; any other text answers
// 0x8000004c (signature algorithms such as sha1WithRSAEncryption included).
result_t ParseDigestEncryptionAlgorithmString(std::string_view oid_text,
                                              std::uint32_t& algorithm) noexcept;

// Digest length in octets of a hash type: 20, 32, 48, 64, 16; 0 for others.
std::uint32_t DigestLength(std::uint32_t type) noexcept;

// The dotted OID of a hash type, and the content octets of its DER
// encoding; empty for others.
std::string_view DigestAlgorithmOid(std::uint32_t type) noexcept;
std::span<const std::uint8_t> DigestAlgorithmOidOctets(std::uint32_t type) noexcept;

// Algorithms read but never relied on: MD5 (and MD2, MD4) collisions and the
// factoring of keys below 1024 bits are practical. SHA-1 and 1024-bit keys
// stay accepted, as signed files of many years rely on them.
inline constexpr int kMinimumKeyBits = 1024;
// Whether signing over a digest of this hash type is refused (MD5).
bool IsWeakDigest(std::uint32_t type) noexcept;
// The name of a signature algorithm whose digest is MD2, MD4 or MD5 (such
// as "md5WithRSAEncryption"); empty for any other.
std::string_view WeakSignatureAlgorithmName(std::string_view oid_text) noexcept;

}  // namespace zun::filesystem_services::authenticode
