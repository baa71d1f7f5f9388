// The traced steps the signature reader is built of. Each step checks one
// thing about the element a reader stands on; a failing step writes one line
// at level 300 naming what was expected and answers its result code, so the
// walks read as a list of steps and stop at the first that fails.
//
// Failure lines begin with the check-failure text (check_trace.h) of the
// source "authenticode/authenticode_processor" and end with
// ", crypt\tError: " and the step's message.
#pragma once

#include <cstdint>
#include <string_view>

#include "filesystem_services/source/file_signature_verifier/asn1/asn1_reader.h"
#include "zun/rtl/result.h"
#include "zun/rtl/string.h"
#include "zun/rtl/trace.h"

namespace zun {
class Variant;
}

namespace zun::filesystem_services::authenticode {

using asn1::Asn1Reader;
using asn1::ByteView;

inline constexpr char kProcessorSourceFile[] = "authenticode/authenticode_processor";

// The failure line of a step whose result was `result`; the message is
// `message` followed by `name`. Answers `result`.
result_t TraceStepFailure(ITracer* tracer, int line, const char* expression, result_t result,
                          std::string_view message, std::string_view name = {}) noexcept;
// The failure line of a tested condition (condition "bool"); answers
// 0x80000040.
result_t TraceConditionFailure(ITracer* tracer, int line, const char* expression,
                               std::string_view message) noexcept;

#define ZUN_STEP_FAILED(tracer, expression, result, ...) \
  ::zun::filesystem_services::authenticode::TraceStepFailure((tracer), __LINE__, (expression), \
                                                             (result), __VA_ARGS__)
#define ZUN_CONDITION_FAILED(tracer, expression, message) \
  ::zun::filesystem_services::authenticode::TraceConditionFailure((tracer), __LINE__, \
                                                                  (expression), (message))

// 0 when `reader` stands on a universal element of tag number `tag`;
// otherwise "crypt\tError: incorrect type of <name> - <class>.<number>" and
// 0x8000005d.
result_t CheckUniversalType(ITracer* tracer, const Asn1Reader& reader, std::uint32_t tag,
                            std::string_view name) noexcept;

// With a non-zero `tag` CheckUniversalType first; then GetChildren, traced
// as "cannot get <name>".
result_t GetChildrenChecked(ITracer* tracer, const Asn1Reader& val, std::uint32_t tag,
                            Asn1Reader& children, std::string_view name) noexcept;

// GetChildrenChecked twice, for an element only passed through: into the
// element `reader` stands on (`tag`, `name`), then into the first element
// inside it (`inner_tag`, `inner_name`), where `children` stands.
result_t GetGrandchildrenChecked(ITracer* tracer, const Asn1Reader& reader, std::uint32_t tag,
                                 std::string_view name, std::uint32_t inner_tag,
                                 std::string_view inner_name, Asn1Reader& children) noexcept;

// Moves `reader` to its next element, a failure traced as `next_expression`
// with `message`; then GetChildrenChecked of that element.
result_t NextChildrenChecked(ITracer* tracer, Asn1Reader& reader, const char* next_expression,
                             std::string_view message, std::uint32_t tag, Asn1Reader& children,
                             std::string_view name) noexcept;

// The trace expressions of one site that opens SEQUENCE { OID, ... }, in the
// names of its own readers.
struct OidSequenceSteps {
  const char* get_children;  // the SEQUENCE's GetChildren
  const char* is_oid;        // the test that its first element is an OID
  const char* get_oid;       // that element's GetValue
};

// Opens the SEQUENCE { OBJECT IDENTIFIER, ... } that `element` stands on (an
// attribute, a ContentInfo): `items` is left on the OID, whose dotted text
// `oid` receives. Failures, traced with `steps`: CheckUniversalType with
// `name`, "cannot get <name>", "wrong object structure - no OID" (0x80000040),
// "cannot get object OID".
result_t OpenOidSequence(ITracer* tracer, const Asn1Reader& element, std::string_view name,
                         const OidSequenceSteps& steps, Asn1Reader& items, string_t& oid);

// The same around GetValue (which may throw, see Asn1Reader::GetValue).
result_t GetValueChecked(ITracer* tracer, const Asn1Reader& val, std::uint32_t tag,
                         Variant& value, std::string_view name);

// The algorithm OID of the AlgorithmIdentifier `reader` stands on, as dotted
// text.
result_t GetOidString(ITracer* tracer, const Asn1Reader& reader, string_t& text,
                      std::string_view name);

using AlgorithmParse = result_t (*)(std::string_view oid_text, std::uint32_t& value) noexcept;

// One AlgorithmIdentifier field of a SEQUENCE, as its steps are traced.
struct AlgorithmStep {
  const char* next;          // the move to the field
  std::string_view missing;  // the message when there is no field
  std::string_view name;     // the field's name; "<name> unknown value"
  const char* parse_text;    // the parse of its OID
  AlgorithmParse parse;
};

// Moves `reader` to the field (a failure traced with `mode` after the
// message) and, where `value` is given, reads its OID (GetOidString) and
// parses it into *value. Answers the first failing step's result.
result_t ReadAlgorithm(ITracer* tracer, Asn1Reader& reader, const AlgorithmStep& step,
                       std::string_view mode, std::uint32_t* value);

// Reads SEQUENCE { OID, content } whose OID must be `expected_oid` and whose
// content element is context-specific or a universal SEQUENCE or SET.
// `children` stands on the first element inside the wrapped content (for an
// explicit [0]: inside the element it wraps; for a wrapped primitive OCTET
// STRING: the first element encoded in its octets). `content`, when given,
// stands on the wrapped element itself.
result_t GetObjectContent(ITracer* tracer, const Asn1Reader& object, std::string_view expected_oid,
                          Asn1Reader& children, Asn1Reader* content);

// Hex text of `bytes`, for trace lines.
wstring_t HexTextOf(ByteView bytes);

// The OID value of `reader` (an OBJECT IDENTIFIER element) as text; false when
// it is not one. Untraced, for walks that never fail.
bool ReadOid(const Asn1Reader& reader, string_t& text);

}  // namespace zun::filesystem_services::authenticode
