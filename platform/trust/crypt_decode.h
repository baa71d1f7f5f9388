// Decoding of the structures the trust provider's road reads from a signer
// (CryptDecodeObject): a PKCS#7 SignerInfo, as the counter-signature
// attribute holds one, and a PKCS#9 signing time.
//
// As on the platform, the caller asks for the size first (`decoded` null),
// then decodes into a buffer of that size: the record comes first, every
// text and blob it points to follows it in the same buffer.
#pragma once

#include <cstdint>

namespace zun::platform {

// `structType` values.
inline constexpr std::uintptr_t kPkcs7SignerInfo = 500;
inline constexpr const char* kSzOidRsaSigningTime = "1.2.840.113549.1.9.5";

inline constexpr std::uint32_t kCryptEOidFormat = 0x80091003;

struct CryptBlob {
  std::uint32_t cbData = 0;
  const std::uint8_t* pbData = nullptr;
};

struct CryptAlgorithmIdentifier {
  const char* pszObjId = nullptr;  // dotted text
  CryptBlob Parameters;            // DER, empty when absent
};

struct CryptAttribute {
  const char* pszObjId = nullptr;
  std::uint32_t cValue = 0;
  const CryptBlob* rgValue = nullptr;  // each value's DER
};

struct CryptAttributes {
  std::uint32_t cAttr = 0;
  const CryptAttribute* rgAttr = nullptr;
};

struct CmsgSignerInfo {
  std::uint32_t dwVersion = 0;
  CryptBlob Issuer;        // DER Name
  CryptBlob SerialNumber;  // content octets, least significant first
  CryptAlgorithmIdentifier HashAlgorithm;
  CryptAlgorithmIdentifier HashEncryptionAlgorithm;
  CryptBlob EncryptedHash;
  CryptAttributes AuthAttrs;
  CryptAttributes UnauthAttrs;
};

// `structType`: kPkcs7SignerInfo (decoded into a CmsgSignerInfo) or
// kSzOidRsaSigningTime passed as a text pointer (an 8-byte file time).
// `*size` gives the room of `decoded` and receives the size needed. False
// with the last error: 87 for a bad argument, 0x8009310B for bytes that are
// not exactly one such structure, 234 when the room is too small, 0x80091003
// for another structure type.
bool CryptDecodeObject(std::uint32_t encoding, std::uintptr_t structType,
                       const std::uint8_t* encoded, std::uint32_t encodedSize,
                       std::uint32_t flags, void* decoded, std::uint32_t* size) noexcept;

}  // namespace zun::platform
