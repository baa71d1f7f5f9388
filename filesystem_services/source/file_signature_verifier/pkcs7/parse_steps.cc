/*
 * Provides the small checked moves from which the ASN.1 walks are put together: test a type, go
 * into an element, go on to the next, read a value. The larger steps call the smaller ones, and
 * the first failure is traced and its result code handed straight up to the caller. No state is
 * kept between calls; the position lives in the caller's Asn1Reader. Steps that take it as const
 * leave it in place, while NextChildrenChecked and ReadAlgorithm move it, and it stays moved when
 * a later part of the step fails. ReadOid stands apart: it answers a bool and traces nothing.
 */
#include "filesystem_services/source/file_signature_verifier/pkcs7/parse_steps.h"

#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "zun/rtl/check_trace.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/serialization/variant.h"

namespace zun::filesystem_services::authenticode {
namespace {

using namespace asn1;

}  // namespace

// Hands `result` back so that a caller can trace and return in one statement. `expression` is text
// supplied by the call site, so editing a call does not update it. `message` and `name` are
// written with nothing between them, so one of them has to bring the space, as in "cannot get " or
// " unknown value".
result_t TraceStepFailure(ITracer* tracer, int line, const char* expression, result_t result,
                          std::string_view message, std::string_view name) noexcept {
  ZUN_TRACE_ERROR(tracer) << CheckFailureText::Of(kProcessorSourceFile, line, expression,
                                                  kSucceededCondition, result)
                          << ", " << kCryptTag << "Error: " << message << name;
  return result;
}

// A tested condition has no result code of its own, so each such failure answers kUnexpected.
result_t TraceConditionFailure(ITracer* tracer, int line, const char* expression,
                               std::string_view message) noexcept {
  TraceCryptCheckFailure(tracer, kProcessorSourceFile, line, expression, false, message);
  return results::kUnexpected;
}

// Class and number must both match: a context-specific [2] shares its number with INTEGER but is
// refused. This line names the type that was found and, unlike the two functions above, carries no
// source line or expression.
result_t CheckUniversalType(ITracer* tracer, const Asn1Reader& reader, std::uint32_t tag,
                            std::string_view name) noexcept {
  if (reader.IsType(tag_class::Universal, tag)) return results::kOk;
  ZUN_TRACE_ERROR(tracer) << "crypt\tError: incorrect type of " << name << " - "
                          << reader.tag_class() << "." << reader.tag_number();
  return results::kInvalidType;
}

result_t GetChildrenChecked(ITracer* tracer, const Asn1Reader& val, std::uint32_t tag,
                            Asn1Reader& children, std::string_view name) noexcept {
  // 0 can stand for "any type" because universal tag 0 is reserved for end-of-contents and is
  // never a type a caller would ask for.
  if (tag != 0) {
    if (result_t r = CheckUniversalType(tracer, val, tag, name); Failed(r)) return r;
  }
  if (result_t r = val.GetChildren(children); Failed(r))
    return ZUN_STEP_FAILED(tracer, "val.GetChildren(children)", r, "cannot get ", name);
  return results::kOk;
}

// The reader of the middle level is local and gone on return, so this suits only walks that need
// nothing after the first inner element. ParseCertificate uses it to reach the fields of
// tbsCertificate without looking at what follows tbsCertificate.
result_t GetGrandchildrenChecked(ITracer* tracer, const Asn1Reader& reader, std::uint32_t tag,
                                 std::string_view name, std::uint32_t inner_tag,
                                 std::string_view inner_name, Asn1Reader& children) noexcept {
  Asn1Reader outer;
  if (result_t r = GetChildrenChecked(tracer, reader, tag, outer, name); Failed(r)) return r;
  return GetChildrenChecked(tracer, outer, inner_tag, children, inner_name);
}

result_t NextChildrenChecked(ITracer* tracer, Asn1Reader& reader, const char* next_expression,
                             std::string_view message, std::uint32_t tag, Asn1Reader& children,
                             std::string_view name) noexcept {
  // The caller's own reader moves, so a second call goes on from this element and not from the one
  // before it.
  if (result_t r = reader.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, next_expression, r, message);
  return GetChildrenChecked(tracer, reader, tag, children, name);
}

// `items` is left on the OID, not on what follows it; a caller that wants the content must call
// Next itself, as GetObjectContent does.
result_t OpenOidSequence(ITracer* tracer, const Asn1Reader& element, std::string_view name,
                         const OidSequenceSteps& steps, Asn1Reader& items, string_t& oid) {
  if (result_t r = CheckUniversalType(tracer, element, universal_tag::Sequence, name); Failed(r))
    return r;
  if (result_t r = element.GetChildren(items); Failed(r))
    return ZUN_STEP_FAILED(tracer, steps.get_children, r, "cannot get ", name);
  if (!items.IsType(tag_class::Universal, universal_tag::ObjectIdentifier))
    return ZUN_CONDITION_FAILED(tracer, steps.is_oid, "wrong object structure - no OID");
  Variant value;
  if (result_t r = items.GetValue(value); Failed(r))
    return ZUN_STEP_FAILED(tracer, steps.get_oid, r, "cannot get object OID");
  // The value is dereferenced as a string without a test of its tag; the OBJECT IDENTIFIER check
  // above is what makes that hold. The text is moved out, as the local variant is not used again.
  oid = std::move(*value.Value<variant_tags::kString>());
  return results::kOk;
}

// With tag 0 the kind of value is left open, and the caller must look at value.tag() before using
// it, as GetIssuerDistinguishedName does.
result_t GetValueChecked(ITracer* tracer, const Asn1Reader& val, std::uint32_t tag,
                         Variant& value, std::string_view name) {
  if (tag != 0) {
    if (result_t r = CheckUniversalType(tracer, val, tag, name); Failed(r)) return r;
  }
  if (result_t r = val.GetValue(value); Failed(r))
    return ZUN_STEP_FAILED(tracer, "val.GetValue(valData)", r, "cannot get ", name);
  return results::kOk;
}

wstring_t HexTextOf(ByteView bytes) {
  wstring_t text;
  BytesToHexText(bytes.data(), bytes.size(), text);
  return text;
}

// `text` is written only on success, so a false answer leaves the caller's earlier text in place.
bool ReadOid(const Asn1Reader& reader, string_t& text) {
  if (!reader.IsType(tag_class::Universal, universal_tag::ObjectIdentifier)) return false;
  Variant value;
  if (Failed(reader.GetValue(value))) return false;
  text = std::move(*value.Value<variant_tags::kString>());
  return true;
}

// Goes into the AlgorithmIdentifier and reads its first element. The identifier's own type is not
// checked (tag 0) and its parameters are not looked at, so a caller to whom they matter must check
// them, as ParseDecryptedDigest does by comparing the whole block. For SHA-256 the text is
// "2.16.840.1.101.3.4.2.1".
result_t GetOidString(ITracer* tracer, const Asn1Reader& reader, string_t& text,
                      std::string_view name) {
  Asn1Reader algorithm;
  if (result_t r = GetChildrenChecked(tracer, reader, 0, algorithm, name); Failed(r)) return r;
  if (result_t r = CheckUniversalType(tracer, algorithm, universal_tag::ObjectIdentifier, name);
      Failed(r))
    return r;
  Variant value;
  if (result_t r = algorithm.GetValue(value); Failed(r))
    return ZUN_STEP_FAILED(tracer, "algorithm.GetValue(algorithmOid)", r, "cannot get ", name);
  text = std::move(*value.Value<variant_tags::kString>());
  return results::kOk;
}

// Leaves `reader` on the algorithm field itself, so the next call moves on to the field after it.
result_t ReadAlgorithm(ITracer* tracer, Asn1Reader& reader, const AlgorithmStep& step,
                       std::string_view mode, std::uint32_t* value) {
  if (result_t r = reader.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, step.next, r, step.missing, mode);
  // With a null `value` the field only has to be present: it is stepped over with neither its type
  // nor its OID checked.
  if (!value) return results::kOk;
  string_t algorithm;
  if (result_t r = GetOidString(tracer, reader, algorithm, step.name); Failed(r)) return r;
  if (result_t r = step.parse(algorithm.view(), *value); Failed(r))
    return ZUN_STEP_FAILED(tracer, step.parse_text, r, step.name, " unknown value");
  return results::kOk;
}

// For a ContentInfo holding SignedData, `items` moves from the OID to the [0] element, `wrapper`
// stands on the SignedData SEQUENCE and `children` on the version inside it. `expected_oid`
// doubles as the element's name in the trace lines of the opening step.
result_t GetObjectContent(ITracer* tracer, const Asn1Reader& object, std::string_view expected_oid,
                          Asn1Reader& children, Asn1Reader* content) {
  Asn1Reader items;
  string_t oid;
  if (result_t r = OpenOidSequence(
          tracer, object, expected_oid,
          {"objectInfo.GetChildren(objectItems)",
           "objectItems.IsType(asn1::tag_class::Universal, asn1::universal_tag::ObjectIdentifier)",
           "objectItems.GetValue(oid)"},
          items, oid);
      Failed(r))
    return r;
  const std::string_view found = oid.view();
  // The whole dotted text must be equal; an OID that merely begins with the expected one is
  // refused.
  if (found != expected_oid) {
    ZUN_TRACE_ERROR(tracer) << "crypt\tError: wrong OID - expected " << expected_oid
                            << " != " << found;
    return results::kInvalidType;
  }
  if (result_t r = items.Next(); Failed(r))
    return ZUN_STEP_FAILED(tracer, "objectItems.Next()", r,
                           "wrong object structure - no object content");
  // A ContentInfo wraps its content in [0], while an attribute holds its values in a SET. The
  // number of a context-specific tag is not checked, and a bare primitive such as a universal
  // OCTET STRING is refused.
  const bool content_tag = items.tag_class() == tag_class::ContextSpecific ||
                           items.IsType(tag_class::Universal, universal_tag::Sequence) ||
                           items.IsType(tag_class::Universal, universal_tag::Set);
  if (!content_tag) {
    ZUN_TRACE_ERROR(tracer) << "crypt\tError: wrong object content tag class - "
                            << items.tag_class();
    return results::kInvalidType;
  }
  Asn1Reader wrapper;
  if (result_t r = items.GetChildren(wrapper); Failed(r))
    return ZUN_STEP_FAILED(tracer, "objectItems.GetChildren(objectContentWrapper)", r,
                           "cannot get object content wrapper");
  // Set before the last step, so `content` is already written when going into the wrapped element
  // fails.
  if (content) *content = wrapper;
  // Tag 0, because the type of the wrapped element depends on the OID; the caller checks what it
  // finds there.
  return GetChildrenChecked(tracer, wrapper, 0, children, "object content");
}

}  // namespace zun::filesystem_services::authenticode
