// ParseSignedData: the SignedData header, SpcIndirectDataContent with its
// digest, and the certificates.
#include <algorithm>
#include <cstring>

#include "filesystem_services/source/file_signature_verifier/pkcs7/algorithm_ids.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/parse_steps.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/serialization/variant.h"

namespace zun::filesystem_services::authenticode {
namespace {

using namespace asn1;
namespace tags = variant_tags;

// Appends the SEQUENCE entries of the [0] element to fields.certificates. The list is not cleared
// here, so when a time-stamp token is parsed into the same fields, its certificates join those of
// the signature around it.
result_t ParseCertificates(ITracer* tracer, const Asn1Reader& element, SignedDataFields& fields) {
  // A SignedData without certificates has another element at this position, such as the
  // signerInfos SET. The tag test makes that an error instead of reading signer data as
  // certificates.
  if (!element.IsType(tag_class::ContextSpecific, 0))
    return TraceErrorToTracer(tracer, results::kUnexpected, "no SignedData::certificates present");
  Asn1Reader certificate;
  if (result_t r = GetChildrenChecked(tracer, element, 0, certificate,
                                      "SpcIndirectDataContent::certificates");
      Failed(r))
    return r;
  // Extended and attribute certificates are tagged otherwise and skipped.
  do {
    // Tested on each pass ahead of the type test: an unreadable entry fails the parse, while a
    // readable one of another type is passed over.
    if (!certificate.IsValid())
      return ZUN_STEP_FAILED(tracer, "certificate.IsValid()", results::kInvalidState,
                             "invalid SignedData::certificates entry");
    if (certificate.IsType(tag_class::Universal, universal_tag::Sequence))
      fields.certificates.push_back(certificate.element());
  } while (Succeeded(certificate.Next()));
  return results::kOk;
}

// Goes from the ContentInfo through SpcIndirectDataContent to its DigestInfo, leaving the raw
// content in fields.contentInfoData and the algorithm and digest in fields.contentHash. Fields
// filled before a failing step keep what they got, so they count only when the result is kOk.
result_t ParseSpcIndirectDataContent(ITracer* tracer, const Asn1Reader& content_info,
                                     SignedDataFields& fields) {
  Asn1Reader content;
  Asn1Reader wrapper;
  if (result_t r = GetObjectContent(tracer, content_info, oid::kSpcIndirectDataContent, content,
                                    &wrapper);
      Failed(r))
    return r;
  // Some signers wrap the content in an OCTET STRING; its octets are then
  // copied and read from the copy.
  ByteVector unwrapped;
  Asn1Reader spc = wrapper;
  if (wrapper.tag_number() == universal_tag::OctetString) {
    ZUN_TRACE_INFO(tracer) << "crypt\tContentInfo is encapsulated in octet string, reading string "
                              "content..";
    Variant octets;
    if (result_t r = wrapper.GetValue(octets); Failed(r))
      return ZUN_STEP_FAILED(tracer, "spcIndirectDataContentWrapper.GetValue(val)", r,
                             "cannot get ", "ContentInfo as octet string");
    // From here on `content` and `spc` are opened again from the unwrapped octets, so the rest of
    // the method is the same for both forms. The readers keep using this buffer, which is why it
    // is declared at function level.
    unwrapped = std::move(*octets.Value<tags::kByteVector>());
    spc = Asn1Reader(unwrapped);
    if (result_t r = spc.GetChildren(content); Failed(r))
      return ZUN_STEP_FAILED(tracer,
                             "spcIndirectDataContentWrapper.GetChildren(spcIndirectDataContent)",
                             r, "cannot get ", "SpcIndirectDataContent's content as octet string");
  }
  // The content octets come without the tag and length of their element, and are copied because
  // they may lie in the local buffer above. If they cannot be read, contentInfoData ends up empty
  // and parsing goes on.
  ByteView data;
  if (Failed(spc.GetContent(data))) data = {};
  fields.contentInfoData.assign(data.begin(), data.end());
  ZUN_TRACE_DETAIL(tracer) << "crypt\tContentInfo data: " << HexTextOf(data);

  Asn1Reader digest_info;
  if (result_t r =
          NextChildrenChecked(tracer, content, "spcIndirectDataContent.Next()",
                              "cannot skip SpcIndirectDataContent::data", universal_tag::Sequence,
                              digest_info, "SpcIndirectDataContent::messageDigest");
      Failed(r))
    return r;
  Asn1Reader algorithm;
  if (result_t r = GetChildrenChecked(tracer, digest_info, universal_tag::Sequence, algorithm,
                                      "DigestInfo::digestAlgorithm");
      Failed(r))
    return r;
  Variant algorithm_oid;
  if (result_t r = GetValueChecked(tracer, algorithm, universal_tag::ObjectIdentifier,
                                   algorithm_oid, "AlgorithmIdentifier::algorithm");
      Failed(r))
    return r;
  const string_t& oid_text = *algorithm_oid.Value<tags::kString>();
  std::uint32_t type = 0;
  if (Failed(ParseDigestHashAlgorithmString(oid_text.view(), type))) {
    ZUN_TRACE_ERROR(tracer) << "crypt\tError: unknown hash algorithm detected - " << oid_text;
    return results::kNotSupported;
  }
  fields.contentHash.type = type;
  // The buffer must have its final size before ParsePackedDigest runs, which takes the expected
  // length from it. With SHA-256 it is 32 zero octets here, and they stay zero if the digest is
  // then refused.
  fields.contentHash.value.assign(DigestLength(type), 0);
  ZUN_TRACE_INFO(tracer) << "crypt\tDigest algorithm: " << oid_text;

  if (result_t r = digest_info.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "digestInfo.Next()", r, "no DigestInfo::digest field");
  Variant digest;
  if (result_t r = GetValueChecked(tracer, digest_info, universal_tag::OctetString, digest,
                                   "DigestInfo::digest");
      Failed(r))
    return r;
  return AuthenticodeProcessor::ParsePackedDigest(*digest.Value<tags::kByteVector>(), tracer,
                                                  fields.contentHash);
}

}  // namespace

// Needs hash.value already sized to the digest length. That length is compared first, so an octet
// string of just that size is taken as a plain digest whatever its first octets are; other sizes
// have to be a package's list, from which the AXBM record is picked. On failure hash.value is left
// as it was.
result_t AuthenticodeProcessor::ParsePackedDigest(ByteView digest, ITracer* tracer,
                                                  ContentHash& hash) {
  const std::size_t expected = hash.value.size();
  if (digest.size() == expected) {
    std::copy(digest.begin(), digest.end(), hash.value.begin());
    return results::kOk;
  }
  // An application package's digests: "APPX", then records of a tag and a
  // digest of the expected length.
  constexpr std::uint8_t kSignature[4] = {'A', 'P', 'P', 'X'};
  constexpr std::uint8_t kBlockMap[4] = {'A', 'X', 'B', 'M'};
  if (digest.size() < 4)
    return TraceErrorToTracer(tracer, results::kInvalidSize, "packed digest data is too small");
  if (std::memcmp(digest.data(), kSignature, 4) != 0)
    return TraceErrorToTracer(tracer, results::kInvalidSignature,
                              "packed digest data has wrong signature");
  const std::size_t record = 4 + expected;
  // `at` grows only by a record that fitted, so the unsigned subtraction cannot wrap. For SHA-256
  // a record is 4 + 32 = 36 octets; three records make 4 + 3 * 36 = 112 octets, and `at` takes 4,
  // 40 and 76, then stops at 112. A tail shorter than a record is ignored.
  for (std::size_t at = 4; digest.size() - at >= record; at += record) {
    if (std::memcmp(digest.data() + at, kBlockMap, 4) != 0) continue;
    const ByteView value = digest.subspan(at + 4, expected);
    std::copy(value.begin(), value.end(), hash.value.begin());
    ZUN_TRACE_INFO(tracer) << "crypt\tAppxBlockMap.xml hash: " << HexTextOf(value);
    return results::kOk;
  }
  return TraceErrorToTracer(tracer, results::kInvalidSignature,
                            "hash of AppxBlockMap.xml is not found");
}

// Runs for the outer signature with timestamp_mode false, and is entered again by
// ParseUnauthenticatedAttributes with the mode true for a token inside it. Both passes write to
// the same `fields`, so the mode selects separate targets for the algorithm and signer data.
// `signed_data` is a cursor over the elements: its steps have to run even when the parse flags
// leave an element unread.
result_t AuthenticodeProcessor::ParseSignedData(ByteView input, ITracer* tracer,
                                                SignedDataFields& fields, bool timestamp_mode) {
  const Asn1Reader top(input);
  if (!top.IsValid())
    return ZUN_CONDITION_FAILED(tracer, "topLevel.IsValid()", "top level ASN.1 object is invalid");
  Asn1Reader signed_data;
  if (result_t r = GetObjectContent(tracer, top, oid::kSignedData, signed_data, nullptr); Failed(r))
    return r;

  Variant version;
  if (result_t r = GetValueChecked(tracer, signed_data, universal_tag::Integer, version,
                                   "SignedData::version");
      Failed(r))
    return r;
  // A version longer than eight octets is just as unknown.
  if (version.tag() == tags::kByteVector) {
    ZUN_TRACE_NOTICE(tracer) << "crypt\tUnknown version of SignedData structure: "
                             << HexTextOf(*version.Value<tags::kByteVector>())
                             << ". Trying to interpret it as usual.";
  } else if (const std::int64_t v = *version.Value<tags::kInt64>(); v > 3) {
    ZUN_TRACE_NOTICE(tracer) << "crypt\tUnknown version of SignedData structure: " << v
                             << ". Trying to interpret it as usual.";
  }

  Asn1Reader digest_algorithms;
  if (result_t r = NextChildrenChecked(tracer, signed_data, "signedData.Next()",
                                       "no SignedData::digestAlgorithms field", 0,
                                       digest_algorithms, "SignedData::DigestAlgorithmIdentifiers");
      Failed(r))
    return r;
  // Just the first identifier of the set is read, and an unknown algorithm there stops the parse.
  string_t algorithm;
  if (result_t r = GetOidString(tracer, digest_algorithms, algorithm,
                                "SignedData::DigestAlgorithmIdentifiers[0]");
      Failed(r))
    return r;
  // A token's algorithm gets its own field, as digestAlgorithmSignedData belongs to the signature
  // around it.
  if (timestamp_mode) {
    if (result_t r = ParseDigestHashAlgorithmString(algorithm.view(),
                                                    fields.counterSignatureDigestAlgorithmSignedData);
        Failed(r))
      return ZUN_STEP_FAILED(
          tracer,
          "ParseDigestHashAlgorithmString(algStr, result.counterSignatureDigestAlgorithmSignedData)",
          r, "SignedData::DigestAlgorithmIdentifiers[0] unknown value");
  } else if (result_t r = ParseDigestHashAlgorithmString(algorithm.view(),
                                                         fields.digestAlgorithmSignedData);
             Failed(r)) {
    return ZUN_STEP_FAILED(tracer,
                           "ParseDigestHashAlgorithmString(algStr, result.digestAlgorithmSignedData)",
                           r, "SignedData::DigestAlgorithmIdentifiers[0] unknown value");
  }

  if (result_t r = signed_data.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "signedData.Next()", r, "no SignedData::contentInfo field");
  // A token's content is read whatever the flags say. For a signature without kIndirectDataContent
  // the cursor just passes over it.
  if (timestamp_mode) {
    if (result_t r = ParseTimeStampToken(fields, tracer, signed_data); Failed(r)) return r;
  } else if (fields.parseFlags & parse_flags::kIndirectDataContent) {
    if (result_t r = ParseSpcIndirectDataContent(tracer, signed_data, fields); Failed(r)) return r;
  }

  // Whatever follows the content info is taken as the certificates.
  if (result_t r = signed_data.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "signedData.Next()", r, "no SignedData::certificates field");
  if (fields.parseFlags & parse_flags::kCertificates) {
    if (result_t r = ParseCertificates(tracer, signed_data, fields); Failed(r)) return r;
  }

  if (result_t r = signed_data.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "signedData.Next()", r, "no SignedData::signerInfos field");
  // The crls element, tagged [1], is optional. It is stepped over so that signerInfos is reached
  // in both layouts.
  if (signed_data.IsType(tag_class::ContextSpecific, 1)) {
    if (result_t r = signed_data.Next(); Failed(r))
      return ZUN_STEP_FAILED(tracer, "signedData.Next()", r,
                             "no SignedData::signerInfos field(skip crls)");
  }
  if (timestamp_mode || (fields.parseFlags & parse_flags::kSignerInfo))
    return ParseSignerInfos(tracer, signed_data, fields, timestamp_mode);
  return results::kOk;
}

}  // namespace zun::filesystem_services::authenticode
