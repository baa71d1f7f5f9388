/*
 * Checks a signer's RSA signature by computing a digest locally and comparing it with the one
 * recovered from the encrypted digest. VerifyMessageDigest drives the work: PrepareHashInput picks
 * the octets to hash, CalculateHash hashes them, and DecryptDigest wraps the bare public key for
 * OpenSSL and undoes the signature. A signature that does not hold gives kFalse, while a check
 * that could not be carried out gives an error code. The verifier's methods share only the locator
 * and the tracer; digests and keys travel through parameters.
 */
#include "filesystem_services/source/file_signature_verifier/encrypted_digest/encrypted_digest_verifier.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "filesystem_services/source/file_signature_verifier/encoding/der_length.h"
#include "filesystem_services/source/file_signature_verifier/hashing/hash_calculator.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/algorithm_ids.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "platform/openssl/forwarders.h"
#include "platform/openssl/functions.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/object.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services::authenticode {
namespace {

constexpr char kSourceFile[] = "authenticode/encrypted_digest_verifier";

// A macro rather than a function, so that __LINE__ names the failing check; ConditionFailed takes
// the line as a parameter for the same reason.
#define ZUN_DIGEST_CHECK_FAILED(tracer, expression, result, message) \
  TraceCryptCheckFailure((tracer), kSourceFile, __LINE__, (expression), (result), (message))

// A failed truth-value check: its record, and 0x80000040.
result_t ConditionFailed(ITracer* tracer, int line, const char* expression,
                         const char* message) noexcept {
  TraceCryptCheckFailure(tracer, kSourceFile, line, expression, false, message);
  return results::kUnexpected;
}

// SEQUENCE { OBJECT IDENTIFIER rsaEncryption, NULL }.
constexpr std::uint8_t kRsaAlgorithmId[15] = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                              0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};

constexpr int kRsaKeyType = 6;  // EVP_PKEY_RSA
constexpr int kPkcs1Padding = 1;

// OpenSSL objects, freed through the binding's forwarding entry points.
struct BioFree {
  void operator()(BIO* bio) const noexcept { openssl::BIO_free(bio); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const noexcept { openssl::EVP_PKEY_free(key); }
};
struct RsaFree {
  void operator()(RSA* rsa) const noexcept { openssl::RSA_free(rsa); }
};

// Lists the entry points that RsaPublicDecryptUsingPublicKey and the deleters above call. That
// function does not test them itself, so a call added there needs its entry here too.
bool HaveRsaFunctions() noexcept {
  using openssl::CryptoFunctions;
  return openssl::AllFilled(&CryptoFunctions::BIO_new_mem_buf, &CryptoFunctions::d2i_PUBKEY_bio,
                            &CryptoFunctions::EVP_PKEY_get_base_id, &CryptoFunctions::EVP_PKEY_bits,
                            &CryptoFunctions::EVP_PKEY_get1_RSA, &CryptoFunctions::RSA_size,
                            &CryptoFunctions::RSA_public_decrypt, &CryptoFunctions::BIO_free,
                            &CryptoFunctions::EVP_PKEY_free, &CryptoFunctions::RSA_free);
}

// The sizes are compared first because std::equal reads as many octets from b as a has.
bool Equal(ByteView a, ByteView b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

void Append(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

}  // namespace

// Expects the attributes without their own tag and length, since it writes new ones: 300 octets of
// attributes become 31 82 01 2c followed by the 300 octets, 304 in all. When attributes are
// present, contentInfo does not enter the hash, so the result then says nothing about it.
result_t PrepareHashInput(ITracer* tracer, ByteView contentInfo, ByteView authenticatedAttributes,
                          Bytes& hashInput) {
  // Both branches append, so octets left from an earlier use would become part of the hashed data.
  if (!ZUN_INTERNAL_CHECK(hashInput.empty())) hashInput.clear();
  if (authenticatedAttributes.empty()) {
    ZUN_TRACE_INFO(tracer) << kCryptTag << "Using contentInfo for message digest calculation";
    Append(hashInput, contentInfo);
    return results::kOk;
  }
  ZUN_TRACE_INFO(tracer) << kCryptTag << "Using authenticatedAttributes for message digest calculation";
  // EncodeDerLength takes 32 bits; without this test the cast below would cut a larger size and
  // encode a wrong length.
  if (authenticatedAttributes.size() > UINT32_MAX) return results::kInvalidSize;
  // The attributes are stored under [0] IMPLICIT; their digest is that of the
  // SET OF.
  hashInput.push_back(0x31);
  Append(hashInput, EncodeDerLength(static_cast<std::uint32_t>(authenticatedAttributes.size())));
  Append(hashInput, authenticatedAttributes);
  return results::kOk;
}

// Wraps the bare key in the SubjectPublicKeyInfo structure: an outer SEQUENCE holding the
// algorithm identifier and a BIT STRING with the key. For a key of 270 octets the BIT STRING
// length is 271 (82 01 0f), the content is 15 + 1 + 3 + 1 + 270 = 290 octets (82 01 22), and the
// whole takes 294. The key must not be a view of the output, which is cleared before the key is
// copied.
result_t AddRsaAlgorithmIdToEncodedPublicKey(ByteView publicKey, Bytes& publicKeyWithAlgId) {
  // At most 22 octets are added to the key inside the SEQUENCE, so the margin of 32 keeps both k +
  // 1 and the content length from overflowing.
  if (publicKey.size() > UINT32_MAX - 32) return results::kInvalidSize;
  const auto k = static_cast<std::uint32_t>(publicKey.size());
  // Encoded before anything is written, because the outer length depends on how many octets this
  // one takes. The extra one is the count of unused bits that precedes the key.
  const ByteVector bit_string_length = EncodeDerLength(k + 1);
  const auto content = static_cast<std::uint32_t>(sizeof kRsaAlgorithmId + 1 +
                                                  bit_string_length.size() + 1 + k);
  publicKeyWithAlgId.clear();
  publicKeyWithAlgId.push_back(0x30);
  Append(publicKeyWithAlgId, EncodeDerLength(content));
  Append(publicKeyWithAlgId, kRsaAlgorithmId);
  publicKeyWithAlgId.push_back(0x03);
  Append(publicKeyWithAlgId, bit_string_length);
  publicKeyWithAlgId.push_back(0x00);  // no unused bits
  Append(publicKeyWithAlgId, publicKey);
  return results::kOk;
}

// Parses the wrapped key, insists on RSA and on a minimum size, then recovers the signed block
// with the public key. The caller must have made sure that the OpenSSL functions are present. Each
// failure return leaves decryptedDigest empty, and the OpenSSL objects are released by their
// owners on every path.
result_t RsaPublicDecryptUsingPublicKey(ITracer* tracer, ByteView encryptedDigest,
                                        ByteView publicKeyWithAlgId, Bytes& decryptedDigest) {
  ZUN_TRACE_INFO(tracer) << kCryptTag << "RSA Public Key decryption, encrypted block size: "
                         << static_cast<std::uint64_t>(encryptedDigest.size())
                         << ", publicKeyWithAlgId size: "
                         << static_cast<std::uint64_t>(publicKeyWithAlgId.size());
  decryptedDigest.clear();
  // OpenSSL takes these lengths as int, so a larger size would turn into a wrong or negative one
  // in the casts below.
  if (encryptedDigest.size() > INT_MAX || publicKeyWithAlgId.size() > INT_MAX)
    return ConditionFailed(tracer, __LINE__, "encryptedDigest.size() <= INT_MAX", "RSA_public_decrypt failed");
  const auto& crypto = openssl::Crypto();
  // The BIO reads a copy that outlives it.
  const Bytes key_bytes(publicKeyWithAlgId.begin(), publicKeyWithAlgId.end());
  const std::unique_ptr<BIO, BioFree> input(
      crypto.BIO_new_mem_buf(key_bytes.data(), static_cast<int>(key_bytes.size())));
  if (!input) return ConditionFailed(tracer, __LINE__, "!!inputKeyBuff", "failed to create input key buff");
  // This parser accepts only the SubjectPublicKeyInfo form, which is why the algorithm identifier
  // was put before the key.
  const std::unique_ptr<EVP_PKEY, KeyFree> key(crypto.d2i_PUBKEY_bio(input.get(), nullptr));
  if (!key) return ConditionFailed(tracer, __LINE__, "!!publicKey", "failed to read public key data");
  if (crypto.EVP_PKEY_get_base_id(key.get()) != kRsaKeyType) {
    return ConditionFailed(tracer, __LINE__, "(6 == EVP_PKEY_get_base_id(publicKey))",
                           "provided public key is not RSA public key");
  }
  // A key this short is factored in hours: what it signed proves nothing.
  if (const int bits = crypto.EVP_PKEY_bits(key.get()); bits < kMinimumKeyBits) {
    ZUN_TRACE(tracer, 600) << kCryptTag << "RSA key of " << bits << " bits is refused (at least "
                           << kMinimumKeyBits << " are needed)";
    // VerifyMessageDigest turns this into kFalse like other decryption failures, so a short key
    // counts as an invalid signature.
    return results::kUnexpected;
  }
  // The get1 call hands out a reference of its own, so the RSA object is freed separately from the
  // key.
  const std::unique_ptr<RSA, RsaFree> rsa(crypto.EVP_PKEY_get1_RSA(key.get()));
  if (!rsa) {
    return ConditionFailed(tracer, __LINE__, "!!rsa",
                           "failed to initialize RSA with provided public key");
  }
  // OpenSSL writes up to the modulus size, whatever the encrypted block's.
  const int modulus = crypto.RSA_size(rsa.get());
  // With a 2048-bit key the buffer has at least 256 octets even if the encrypted block has 100. A
  // modulus size that is not positive counts as 0, since a negative one would convert to a huge
  // size.
  decryptedDigest.resize(std::max<std::size_t>(encryptedDigest.size(), modulus > 0 ? modulus : 0));
  const int length = crypto.RSA_public_decrypt(static_cast<int>(encryptedDigest.size()),
                                               encryptedDigest.data(), decryptedDigest.data(),
                                               rsa.get(), kPkcs1Padding);
  // OpenSSL reports an error as -1; an empty payload is refused as well, as there would be no
  // digest to compare.
  if (length <= 0) {
    decryptedDigest.clear();
    return ConditionFailed(tracer, __LINE__, "rsa_outlen > 0", "RSA_public_decrypt failed");
  }
  // The padding is already removed: with a 2048-bit key and a SHA-256 DigestInfo, 256 octets
  // shrink to 51.
  decryptedDigest.resize(static_cast<std::size_t>(length));
  ZUN_TRACE_INFO(tracer) << kCryptTag
                         << "RSA Public Key decryption succeeded, decrypted block size: " << length;
  return results::kOk;
}

EncryptedDigestVerifier::EncryptedDigestVerifier(IServiceLocator* locator)
    : locator_(locator), tracer_(GetTracer(locator)) {}

// Picks the calculator class from the hash type, feeds it the whole input in one call and copies
// out the value. The digest is assigned only after the last step has succeeded, so a failure
// leaves the caller's buffer as it was.
result_t EncryptedDigestVerifier::CalculateHash(ByteView hashInput, std::uint32_t hashType,
                                                Bytes& digest) {
  ITracer* const tracer = tracer_.get();
  ZUN_TRACE_INFO(tracer) << kCryptTag << "CalculateHash: hashType = " << hashType
                         << ", inputSize = " << static_cast<std::uint64_t>(hashInput.size());
  clsid_t class_id = 0;
  if (result_t r = HashTypeToHashClsid(hashType, &class_id); Failed(r))
    return ZUN_DIGEST_CHECK_FAILED(tracer, "HashTypeToHashClsid(hashType, hashCalculatorClsid)", r,
                                   "failed to convert hash type to hash clsid");
  InterfacePtr<IHashCalculator> calculator;
  if (result_t r = CreateHashCalculator(locator_.get(), class_id, calculator.Out()); Failed(r))
    return ZUN_DIGEST_CHECK_FAILED(
        tracer,
        "filesystem_services::CreateHashCalculator(m_serviceLocator, hashCalculatorClsid, "
        "hashCalculator.Ref())",
        r, "failed to create hash calculator");
  // AddData takes a 32-bit count, so a larger input is refused instead of being hashed in part.
  if (hashInput.size() > UINT32_MAX) return results::kInvalidSize;
  // An empty input passes no buffer, which the calculator refuses.
  if (result_t r = calculator->AddData(hashInput.empty() ? nullptr : hashInput.data(),
                                       static_cast<std::uint32_t>(hashInput.size()));
      Failed(r))
    return ZUN_DIGEST_CHECK_FAILED(
        tracer, "hashCalculator->AddData(hashInput.begin(), static_cast<uint32_t>(hashInput.size()))",
        r, "failed to add data to hash");
  HashValue value;
  if (result_t r = calculator->GetHash(&value); Failed(r))
    return ZUN_DIGEST_CHECK_FAILED(tracer, "hashCalculator->GetHash(hash)", r,
                                   "failed to get hash value");
  digest.assign(value.bytes.begin(), value.bytes.end());
  ZUN_TRACE_INFO(tracer) << kCryptTag << "CalculateHash: successful";
  return results::kOk;
}

// Works in two steps, wrapping the key and then decrypting. The result is the block without its
// padding, which may still be a DigestInfo structure around the digest; the caller takes that
// apart.
result_t EncryptedDigestVerifier::DecryptDigest(ByteView encryptedDigest, ByteView publicKey,
                                                Bytes& decryptedDigest) {
  ITracer* const tracer = tracer_.get();
  Bytes key_with_algorithm;
  if (result_t r = AddRsaAlgorithmIdToEncodedPublicKey(publicKey, key_with_algorithm); Failed(r))
    return ZUN_DIGEST_CHECK_FAILED(tracer,
                                   "AddRsaAlgorithmIdToEncodedPublicKey(publicKey, publicKeyWithAlgId)",
                                   r, "failed to append encryption algorith id to public key");
  if (result_t r = RsaPublicDecryptUsingPublicKey(tracer, encryptedDigest, key_with_algorithm,
                                                  decryptedDigest);
      Failed(r))
    return ZUN_DIGEST_CHECK_FAILED(
        tracer, "RsaPublicDecryptUsingPublicKey(encryptedDigest, publicKeyWithAlgId, decryptedDigest)",
        r, "failed to decrypt block using provided private key");
  return results::kOk;
}

// The order of the checks decides which result wins. A weak digest algorithm is a verdict before
// any hashing; the local digest is computed next, so a failure there is reported ahead of an
// unsupported encryption algorithm. Only then is the key used. From the decryption on, each
// failure or mismatch is answered with kFalse, so an error code comes from the earlier steps and
// means that no verdict was reached.
result_t EncryptedDigestVerifier::VerifyMessageDigest(ByteView encryptedDigest,
                                                      std::uint32_t digestEncryptionAlgorithm,
                                                      ByteView certPublicKey, ByteView contentInfo,
                                                      ByteView authenticatedAttributes,
                                                      std::uint32_t digestAlgorithm) {
  ITracer* const tracer = tracer_.get();
  ZUN_TRACE_INFO(tracer) << kCryptTag << "Verifying message digest..";
  ZUN_TRACE_DETAIL(tracer) << kCryptTag << "Message Digest Data: digestEncryptionAlgorithm: "
                           << digestEncryptionAlgorithm << ", digestHashAlgorithm: " << digestAlgorithm;
  const struct {
    const char* label;
    ByteView bytes;
  } dumps[] = {{"Message Digest Data: contentInfo.content: ", contentInfo},
               {"Message Digest Data: authenticatedAttributes: ", authenticatedAttributes},
               {"Message Digest Data: encryptedDigest: ", encryptedDigest},
               {"Message Digest Data: certPublicKey: ", certPublicKey}};
  for (const auto& dump : dumps) {
    // The scope is tested first so that the hex text is built only when it will be traced.
    if (TraceScope scope(tracer, trace_level::kDetail); scope) {
      TraceFormatter line(scope);
      line << kCryptTag << dump.label;
      HexDump(line, dump.bytes);
    }
  }

  // MD5 collisions are practical: a signature over an MD5 digest proves
  // nothing.
  if (IsWeakDigest(digestAlgorithm)) {
    ZUN_TRACE(tracer, 600) << kCryptTag << "digest algorithm MD5 of the signer is refused";
    return results::kFalse;
  }
  Bytes hash_input;
  if (result_t r = PrepareHashInput(tracer, contentInfo, authenticatedAttributes, hash_input);
      Failed(r))
    return ZUN_DIGEST_CHECK_FAILED(tracer, "PrepareHashInput(contentInfo, authenticatedAttributes, hashInput)",
                                   r, "failed to prepare hash input for message digest");
  Bytes message_digest;
  if (result_t r = CalculateHash(hash_input, digestAlgorithm, message_digest); Failed(r))
    return ZUN_DIGEST_CHECK_FAILED(tracer, "CalculateHash(hashInput, digestAlgorithm, messageDigest)",
                                   r, "failed to calculate hash (message digest)");
  // Another algorithm is not evidence against the signature, hence an error code and not kFalse.
  if (digestEncryptionAlgorithm != kRsaDigestEncryption) {
    ZUN_TRACE_ERROR(tracer) << kCryptTag << "Unsupported digest encryption algorithm: "
                            << digestEncryptionAlgorithm;
    return results::kNotSupported;
  }
  // Without its OpenSSL functions the check cannot be made: that is no
  // verdict on the signature.
  if (!HaveRsaFunctions()) {
    return TraceErrorToTracer(tracer, results::kNotSupported,
                              "OpenSSL lacks the functions of RSA public-key decryption");
  }

  Bytes decrypted;
  // A malformed key, a key of another type and padding that does not fit all end here as an
  // invalid signature. Missing OpenSSL functions had to be ruled out before, or they would be
  // taken for one too.
  if (result_t r = DecryptDigest(encryptedDigest, certPublicKey, decrypted); Failed(r)) {
    ZUN_TRACE(tracer, 600) << kCryptTag << "failed to decrypt encryptedDigest (res = "
                           << static_cast<std::int32_t>(r) << "), consider signature as invalid";
    return results::kFalse;
  }
  ByteView decrypted_digest;
  std::uint32_t decrypted_type = hash_types::kNone;
  // Starts as the whole decrypted block and is narrowed below if a DigestInfo is found. It is a
  // view, so decrypted must stay unchanged until the comparison.
  ByteView compared = decrypted;
  if (result_t r = AuthenticodeProcessor::ParseDecryptedDigest(decrypted_digest, tracer, decrypted,
                                                              decrypted_type);
      Succeeded(r)) {
    // The algorithm named inside the signed block must be the declared one: a block naming SHA-1
    // under a declared SHA-256 is refused before the digests are compared.
    if (decrypted_type != digestAlgorithm) {
      ZUN_TRACE(tracer, 600) << kCryptTag
                             << "declared digest algorithm id does not match with decrypted "
                                "digest algorithm id: "
                             << digestAlgorithm << " vs " << decrypted_type;
      return results::kFalse;
    }
    compared = decrypted_digest;
  } else {
    // Failing to parse is not final: compared still covers the whole block, which passes only if
    // it is exactly the digest, 32 octets for SHA-256. A longer block fails on its size in Equal.
    ZUN_TRACE(tracer, 600) << kCryptTag << "failed to parse decrypted digest (res = "
                           << static_cast<std::int32_t>(r)
                           << "), consider decrypted digest as raw digest value";
  }
  if (!Equal(compared, message_digest)) {
    ZUN_TRACE(tracer, 600) << kCryptTag
                           << "declared message digest does not match with decrypted message digest";
    return results::kFalse;
  }
  ZUN_TRACE(tracer, 600) << kCryptTag << "message digest successfully verified";
  return results::kOk;
}

}  // namespace zun::filesystem_services::authenticode
