// The signer information, its counter-signature or time-stamp token, and the
// token's TSTInfo.
#include "filesystem_services/source/file_signature_verifier/pkcs7/algorithm_ids.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/parse_steps.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "zun/serialization/variant.h"

namespace zun::filesystem_services::authenticode {
namespace {

using namespace asn1;
namespace tags = variant_tags;

// An AlgorithmStep pairs the texts ReadAlgorithm needs for its traces with the function that turns
// the OID text into the stored number. The quoted expressions are trace text and need not match
// the variable names used here.
constexpr AlgorithmStep kDigestAlgorithm{
    "issuerInfo.Next()", "no SignerInfo::digestAlgorithm field", "SignerInfo::digestAlgorithm",
    "ParseDigestHashAlgorithmString(hashAlgStr, result.digestAlgorithmSignerInfo)",
    ParseDigestHashAlgorithmString};
constexpr AlgorithmStep kEncryptionAlgorithm{
    "issuerInfo.Next()", "no SignerInfo::digestEncryptionAlgorithm field",
    "SignerInfo::digestEncryptionAlgorithm",
    "ParseDigestEncryptionAlgorithmString(encAlgStr, result.digestEncryptionAlgorithm)",
    ParseDigestEncryptionAlgorithmString};
// A counter-signature has no SignedData around it, so its algorithm comes from its own field. It
// lands in the same place that ParseSignedData fills from the digestAlgorithms of a token.
constexpr AlgorithmStep kCounterSignatureAlgorithm{
    "counterSignatureContent.Next()", "no CounterSignature::digestAlgorithm field",
    "CounterSignature::DigestAlgorithmIdentifier",
    "ParseDigestHashAlgorithmString(algStr, result.counterSignatureDigestAlgorithmSignedData)",
    ParseDigestHashAlgorithmString};

// Trace texts for OpenOidSequence, which opens an attribute and reads its OID. The two sets differ
// just in the reader's name, so a trace shows which attribute list failed.
constexpr OidSequenceSteps kUnauthenticatedAttributeSteps = {
    "attribute.GetChildren(objectItems)",
    "objectItems.IsType(asn1::tag_class::Universal, asn1::universal_tag::ObjectIdentifier)",
    "objectItems.GetValue(oid)"};
constexpr OidSequenceSteps kCounterSignatureAttributeSteps = {
    "attribute.GetChildren(attributeContent)",
    "attributeContent.IsType(asn1::tag_class::Universal, asn1::universal_tag::ObjectIdentifier)",
    "attributeContent.GetValue(oid)"};

// Has to hold before a value is read as a time: the callers dereference Value<kDateTime>()
// directly, which relies on the element being one of the two ASN.1 time types.
bool IsTime(const Asn1Reader& reader) noexcept {
  return reader.IsType(tag_class::Universal, universal_tag::UtcTime) ||
         reader.IsType(tag_class::Universal, universal_tag::GeneralizedTime);
}

// A constructed OCTET STRING holds further tagged elements, so its content octets are not the
// string itself. Requiring the primitive form lets callers take GetContent as the value.
bool IsPrimitiveOctetString(const Asn1Reader& reader) noexcept {
  return reader.IsType(tag_class::Universal, universal_tag::OctetString) && !reader.constructed();
}

// The value of an attribute whose SET `values` stands on, when the set holds
// exactly one; false otherwise.
bool SingleValue(const Asn1Reader& values, Asn1Reader& value) noexcept {
  if (!values.IsType(tag_class::Universal, universal_tag::Set)) return false;
  // A copy looks for a second element while `value` stays on the first: { A } gives true, { A, B }
  // gives false. After false, `value` may already have been moved and is not to be used.
  if (values.GetChildren(value) != results::kOk || !value.IsValid()) return false;
  Asn1Reader after = value;
  return Failed(after.Next());
}

// The contentType and messageDigest attributes among the content octets of
// authenticated attributes. Never fails: the walk stops at the first
// attribute it cannot read.
void ReadSignedAttributes(ByteView attributes, SignedAttributeValues& values) {
  // All outputs are reset first, so an early stop leaves zero counts and empty values instead of
  // those of an earlier parse.
  values.contentTypeCount = values.messageDigestCount = 0;
  values.contentType.clear();
  values.messageDigest = {};
  for (Asn1Reader attribute(attributes); attribute.IsValid();) {
    Asn1Reader items;
    string_t type;
    // An attribute is SEQUENCE { OID, SET }. Once this test passes, `items` stands on the SET that
    // SingleValue expects. A broken attribute ends the walk, and what was found before it is kept.
    if (!attribute.IsType(tag_class::Universal, universal_tag::Sequence) ||
        attribute.GetChildren(items) != results::kOk || !ReadOid(items, type) ||
        items.Next() != results::kOk)
      break;
    const bool content_type = type.view() == oid::kContentType;
    const bool message_digest = type.view() == oid::kMessageDigest;
    if (content_type || message_digest) {
      std::uint32_t& count = content_type ? values.contentTypeCount : values.messageDigestCount;
      Asn1Reader value;
      // The count goes up for each occurrence, even if its value cannot be used, while a value is
      // taken from the first one alone. Two messageDigest attributes give count 2 and the first
      // digest; a single one whose SET holds two values gives count 1 and an empty digest. The
      // count therefore has to be looked at together with the value.
      if (count++ == 0 && SingleValue(items, value)) {
        if (content_type) {
          ReadOid(value, values.contentType);
        } else if (IsPrimitiveOctetString(value)) {
          value.GetContent(values.messageDigest);
        }
      }
    }
    if (attribute.Next() != results::kOk) break;
  }
}

// TSTInfo.messageImprint: SEQUENCE { AlgorithmIdentifier, OCTET STRING }.
// Read as far as it is well formed; never fails.
void ReadMessageImprint(const Asn1Reader& imprint, TimestampTokenFields& token) {
  // Cleared first, so a malformed imprint leaves no type or digest from before.
  token.imprintHashType = hash_types::kNone;
  token.imprintDigest = {};
  Asn1Reader item;
  if (!imprint.IsType(tag_class::Universal, universal_tag::Sequence) ||
      imprint.GetChildren(item) != results::kOk ||
      !item.IsType(tag_class::Universal, universal_tag::Sequence))
    return;
  Asn1Reader algorithm;
  string_t text;
  // The two halves are read independently: the result of the algorithm lookup is not checked, so
  // an unknown OID does not keep the digest from being read. The OID goes through a second reader,
  // which leaves `item` on the AlgorithmIdentifier for the step below.
  if (item.GetChildren(algorithm) == results::kOk && ReadOid(algorithm, text))
    ParseDigestHashAlgorithmString(text.view(), token.imprintHashType);
  if (item.Next() == results::kOk && IsPrimitiveOctetString(item))
    item.GetContent(token.imprintDigest);
}

}  // namespace

// Reads the first SignerInfo; further ones are ignored. `info` is a cursor that passes version,
// issuerAndSerialNumber, digestAlgorithm, the optional [0] attributes, digestEncryptionAlgorithm,
// encryptedDigest and the optional unauthenticated attributes in that order, so a step left out
// would shift all later reads. timestamp_mode sends the results to the timestamp and
// counter-signature fields, which keeps a token from overwriting the data of the signature that
// carries it.
result_t AuthenticodeProcessor::ParseSignerInfos(ITracer* tracer, const Asn1Reader& signer_infos,
                                                 SignedDataFields& fields, bool timestamp_mode) {
  // Messages of the time-stamp signer's fields carry this suffix.
  const std::string_view mode = timestamp_mode ? " (timestamp)" : "";
  Asn1Reader first;
  if (result_t r = GetChildrenChecked(tracer, signer_infos, 0, first, "SignedData::signerInfos");
      Failed(r))
    return r;
  if (result_t r = CheckUniversalType(tracer, first, universal_tag::Sequence,
                                      "SignedData::signerInfos[0]");
      Failed(r))
    return r;
  Asn1Reader info;
  if (result_t r = first.GetChildren(info); Failed(r))
    return ZUN_STEP_FAILED(tracer, "signerInfo.GetChildren(issuerInfo)", r, "cannot get ",
                           "SignedData::signerInfos[0]");

  // The version is not read.
  Asn1Reader issuer;
  if (result_t r = NextChildrenChecked(
          tracer, info, "issuerInfo.Next()", "no SignerInfo::issuerAndSerialNumber field",
          universal_tag::Sequence, issuer, "SignerInfo::issuerAndSerialNumber");
      Failed(r))
    return r;
  // `issuer` opens on the Name, and the serial number follows it. Together they identify the
  // signer's certificate.
  if (result_t r = GetIssuerDistinguishedName(
          tracer, issuer,
          timestamp_mode ? fields.timestampCertificateDistinguishedName
                         : fields.signerCertificateIssuer);
      Failed(r))
    return r;
  if (result_t r = issuer.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "issuerAndSerialNumber.Next()", r,
                           "no IssuerAndSerialNumber::serialNumber field", mode);
  if (result_t r = GetSerialNumber(tracer, issuer,
                                   timestamp_mode ? fields.timestampCertificateSerialNumber
                                                  : fields.signerCertificateSerialNumber);
      Failed(r))
    return r;

  // A token's digest algorithm comes from its digestAlgorithms.
  if (result_t r = ReadAlgorithm(tracer, info, kDigestAlgorithm, mode,
                                 timestamp_mode ? nullptr : &fields.digestAlgorithmSignerInfo);
      Failed(r))
    return r;

  if (result_t r = info.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "issuerInfo.Next()", r,
                           "no SignerInfo::authenticatedAttributes field", mode);
  // Without authenticated attributes the element here is the digest
  // encryption algorithm, which is then not read.
  if (info.IsType(tag_class::ContextSpecific, 0)) {
    ByteView& attributes = timestamp_mode ? fields.counterSignatureAuthenticatedAttributesBinaryData
                                          : fields.authenticatedAttributesBinaryData;
    // These are the octets inside the [0] element, without its tag and length. In PKCS #7 the
    // signature covers the attributes encoded under a SET tag instead, so that header has to be
    // supplied before they are hashed.
    if (result_t r = info.GetContent(attributes); Failed(r))
      return ZUN_STEP_FAILED(
          tracer,
          timestamp_mode ? "issuerInfo.GetContent(result.counterSignatureAuthenticatedAttributesBinaryData)"
                         : "issuerInfo.GetContent(result.authenticatedAttributesBinaryData)",
          r, "no SignerInfo::authenticatedAttributes field", mode);
    ReadSignedAttributes(attributes, timestamp_mode ? fields.timestampSignerAttributes
                                                    : fields.signerAttributes);
    if (result_t r = ReadAlgorithm(tracer, info, kEncryptionAlgorithm, mode,
                                   timestamp_mode ? nullptr : &fields.digestEncryptionAlgorithm);
        Failed(r))
      return r;
  }

  // Both paths meet on encryptedDigest. With attributes, ReadAlgorithm has moved `info` from [0]
  // to the encryption algorithm; without them, `info` was standing there already. One step then
  // leads to the digest in either case, which is why the algorithm may be read just inside the
  // branch above.
  if (result_t r = info.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "issuerInfo.Next()", r, "no SignerInfo::encryptedDigest field",
                           mode);
  if (result_t r = info.GetContent(timestamp_mode ? fields.counterSignatureEncryptedDigestBinaryData
                                                  : fields.encryptedDigestBinaryData);
      Failed(r))
    return ZUN_STEP_FAILED(
        tracer,
        timestamp_mode ? "issuerInfo.GetContent(result.counterSignatureEncryptedDigestBinaryData)"
                       : "issuerInfo.GetContent(result.encryptedDigestBinaryData)",
        r, "no SignerInfo::encryptedDigest field", mode);

  // A token's signer carries no further token: the nesting ends here.
  if (timestamp_mode) return results::kOk;
  // Unauthenticated attributes are optional, so a failing Next here means a signature without a
  // timestamp and is no error.
  if (Succeeded(info.Next())) return ParseUnauthenticatedAttributes(tracer, info, fields);
  return results::kOk;
}

// Looks for the timestamp in either of its forms, a bare counter-signature or a whole token, and
// hands over to the matching parser. The first one found decides the result, and later attributes
// are not opened. Other types are passed over, and with neither form present the result is kOk
// with the timestamp fields untouched.
result_t AuthenticodeProcessor::ParseUnauthenticatedAttributes(ITracer* tracer,
                                                               const Asn1Reader& attributes,
                                                               SignedDataFields& fields) {
  Asn1Reader attribute;
  if (result_t r = GetChildrenChecked(tracer, attributes, 0, attribute,
                                      "SignerInfo::unauthenticatedAttributes");
      Failed(r))
    return r;
  while (attribute.IsValid()) {
    Asn1Reader items;
    string_t oid_text;
    if (result_t r = OpenOidSequence(tracer, attribute, "SignerInfo::unauthenticatedAttributes[]",
                                     kUnauthenticatedAttributeSteps, items, oid_text);
        Failed(r))
      return r;
    const std::string_view type = oid_text.view();

    if (type == oid::kCounterSignature) {
      if (result_t r = items.Next(); Failed(r))
        return ZUN_STEP_FAILED(tracer, "objectItems.Next()", r,
                               "wrong counter signature structure - no content");
      // `items` has moved from the OID to the SET, whose first child is the SignerInfo that forms
      // the counter-signature.
      Asn1Reader counter_signature;
      if (result_t r = items.GetChildren(counter_signature); Failed(r))
        return ZUN_STEP_FAILED(tracer, "objectItems.GetChildren(objectContentWrapper)", r,
                               "cannot get counter signature content wrapper");
      return ParseCounterSignature(tracer, counter_signature, fields);
    }
    if (type == oid::kTimestampToken) {
      if (result_t r = items.Next(); Failed(r))
        return ZUN_STEP_FAILED(tracer, "objectItems.Next()", r,
                               "wrong timestamp token structure - no content");
      // The content of the SET is the token's ContentInfo with its own tag and length, which is
      // what ParseSignedData expects as input.
      ByteView token;
      if (result_t r = items.GetContent(token); Failed(r))
        return ZUN_STEP_FAILED(tracer, "objectItems.GetContent(objectContent)", r,
                               "cannot get timestamp token content");
      // The same `fields` are passed on. The true argument keeps the token's algorithm and signer
      // data apart from those of the outer signature, and also ends the recursion, as
      // ParseSignerInfos then returns before the unauthenticated attributes.
      return ParseSignedData(token, tracer, fields, true);
    }
    if (Failed(attribute.Next())) break;
  }
  return results::kOk;
}

// Reads a SignerInfo that stands alone and fills the timestamp fields a token would, apart from
// timestampToken and timestampSignerAttributes. Unlike ParseSignerInfos it demands authenticated
// attributes, because the signing time and message digest come from them. Fields are written as
// the cursor advances, so after an error some may already be set.
result_t AuthenticodeProcessor::ParseCounterSignature(ITracer* tracer, const Asn1Reader& signer_info,
                                                      SignedDataFields& fields) {
  constexpr std::string_view kName = oid::kCounterSignature;
  Asn1Reader content;
  if (result_t r = GetChildrenChecked(tracer, signer_info, universal_tag::Sequence, content, kName);
      Failed(r))
    return r;
  Asn1Reader issuer;
  if (result_t r = NextChildrenChecked(tracer, content, "counterSignatureContent.Next()",
                                       "no CounterSignature::issuerAndSerialNumber field",
                                       universal_tag::Sequence, issuer,
                                       "CounterSignature::issuerAndSerialNumber");
      Failed(r))
    return r;
  if (result_t r =
          GetIssuerDistinguishedName(tracer, issuer, fields.timestampCertificateDistinguishedName);
      Failed(r))
    return ZUN_STEP_FAILED(tracer,
                           "GetIssuerDistinguishedName(issuerAndSerialNumber, "
                           "result.timestampCertificateDistinguishedName)",
                           r, "failed to read timestamp certificate issuer distinguished name");
  if (result_t r = issuer.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "issuerAndSerialNumber.Next()", r,
                           "no IssuerAndSerialNumber::serialNumber field");
  if (result_t r = GetSerialNumber(tracer, issuer, fields.timestampCertificateSerialNumber);
      Failed(r))
    return r;

  if (result_t r = ReadAlgorithm(tracer, content, kCounterSignatureAlgorithm, {},
                                 &fields.counterSignatureDigestAlgorithmSignedData);
      Failed(r))
    return r;

  // The element here is taken as the authenticated attributes, whatever its tag.
  if (result_t r = content.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "counterSignatureContent.Next()", r,
                           "no CounterSignature::authenticatedAttributes field");
  if (result_t r = content.GetContent(fields.counterSignatureAuthenticatedAttributesBinaryData);
      Failed(r))
    return ZUN_STEP_FAILED(
        tracer,
        "counterSignatureContent.GetContent(result.counterSignatureAuthenticatedAttributesBinaryData)",
        r, "counter signature auth attrs is invalid");
  // Opened while `content` still stands on the attributes. The steps below move `content` on to
  // the encrypted digest, and `attribute` keeps its own place for the loop at the end.
  Asn1Reader attribute;
  if (result_t r = GetChildrenChecked(tracer, content, 0, attribute,
                                      "CounterSignature::authenticatedAttributes");
      Failed(r))
    return r;
  // The encryption algorithm is not read.
  if (result_t r = content.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "counterSignatureContent.Next()", r,
                           "no CounterSignature::encryptedDigestAlgorithm field");
  if (result_t r = content.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "counterSignatureContent.Next()", r,
                           "no CounterSignature::encryptedDigest field");
  if (result_t r = content.GetContent(fields.counterSignatureEncryptedDigestBinaryData); Failed(r))
    return ZUN_STEP_FAILED(
        tracer, "counterSignatureContent.GetContent(result.counterSignatureEncryptedDigestBinaryData)",
        r, "counter signature encrypted digest is invalid");
  // The loop body runs once before its condition is tested, so an empty attribute list has to be
  // caught here.
  if (!attribute.IsValid())
    return TraceErrorToTracer(tracer, results::kUnexpected,
                              "wrong counter signature - no authenticated attributes");

  // Local flags, because the fields may hold values from before and cannot tell whether this list
  // supplied them.
  bool signing_time = false, message_digest = false;
  // The attributes may come in any order, and the walk ends as soon as both are found. For
  // contentType, signingTime, messageDigest it ends in the third pass, and attributes after that
  // are not opened. A signing time repeated before the digest is found replaces the earlier one.
  do {
    Asn1Reader items;
    string_t oid_text;
    if (result_t r =
            OpenOidSequence(tracer, attribute, "CounterSignature::authenticatedAttributes[]",
                            kCounterSignatureAttributeSteps, items, oid_text);
        Failed(r))
      return r;
    const std::string_view type = oid_text.view();

    if (type == oid::kSigningTime) {
      Asn1Reader value;
      if (result_t r =
              NextChildrenChecked(tracer, items, "attributeContent.Next()",
                                  "no Attribute::Content field (signing time)", universal_tag::Set,
                                  value, "Attribute::Content (signing time)");
          Failed(r))
        return r;
      if (!IsTime(value))
        return TraceErrorToTracer(tracer, results::kUnexpected,
                                  "wrong counter signature - timestamp has wrong type");
      Variant time;
      if (result_t r = value.GetValue(time); Failed(r))
        return ZUN_STEP_FAILED(tracer, "timeValue.GetValue(signingTime)", r, "cannot get ",
                               "Attribute::Content (signing time)");
      fields.signingTime = *time.Value<tags::kDateTime>();
      signing_time = true;
    } else if (type == oid::kMessageDigest) {
      Asn1Reader value;
      if (result_t r =
              NextChildrenChecked(tracer, items, "attributeContent.Next()",
                                  "no Attribute::Content field (message digest)",
                                  universal_tag::Set, value, "Attribute::Content (message digest)");
          Failed(r))
        return r;
      if (!value.IsType(tag_class::Universal, universal_tag::OctetString))
        return TraceErrorToTracer(tracer, results::kUnexpected,
                                  "wrong counter signature - message digest has wrong type");
      if (result_t r = value.GetContent(fields.counterSignatureMessageDigest); Failed(r))
        return ZUN_STEP_FAILED(tracer, "digestValue.GetContent(messageDigest)", r, "cannot get ",
                               "Attribute::Content (message digest)");
      message_digest = true;
    }
  } while (!(signing_time && message_digest) && Succeeded(attribute.Next()));

  // Running out of attributes ends the loop without an error, so the two required ones are checked
  // here.
  if (!signing_time)
    return TraceErrorToTracer(tracer, results::kUnexpected,
                              "wrong counter signature - no signing time");
  if (!message_digest)
    return TraceErrorToTracer(tracer, results::kUnexpected,
                              "wrong counter signature - no message digest");
  return results::kOk;
}

// Takes the time from the TSTInfo of a token and stores it in the same signingTime field that
// ParseCounterSignature fills. `tst` steps through version, policy, messageImprint, serialNumber
// and genTime in that fixed order; what follows genTime is not read.
result_t AuthenticodeProcessor::ParseTimeStampToken(SignedDataFields& fields, ITracer* tracer,
                                                    const Asn1Reader& content_info) {
  Asn1Reader tst_first, encapsulated;
  if (result_t r = GetObjectContent(tracer, content_info, oid::kTstInfo, tst_first, &encapsulated);
      Failed(r))
    return r;
  // The octets the token signer's messageDigest covers.
  fields.timestampToken.tstInfo = {};
  // If the wrapper is constructed or is no OCTET STRING, tstInfo stays empty and the parse still
  // goes on with tst_first.
  if (IsPrimitiveOctetString(encapsulated)) encapsulated.GetContent(fields.timestampToken.tstInfo);

  Asn1Reader tst;
  if (result_t r = GetChildrenChecked(tracer, tst_first, universal_tag::Sequence, tst,
                                      "TimeStampToken::TSTInfo");
      Failed(r))
    return r;
  if (result_t r = tst.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "tstInfo.Next()", r, "cannot skip TSTInfo::version");
  if (result_t r = tst.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "tstInfo.Next()", r, "cannot skip TSTInfo::policy");
  // The imprint is read through readers of its own, so `tst` stays put and the next step works
  // whether or not the imprint was well formed.
  ReadMessageImprint(tst, fields.timestampToken);
  if (result_t r = tst.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "tstInfo.Next()", r, "cannot skip TSTInfo::messageImprint");
  if (result_t r = tst.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "tstInfo.Next()", r, "cannot skip TSTInfo::serialNumber");
  if (!IsTime(tst))
    return TraceErrorToTracer(tracer, results::kUnexpected,
                              "wrong timestamp token - generation time has wrong type");
  Variant time;
  if (result_t r = tst.GetValue(time); Failed(r))
    return ZUN_STEP_FAILED(tracer, "tstInfo.GetValue(genTime)", r, "cannot get ",
                           "TSTInfo::genTime");
  fields.signingTime = *time.Value<tags::kDateTime>();
  return results::kOk;
}

}  // namespace zun::filesystem_services::authenticode
