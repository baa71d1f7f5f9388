// The records a caller of the file signature verifier hands in and gets
// back. They live in the caller's memory; the verifier writes the results in
// place and keeps no pointer to either after the call.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/file_signature/hash_value.h"
#include "zun/rtl/string.h"

namespace zun {

// The caller's own judge of certificates (custom certificate verification).
struct ICertificateVerifier;

// verificationFlags bits.
namespace verification_flags {
inline constexpr std::uint32_t kNoCatalogLookup = 0x1;
inline constexpr std::uint32_t kNoEmbeddedSignature = 0x2;
inline constexpr std::uint32_t kWholeFileMd5 = 0x4;  // extended results only
inline constexpr std::uint32_t kNoRevocationCheck = 0x8;
inline constexpr std::uint32_t kNoAuthenticodeHashes = 0x10;
}  // namespace verification_flags

// The results' flags word.
namespace result_flags {
inline constexpr std::uint32_t kSigned = 0x001;
inline constexpr std::uint32_t kRevoked = 0x002;  // with kSigned; also a flagged expiry
inline constexpr std::uint32_t kTrusted = 0x004;
inline constexpr std::uint32_t kCustomDecision = 0x008;
inline constexpr std::uint32_t kExpired = 0x010;  // with kSigned
inline constexpr std::uint32_t kInvalid = 0x020;
inline constexpr std::uint32_t kUntrustedRoot = 0x040;
inline constexpr std::uint32_t kMalformed = 0x080;
inline constexpr std::uint32_t kFoundInCatalog = 0x100;
// The words the verifier sets whole: 0xa1 a bad digest, a malformed or
// unusable certificate; 0x43 a certificate of the chain revoked; 0x49
// distrusted, by the caller's decision or explicitly; 0x0d trusted by the
// caller's decision.
inline constexpr std::uint32_t kSignedMalformed = kSigned | kInvalid | kMalformed;
inline constexpr std::uint32_t kSignedRevokedChain = kSigned | kRevoked | kUntrustedRoot;
inline constexpr std::uint32_t kSignedDistrusted = kSigned | kCustomDecision | kUntrustedRoot;
inline constexpr std::uint32_t kSignedCustomTrusted = kSigned | kTrusted | kCustomDecision;
static_assert(kSignedMalformed == 0xa1 && kSignedRevokedChain == 0x43 &&
              kSignedDistrusted == 0x49 && kSignedCustomTrusted == 0x0d);
}  // namespace result_flags

struct VerificationParams {
  VerificationParams() = default;
  explicit VerificationParams(IAllocator* allocator) : hash(StdAllocator<std::uint8_t>(allocator)) {}

  std::uint32_t verificationFlags = 0;
  // A supplied digest (hash_types), used instead of hashing the file and as
  // the catalog lookup's hint; kNone and no bytes when nothing is supplied.
  std::uint32_t hashType = hash_types::kNone;
  Bytes hash;
};

struct VerificationParams2 : VerificationParams {
  using VerificationParams::VerificationParams;

  ICertificateVerifier* certificateVerifier = nullptr;  // the caller's reference, or null
};

struct VerificationResults {
  VerificationResults() = default;
  explicit VerificationResults(IAllocator* allocator)
      : serialNumber(allocator),
        displayName(allocator),
        commonName(allocator),
        organization(allocator),
        hash(StdAllocator<std::uint8_t>(allocator)),
        catalogFile(allocator) {}

  std::uint32_t flags = 0;  // result_flags
  std::uint32_t reserved = 0;
  std::uint64_t signingTime = 0;  // file time (100 ns since 1601, UTC); 0: none
  // The signer certificate's texts.
  wstring_t serialNumber;
  wstring_t displayName;
  wstring_t commonName;
  wstring_t organization;
  // The digest compared with the signature, the digest the file was found
  // under in a catalog, or the file's digests as one kCombined blob.
  std::uint32_t hashType = hash_types::kNone;
  Bytes hash;
  wstring_t catalogFile;  // the catalog the file was found in
};

// What the extended results say of the signer's certificate.
struct AdditionalSignatureInfo {
  AdditionalSignatureInfo() = default;
  explicit AdditionalSignatureInfo(IAllocator* allocator)
      : thumbprint(StdAllocator<std::uint8_t>(allocator)),
        publicKey(StdAllocator<std::uint8_t>(allocator)),
        issuer(allocator),
        subject(allocator) {}

  std::uint32_t hasThumbprint = 0;
  Bytes thumbprint;  // SHA-1 of the encoded certificate
  std::uint32_t hasPublicKey = 0;
  Bytes publicKey;
  wstring_t issuer;
  wstring_t subject;
};

struct VerificationResults2 : VerificationResults {
  VerificationResults2() = default;
  explicit VerificationResults2(IAllocator* allocator)
      : VerificationResults(allocator),
        additionalHash(StdAllocator<std::uint8_t>(allocator)),
        additionalSignatureInfo(allocator) {}

  std::uint32_t additionalHashType = hash_types::kNone;
  Bytes additionalHash;  // the MD5 of the whole file, when asked for
  std::uint32_t timeToLive = 0;  // seconds; the custom verifier's smallest
  AdditionalSignatureInfo additionalSignatureInfo;
  std::uint64_t validFrom = 0;  // the signer certificate's validity, file times
  std::uint64_t validTo = 0;
};

// One file of an application package's block map.
struct ApplicationFileResult {
  static constexpr std::uint32_t kMatched = 0;
  static constexpr std::uint32_t kNotVerified = 1;
  static constexpr std::uint32_t kMissing = 2;

  wstring_t name;  // relative to the package
  std::uint32_t status = kNotVerified;
  HashValue hash;
};

// The result of verifying an unpacked application package.
struct ApplicationVerificationResult {
  std::uint32_t flags = 0;  // result_flags
  std::uint64_t signingTime = 0;
  wstring_t serialNumber;
  wstring_t displayName;
  wstring_t commonName;
  wstring_t organization;
  std::vector<ApplicationFileResult> files;
};

}  // namespace zun
