// The digests of a signature read by the own reader: the signer's encrypted
// digest over its signed attributes, which must name the signed content; and
// the time-stamp's, which must name the signer's encrypted digest.
#include <algorithm>

#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/trust_result_flags.h"
#include "filesystem_services/source/file_signature_verifier/encrypted_digest/encrypted_digest_verifier.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/algorithm_ids.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services::authenticode {
namespace {

constexpr char kSourceFile[] = "authenticode/signature_processor";
constexpr char kSpcIndirectDataContent[] = "1.3.6.1.4.1.311.2.1.4";
constexpr char kCertificateTrustList[] = "1.3.6.1.4.1.311.10.1";

bool Equal(ByteView a, ByteView b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Whether `attributes` hold one messageDigest, and it is the digest of
// `input` of type `hashType`; a digest that cannot be computed answers its
// failure.
result_t DigestAttributeMatches(EncryptedDigestVerifier& verifier, const SignedAttributeValues& attributes,
                                ByteView input, std::uint32_t hashType, bool& matches) {
  matches = false;
  if (attributes.messageDigestCount != 1 || attributes.messageDigest.empty()) return results::kOk;
  Bytes digest;
  if (result_t r = verifier.CalculateHash(input, hashType, digest); Failed(r)) return r;
  matches = Equal(attributes.messageDigest, {digest.data(), digest.size()});
  return results::kOk;
}

}  // namespace

result_t SignatureProcessor::VerifyMessageDigest(InternalData& internal) {
  ITracer* const tracer = this->tracer();
  const SignedDataFields& fields = internal.data.fields;
  ZUN_TRACE_INFO(tracer) << kCryptTag << "VerifyMessageDigest..";
  if (fields.digestAlgorithmSignedData != fields.digestAlgorithmSignerInfo) {
    ZUN_TRACE_NOTICE(tracer) << kCryptTag << "VerifyMessageDigest: digest algorithms ids in SignedData("
                             << fields.digestAlgorithmSignedData << ") and SignerInfo("
                             << fields.digestAlgorithmSignerInfo << ") are not equal";
    internal.status = trust_codes::kBadDigest;
    return results::kFalse;
  }
  // An MD5 digest of the file can be matched by another file.
  const bool trustList = trustList_ != nullptr;
  if (IsWeakDigest(trustList ? fields.digestAlgorithmSignedData : fields.contentHash.type)) {
    ZUN_TRACE_NOTICE(tracer) << kCryptTag << "VerifyMessageDigest: content digest MD5 is refused";
    internal.status = trust_codes::kBadDigest;
    return results::kFalse;
  }
  EncryptedDigestVerifier verifier(locator());
  const ByteView content = trustList ? *trustList_ : ByteView{fields.contentInfoData.data(), fields.contentInfoData.size()};
  const char* const contentType = trustList ? kCertificateTrustList : kSpcIndirectDataContent;
  if (!fields.authenticatedAttributesBinaryData.empty()) {
    // Signed attributes are all the signature covers: they must name the
    // content, once, or any signature could be moved onto any file.
    bool matches = false;
    if (result_t r = DigestAttributeMatches(verifier, fields.signerAttributes, content,
                                            fields.digestAlgorithmSignedData, matches);
        Failed(r)) {
      return TraceCryptCheckFailure(tracer, kSourceFile, __LINE__, "res", r,
                                    "failed to verify encrypted message digest");
    }
    if (!matches || fields.signerAttributes.contentTypeCount != 1 ||
        fields.signerAttributes.contentType.view() != contentType) {
      ZUN_TRACE_NOTICE(tracer) << kCryptTag
                               << "VerifyMessageDigest: signed attributes do not name the signed content";
      internal.status = trust_codes::kBadDigest;
      return results::kFalse;
    }
  }
  const result_t r = verifier.VerifyMessageDigest(
      fields.encryptedDigestBinaryData, fields.digestEncryptionAlgorithm,
      {internal.certContextToCheck->publicKey.data(), internal.certContextToCheck->publicKey.size()},
      content, fields.authenticatedAttributesBinaryData, fields.digestAlgorithmSignedData);
  if (Failed(r)) {
    return TraceCryptCheckFailure(tracer, kSourceFile, __LINE__, "res", r,
                                  "failed to verify encrypted message digest");
  }
  if (r > 0) internal.status = trust_codes::kBadDigest;
  ZUN_TRACE_INFO(tracer) << kCryptTag << "VerifyMessageDigest res = " << r;
  return r;
}

result_t SignatureProcessor::VerifyCounterSignatureMessageDigest(InternalData& internal) {
  ITracer* const tracer = this->tracer();
  const SignedDataFields& fields = internal.data.fields;
  ZUN_TRACE_INFO(tracer) << kCryptTag << "VerifyCounterSignatureMessageDigest..";
  EncryptedDigestVerifier verifier(locator());
  const bool token = !fields.timestampToken.tstInfo.empty();
  // What the time-stamp says it stamps: a token's messageImprint, a
  // counter-signature's messageDigest. Either must be the digest of the
  // signer's encrypted digest.
  const ByteView stamped = token ? fields.timestampToken.imprintDigest : fields.counterSignatureMessageDigest;
  const std::uint32_t stampedType =
      token ? fields.timestampToken.imprintHashType : fields.counterSignatureDigestAlgorithmSignedData;
  bool sound = !stamped.empty();
  // A stamp over an MD5 digest, or signed over one, may stamp another
  // signature as well.
  if (sound && (IsWeakDigest(stampedType) || IsWeakDigest(fields.counterSignatureDigestAlgorithmSignedData))) {
    ZUN_TRACE_NOTICE(tracer) << kCryptTag
                             << "VerifyCounterSignatureMessageDigest: timestamp digest MD5 is refused";
    sound = false;
  } else if (sound) {
    Bytes hashResult;
    if (result_t r = verifier.CalculateHash(fields.encryptedDigestBinaryData, stampedType, hashResult);
        Failed(r)) {
      if (r != results::kUnspecified) {
        return TraceCryptCheckFailure(
            tracer, kSourceFile, __LINE__,
            "digestVerifier.CalculateHash( data.fields.encryptedDigestBinaryData, data.fields.counterSignatureDigestAlgorithmSignedData, hashResult)",
            r, "failed to calculate hash of encryptedDigest");
      }
      sound = false;  // an imprint of an unknown algorithm stamps nothing we know
    } else {
      sound = Equal(stamped, {hashResult.data(), hashResult.size()});
    }
  }
  if (sound && token) {
    // The token's signer signs the TSTInfo through its messageDigest.
    bool matches = false;
    if (result_t r = DigestAttributeMatches(verifier, fields.timestampSignerAttributes,
                                            fields.timestampToken.tstInfo,
                                            fields.counterSignatureDigestAlgorithmSignedData, matches);
        Failed(r)) {
      return TraceCryptCheckFailure(tracer, kSourceFile, __LINE__, "res", r,
                                    "failed to verify encrypted message digest");
    }
    sound = matches;
  }
  if (!sound) {
    internal.status = trust_codes::kBadDigest;
    internal.decided = true;
    ZUN_TRACE_INFO(tracer) << kCryptTag
                           << "VerifyCounterSignatureMessageDigest: hash of encryptedDigest(baseSignature) is not equal to messageDigest(counterSignature)";
    return results::kFalse;
  }
  const result_t r = verifier.VerifyMessageDigest(
      fields.counterSignatureEncryptedDigestBinaryData, kRsaDigestEncryption,
      {internal.certContextTimestamp->publicKey.data(), internal.certContextTimestamp->publicKey.size()},
      {}, fields.counterSignatureAuthenticatedAttributesBinaryData,
      fields.counterSignatureDigestAlgorithmSignedData);
  if (Failed(r)) {
    return TraceCryptCheckFailure(tracer, kSourceFile, __LINE__, "res", r,
                                  "failed to verify encrypted message digest");
  }
  if (r > 0) {
    internal.status = trust_codes::kBadDigest;
    internal.decided = true;
  }
  ZUN_TRACE_INFO(tracer) << kCryptTag << "VerifyCounterSignatureMessageDigest: res = " << r;
  return r;
}

}  // namespace zun::filesystem_services::authenticode
