// SignedDataFields: what the verifier's PKCS#7 reader takes out of one
// Authenticode signature, for the checks that follow. Views point into the
// buffer that was parsed and are valid only while it lives; vectors and
// strings are the record's own, on the allocator it was made with.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zun/file_signature/hash_value.h"
#include "zun/rtl/std_allocator.h"
#include "zun/rtl/string.h"

namespace zun::filesystem_services {

using ByteView = std::span<const std::uint8_t>;

// parseFlags bits: what the reader is asked to read.
namespace parse_flags {
inline constexpr std::uint32_t kIndirectDataContent = 0x1;
inline constexpr std::uint32_t kCertificates = 0x2;
inline constexpr std::uint32_t kSignerInfo = 0x4;
}  // namespace parse_flags

struct SignedDataFields {
  explicit SignedDataFields(IAllocator* allocator = nullptr)
      : contentInfoData(StdAllocator<std::uint8_t>(allocator)),
        contentHash{hash_types::kNone, Bytes(StdAllocator<std::uint8_t>(allocator))},
        certificates(StdAllocator<ByteView>(allocator)),
        signerCertificateIssuer(allocator),
        signerCertificateSerialNumber(allocator),
        timestampCertificateDistinguishedName(allocator),
        timestampCertificateSerialNumber(allocator) {}

  std::uint32_t parseFlags = 0;
  std::uint32_t digestAlgorithmSignedData = hash_types::kNone;
  // The content octets of SpcIndirectDataContent: what the message digest
  // covers.
  Bytes contentInfoData;
  std::uint32_t digestAlgorithmSignerInfo = hash_types::kNone;
  ByteView authenticatedAttributesBinaryData;
  std::uint32_t digestEncryptionAlgorithm = 0;  // 1: rsaEncryption
  ByteView encryptedDigestBinaryData;
  ByteView counterSignatureMessageDigest;
  ByteView counterSignatureEncryptedDigestBinaryData;
  std::uint32_t counterSignatureDigestAlgorithmSignedData = hash_types::kNone;
  ByteView counterSignatureAuthenticatedAttributesBinaryData;
  // The digest the signature names for the file.
  struct {
    std::uint32_t type;
    Bytes value;
  } contentHash;
  std::vector<ByteView, StdAllocator<ByteView>> certificates;
  wstring_t signerCertificateIssuer;
  wstring_t signerCertificateSerialNumber;
  wstring_t timestampCertificateDistinguishedName;
  wstring_t timestampCertificateSerialNumber;
  std::uint64_t signingTime = 0;  // file time; 0: none
};

}  // namespace zun::filesystem_services
