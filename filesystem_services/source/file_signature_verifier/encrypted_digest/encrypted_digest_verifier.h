// The encrypted digest verifier: whether a PKCS#7 signer's encrypted digest
// is the digest of what it signed. The digest of the signed content (or of
// the signed attributes) is computed with a hash calculator; the encrypted
// digest is decrypted with the RSA public key of the signer's certificate
// through OpenSSL and read as a DigestInfo (or, failing that, as the bare
// digest); algorithm and digest must match.
//
// Failed checks write the verifier's check record at level 300 (source
// "authenticode/encrypted_digest_verifier") and answer the failing result. A
// signature that does not decrypt, names another algorithm or holds another
// digest is no failure but the verdict 1, traced at level 600; so is a
// signature over an MD5 digest or by an RSA key of fewer than 1024 bits.
#pragma once

#include <cstdint>

#include "zun/file_signature/hash_value.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/result.h"
#include "zun/rtl/trace.h"
#include "filesystem_services/source/file_signature_verifier/verification/signed_data_fields.h"

namespace zun::filesystem_services::authenticode {

// rsaEncryption, the one digest encryption algorithm supported.
inline constexpr std::uint32_t kRsaDigestEncryption = 1;

class EncryptedDigestVerifier {
 public:
  // `locator` gives the hash calculators' allocator and the tracer. Throws
  // RuntimeError "GetTracer error: can't get interface" without a tracer.
  explicit EncryptedDigestVerifier(IServiceLocator* locator);

  // 0 when `encryptedDigest` decrypts with `certPublicKey` (an RSAPublicKey,
  // the content of the certificate's subjectPublicKey) to the digest of type
  // `digestAlgorithm` of the signed attributes (their content octets, as
  // SignedDataFields holds them) or, without attributes, of `contentInfo`;
  // 1 when it does not. 0x80000042 for an encryption algorithm other than 1
  // or when OpenSSL lacks a function the check needs; the failure of
  // computing the digest as it is.
  result_t VerifyMessageDigest(ByteView encryptedDigest, std::uint32_t digestEncryptionAlgorithm,
                               ByteView certPublicKey, ByteView contentInfo,
                               ByteView authenticatedAttributes, std::uint32_t digestAlgorithm);

  // The digest of `hashInput` of hash type `hashType` into `digest`
  // (replaced). 0x8000004b for an unknown type; an empty input passes no
  // buffer and answers 0x80000046.
  result_t CalculateHash(ByteView hashInput, std::uint32_t hashType, Bytes& digest);

  // `encryptedDigest` decrypted with `publicKey` (an RSAPublicKey).
  result_t DecryptDigest(ByteView encryptedDigest, ByteView publicKey, Bytes& decryptedDigest);

 private:
  InterfacePtr<IServiceLocator> locator_;
  InterfacePtr<ITracer> tracer_;
};

// The bytes whose digest a signer signed: with authenticated attributes the
// SET OF identifier 0x31 and their DER length before their content (they are
// stored under [0] IMPLICIT), else a copy of `contentInfo`. `hashInput` must
// be empty (internal check).
result_t PrepareHashInput(ITracer* tracer, ByteView contentInfo, ByteView authenticatedAttributes,
                          Bytes& hashInput);

// An RSAPublicKey wrapped into a SubjectPublicKeyInfo: SEQUENCE {
// AlgorithmIdentifier { rsaEncryption, NULL }, BIT STRING { 0 unused bits,
// the key } }.
result_t AddRsaAlgorithmIdToEncodedPublicKey(ByteView publicKey, Bytes& publicKeyWithAlgId);

// RSA public-key decryption with PKCS #1 v1.5 padding; 0x80000040 (with its
// check record) when OpenSSL refuses the key or the block.
result_t RsaPublicDecryptUsingPublicKey(ITracer* tracer, ByteView encryptedDigest,
                                        ByteView publicKeyWithAlgId, Bytes& decryptedDigest);

}  // namespace zun::filesystem_services::authenticode
