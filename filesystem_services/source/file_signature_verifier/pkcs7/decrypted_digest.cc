// ParseDecryptedDigest: the DigestInfo inside a decrypted signature block.
#include <algorithm>

#include "filesystem_services/source/file_signature_verifier/encoding/der_length.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/algorithm_ids.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/parse_steps.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services::authenticode {
namespace {

// Appends one DER element: identifier octet, length, content. `content` must not point into `out`,
// whose storage may move on the first push_back. The 32-bit cast loses nothing here, as
// IsDerDigestInfo lets through digests of at most 64 octets.
void AppendElement(ByteVector& out, std::uint8_t identifier, ByteView content) {
  out.push_back(identifier);
  const ByteVector length = EncodeDerLength(static_cast<std::uint32_t>(content.size()));
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), content.begin(), content.end());
}

// DigestInfo ::= SEQUENCE { SEQUENCE { OID, NULL or nothing }, OCTET STRING }
// in DER.
ByteVector DigestInfoDer(std::uint32_t hash_type, ByteView digest, bool with_null) {
  // Built from the inside out, because each length must be known before its header is written. For
  // SHA-256 with NULL the algorithm takes 11 + 2 = 13 octets, the fields 15 + 34 = 49 and the
  // whole 51; without NULL the whole is 49.
  ByteVector algorithm;
  AppendElement(algorithm, 0x06, DigestAlgorithmOidOctets(hash_type));
  if (with_null) algorithm.insert(algorithm.end(), {0x05, 0x00});
  ByteVector fields;
  AppendElement(fields, 0x30, algorithm);
  AppendElement(fields, 0x04, digest);
  ByteVector der;
  AppendElement(der, 0x30, fields);
  return der;
}

bool Equal(ByteView a, const ByteVector& b) noexcept {
  // Sizes go first: this form of std::equal reads as many octets from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Nothing but the DigestInfo of the algorithm and digest read from the
// block: no room for other octets, which a key with a small public exponent
// would let a forger fill.
bool IsDerDigestInfo(ByteView block, std::uint32_t hash_type, ByteView digest) {
  // Without this test a digest of the wrong length would match its own re-encoding, since
  // DigestInfoDer copies whatever digest it is given.
  if (digest.size() != DigestLength(hash_type)) return false;
  return Equal(block, DigestInfoDer(hash_type, digest, true)) ||
         Equal(block, DigestInfoDer(hash_type, digest, false));
}

}  // namespace

// Works in two passes: the reader picks out a candidate algorithm and digest, then a DigestInfo is
// encoded afresh from them and compared with the whole block. `block` must come without signature
// padding, as a leading padding octet makes the comparison fail, and it must outlive `digest`.
result_t AuthenticodeProcessor::ParseDecryptedDigest(ByteView& digest, ITracer* tracer,
                                                     ByteView block, std::uint32_t& hash_type) {
  ZUN_TRACE_INFO(tracer) << "crypt\tParseDecryptedDigest: input block size = "
                         << static_cast<std::uint64_t>(block.size());
  const Asn1Reader top(block);
  if (!top.IsValid())
    return ZUN_CONDITION_FAILED(tracer, "topLevel.IsValid()",
                                "DecryptedDigest: top level ASN.1 object is invalid");
  Asn1Reader it;
  // Tag 0 leaves the outer type unchecked at this point; the comparison at the end demands 0x30.
  if (result_t r =
          GetChildrenChecked(tracer, top, 0, it, "DecryptedDigest: first element not found");
      Failed(r))
    return r;
  string_t algorithm;
  if (result_t r = GetOidString(tracer, it, algorithm, "DecryptedDigest::DigestAlgorithmIdentifier");
      Failed(r))
    return r;
  ZUN_TRACE_INFO(tracer) << "crypt\tParseDecryptedDigest: digest algorith id = " << algorithm;
  if (result_t r = ParseDigestHashAlgorithmString(algorithm.view(), hash_type); Failed(r))
    return ZUN_STEP_FAILED(tracer, "ParseDigestHashAlgorithmString(algStr, digestAlgorithmId)", r,
                           "DecryptedDigest: failed to parse digest algorithm id");
  if (result_t r = it.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "it.Next()", r, "DecryptedDigest::HashValue is not found");
  // The element's type is not tested here either; an element other than an OCTET STRING fails the
  // comparison, which expects 0x04.
  if (result_t r = it.GetContent(digest); Failed(r))
    return ZUN_STEP_FAILED(tracer, "it.GetContent(messageDigest)", r,
                           "DecryptedDigest::HashValue failed to extract");
  // `digest` and `hash_type` are already set by now, so the result code alone tells whether they
  // may be used.
  if (!IsDerDigestInfo(block, hash_type, digest))
    return ZUN_CONDITION_FAILED(tracer, "IsDerDigestInfo(decryptedBlock, digestAlgorithmId, messageDigest)",
                                "DecryptedDigest: block is not the DER DigestInfo of its algorithm");
  ZUN_TRACE_INFO(tracer) << "crypt\tParseDecryptedDigest: hash value: " << HexTextOf(digest);
  return results::kOk;
}

}  // namespace zun::filesystem_services::authenticode
