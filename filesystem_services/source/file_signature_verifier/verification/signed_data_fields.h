// SignedDataFields: what the verifier's PKCS#7 reader takes out of one
// Authenticode signature (a SignedData whose content is
// SpcIndirectDataContent), with the counter-signature or RFC 3161 time-stamp
// token of its signer, for the checks that follow. Views point into the
// buffer that was parsed and are valid only while it lives; vectors and
// strings are the record's own, on the allocator it was made with. The reader
// only extracts: nothing here says whether the signature can be trusted.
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
// What the signature processor asks for.
inline constexpr std::uint32_t kAll = kIndirectDataContent | kCertificates | kSignerInfo;
}  // namespace parse_flags

// The digest SpcIndirectDataContent names for the signed file.
struct ContentHash {
  std::uint32_t type;  // hash type
  Bytes value;         // sized to the type's digest length
};

// The contentType and messageDigest attributes among a signer's
// authenticated attributes. A count is the number of attributes of that type;
// a value is that of the first such attribute, and only when its set holds
// exactly one value of the right type (an OBJECT IDENTIFIER, an OCTET STRING);
// otherwise it is empty. The walk that fills these never fails a parse: it
// stops at the first attribute it cannot read.
struct SignedAttributeValues {
  explicit SignedAttributeValues(IAllocator* allocator = nullptr) : contentType(allocator) {}

  std::uint32_t contentTypeCount = 0;
  string_t contentType;  // dotted OID text
  std::uint32_t messageDigestCount = 0;
  ByteView messageDigest;  // content octets of the OCTET STRING
};

// Of an RFC 3161 time-stamp token: what its TSTInfo says it stamps, and the
// octets its signer signed.
struct TimestampTokenFields {
  // TSTInfo.messageImprint: the hash type of its algorithm (kNone when it is
  // none of the five) and the content octets of its hashedMessage.
  std::uint32_t imprintHashType = hash_types::kNone;
  ByteView imprintDigest;
  // The content octets of the token's encapsulated OCTET STRING: the DER of
  // TSTInfo, which the token signer's messageDigest attribute covers.
  ByteView tstInfo;
};

struct SignedDataFields {
  explicit SignedDataFields(IAllocator* allocator = nullptr)
      : contentInfoData(StdAllocator<std::uint8_t>(allocator)),
        contentHash{hash_types::kNone, Bytes(StdAllocator<std::uint8_t>(allocator))},
        certificates(StdAllocator<ByteView>(allocator)),
        signerCertificateIssuer(allocator),
        signerCertificateSerialNumber(allocator),
        timestampCertificateDistinguishedName(allocator),
        timestampCertificateSerialNumber(allocator),
        signerAttributes(allocator),
        timestampSignerAttributes(allocator) {}

  std::uint32_t parseFlags = 0;
  // SignedData.digestAlgorithms[0].
  std::uint32_t digestAlgorithmSignedData = hash_types::kNone;
  // The content octets of SpcIndirectDataContent: what the message digest
  // covers.
  Bytes contentInfoData;
  std::uint32_t digestAlgorithmSignerInfo = hash_types::kNone;
  // Content octets of SignerInfo.authenticatedAttributes ([0] IMPLICIT SET
  // OF Attribute, without identifier and length); empty when absent.
  ByteView authenticatedAttributesBinaryData;
  // 1: rsaEncryption; left as it was when the authenticated attributes are
  // absent.
  std::uint32_t digestEncryptionAlgorithm = 0;
  ByteView encryptedDigestBinaryData;
  // Of a PKCS#9 counter-signature: its messageDigest attribute (the digest of
  // the signer's encrypted digest). A time-stamp token leaves it empty.
  ByteView counterSignatureMessageDigest;
  // The counter-signer's or time-stamp signer's encrypted digest.
  ByteView counterSignatureEncryptedDigestBinaryData;
  // The counter-signature's digest algorithm, or a time-stamp token's
  // digestAlgorithms[0].
  std::uint32_t counterSignatureDigestAlgorithmSignedData = hash_types::kNone;
  // Content octets of the counter-signer's or time-stamp signer's
  // authenticated attributes.
  ByteView counterSignatureAuthenticatedAttributesBinaryData;
  // The digest the signature names for the file.
  ContentHash contentHash;
  // Each certificate of SignedData.certificates, whole (identifier octet to
  // last content octet), in order; a time-stamp token's follow the outer ones.
  std::vector<ByteView, StdAllocator<ByteView>> certificates;
  wstring_t signerCertificateIssuer;
  wstring_t signerCertificateSerialNumber;
  // The same of the counter-signer or time-stamp signer.
  wstring_t timestampCertificateDistinguishedName;
  wstring_t timestampCertificateSerialNumber;
  // The counter-signature's signingTime or the token's genTime, as a file
  // time; 0: none.
  std::uint64_t signingTime = 0;

  // The signer's contentType and messageDigest attributes.
  SignedAttributeValues signerAttributes;
  // The time-stamp token's TSTInfo and its signer's attributes.
  TimestampTokenFields timestampToken;
  SignedAttributeValues timestampSignerAttributes;
};

}  // namespace zun::filesystem_services
