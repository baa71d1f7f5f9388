// Certificates: the issuer distinguished name and serial number texts by
// which a signer names its certificate.
#include <cstring>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/parse_steps.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "zun/rtl/text_conversion.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/serialization/variant.h"

namespace zun::filesystem_services::authenticode {
namespace {

using namespace asn1;
namespace tags = variant_tags;

// 8-bit texts are widened in the current locale; BadCast when they do not
// convert.
wstring_t WideText(const Variant& value) {
  // Any tag other than kWideString is taken as kString, so callers must pass one of these two.
  // GetIssuerDistinguishedName tests the attribute value for that first; the attribute type comes
  // from an OID, whose value is text.
  if (value.tag() == tags::kWideString) return *value.Value<tags::kWideString>();
  return Widen(value.Value<tags::kString>()->view());
}

// The octets of a serial of up to eight content octets, read as a 64-bit
// integer: its least significant octets, less a top octet of 0x00 and, below
// a top octet of 0x00 or 0xFF, the octets equal to it from the seventh down
// to the second (counted from the least significant).
std::uint32_t SerialOctets(std::uint64_t serial, std::uint8_t (&octets)[8]) noexcept {
  // Shifting puts the least significant octet at index 0 whatever the byte order of the machine,
  // and that is the order the hex text needs.
  for (int i = 0; i < 8; ++i) octets[i] = static_cast<std::uint8_t>(serial >> (8 * i));
  const std::uint8_t top = octets[7];
  // The loop below covers indices 6 to 1 only, so a zero top octet is taken off here and at least
  // one octet remains. Serial 0x1234 starts at 7, loses indices 6 to 2 and gives the 2 octets 34
  // 12; serial 0 gives the single octet 00.
  std::uint32_t n = top == 0x00 ? 7 : 8;
  if (top == 0x00 || top == 0xFF) {
    // With a top octet of 0xFF the count started at 8, so one sign octet stays: -2 ends at 2
    // octets, FE FF. The first octet that differs from the top ends the loop, so equal octets
    // below it are kept.
    for (int i = 6; i >= 1 && octets[i] == top; --i) --n;
  }
  return n;
}

}  // namespace

// Collects the type and value pairs first and builds the text after the last one, so a failing
// step leaves `text` as it was. RDNs come out in encoded order with nothing between them, such as
// "[oid.2.5.4.6 = XX][oid.2.5.4.3 = Test CA]". A signer names its certificate by this text, so its
// order and punctuation must be the same wherever it is made.
result_t AuthenticodeProcessor::GetIssuerDistinguishedName(ITracer* tracer, const Asn1Reader& name,
                                                           wstring_t& text) {
  Asn1Reader rdn;
  if (result_t r =
          GetChildrenChecked(tracer, name, universal_tag::Sequence, rdn, "IssuerDN attrs sequence");
      Failed(r))
    return r;
  struct Attribute {
    wstring_t type;
    wstring_t value;
  };
  std::vector<Attribute> attributes;
  // `rdn` already stands on the first RDN, so the body runs before the first Next. A Next that
  // fails is read as the end of the Name, not as an error.
  do {
    // Only the first attribute of a multi-valued RDN is named.
    Asn1Reader id_and_value;
    if (result_t r =
            GetGrandchildrenChecked(tracer, rdn, universal_tag::Set, "IssuerDN attribute",
                                    universal_tag::Sequence, "IssuerDN attribute id", id_and_value);
        Failed(r))
      return r;
    // Tested apart from GetValueChecked below, which would answer kInvalidType for the same
    // element; here a type that is no OID answers kUnexpected.
    if (!id_and_value.IsType(tag_class::Universal, universal_tag::ObjectIdentifier)) {
      return ZUN_CONDITION_FAILED(
          tracer,
          "idAndValue.IsType(asn1::tag_class::Universal, asn1::universal_tag::ObjectIdentifier)",
          "wrong object structure - not OID");
    }
    Variant type;
    if (result_t r = GetValueChecked(tracer, id_and_value, universal_tag::ObjectIdentifier, type,
                                     "IssuerDN attribute id");
        Failed(r))
      return r;
    if (result_t r = id_and_value.Next(); Failed(r))
      return ZUN_STEP_FAILED(tracer, "idAndValue.Next()", r, "IssuerDN attribute value");
    Variant value;
    // Tag 0 skips the type check, as a name's value may have one of several ASN.1 string types.
    // The test of the variant's tag that follows decides instead and turns away values such as
    // integers.
    if (result_t r = GetValueChecked(tracer, id_and_value, 0, value, "IssuerDN attribute value");
        Failed(r))
      return r;
    if (value.tag() != tags::kWideString && value.tag() != tags::kString) {
      return ZUN_CONDITION_FAILED(tracer,
                                  "(attributeValue.get_type() == variant_t::vtString16) || "
                                  "(attributeValue.get_type() == variant_t::vtString8)",
                                  "IssuerDN attribute value is not string");
    }
    attributes.push_back({WideText(type), WideText(value)});
  } while (Succeeded(rdn.Next()));

  text.clear();
  for (const Attribute& a : attributes) {
    text.append(u"[oid.");
    text.append(a.type);
    text.append(u" = ");
    text.append(a.value);
    text.append(u"]");
  }
  ZUN_TRACE_INFO(tracer) << "crypt\tGetIssuerDistinguishedName: result: " << text;
  return results::kOk;
}

result_t AuthenticodeProcessor::GetSerialNumber(ITracer* tracer, const Asn1Reader& serial,
                                                wstring_t& text) {
  if (result_t r = CheckUniversalType(tracer, serial, universal_tag::Integer,
                                      "Certificate::serialNumber");
      Failed(r))
    return r;
  Variant value;
  if (result_t r = serial.GetValue(value); Failed(r))
    return ZUN_STEP_FAILED(tracer, "serialNumberEncoded.GetValue(serialNumberInt)", r,
                           "cannot get Certificate::serialNumber");
  // A short serial arrives as a number, a longer one as its content octets. Both branches write
  // the least significant octet first, but only this one drops sign octets.
  if (value.tag() == tags::kInt64) {
    std::uint8_t octets[8];
    const std::uint32_t count =
        SerialOctets(static_cast<std::uint64_t>(*value.Value<tags::kInt64>()), octets);
    BytesToHexText(octets, count, text);
  } else if (value.tag() == tags::kByteVector) {
    // Longer serials: every content octet, from the last (least significant).
    const ByteVector& octets = *value.Value<tags::kByteVector>();
    BytesToHexTextReversed(octets.data(), octets.size(), text);
  } else {
    return TraceErrorToTracer(tracer, results::kUnexpected, "Unsupported integer type");
  }
  ZUN_TRACE_INFO(tracer) << "crypt\tGetSerialNumber: result: " << text;
  return results::kOk;
}

// Walks tbsCertificate with the single reader `tbs` in its fixed field order: optional version,
// serialNumber, signature, issuer. The helpers take it as const, so the Next calls here alone
// decide which field is read and must keep this order. Fields after the issuer are not looked at.
// A failure inside a helper is traced there and once more here, with the field's name.
result_t AuthenticodeProcessor::ParseCertificate(ByteView certificate, wstring_t& issuer,
                                                 ITracer* tracer, wstring_t& serial_number) {
  const Asn1Reader top(certificate);
  if (!top.IsValid())
    return ZUN_CONDITION_FAILED(tracer, "certificateTop.IsValid()",
                                "certificate top level ASN.1 object is invalid");
  Asn1Reader tbs;
  if (result_t r =
          GetGrandchildrenChecked(tracer, top, universal_tag::Sequence, "Certificate",
                                  universal_tag::Sequence, "Certificate::tbsCertificate", tbs);
      Failed(r))
    return r;
  // Version 1 certificates have no [0] version before the serial number.
  if (!tbs.IsType(tag_class::Universal, universal_tag::Integer)) {
    if (result_t r = tbs.Next(); Failed(r))
      return ZUN_STEP_FAILED(tracer, "tbsCertificate.Next()", r,
                             "no Certificate::serialNumber field");
  }
  // The INTEGER check inside GetSerialNumber also catches a first element that was skipped as a
  // version but has no serial number after it.
  if (result_t r = GetSerialNumber(tracer, tbs, serial_number); Failed(r))
    return ZUN_STEP_FAILED(tracer, "GetSerialNumber(tbsCertificate, serialNumber)", r,
                           "failed to read certificate serial number");
  // Two moves in a row: the first lands on the signature AlgorithmIdentifier, which is passed over
  // unread, the second on the issuer.
  if (result_t r = tbs.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "tbsCertificate.Next()", r, "no Certificate::signature field");
  if (result_t r = tbs.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "tbsCertificate.Next()", r, "no Certificate::issuer field");
  if (result_t r = GetIssuerDistinguishedName(tracer, tbs, issuer); Failed(r))
    return ZUN_STEP_FAILED(tracer, "GetIssuerDistinguishedName(tbsCertificate, issuerInfo)", r,
                           "failed to read certificate issuer distinguished name");
  return results::kOk;
}

}  // namespace zun::filesystem_services::authenticode
