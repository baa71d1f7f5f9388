/*
 * Maps one trust status code to a flags word: a switch settles the codes with their own meaning, a
 * range test after it gathers more certificate faults, and 0x20 is left for the rest. The function
 * keeps no state and logs nothing. Each extra argument matters for a single code, customDecision
 * for 0 and customExpiry for 0x800B0101.
 */
#include "filesystem_services/source/file_signature_verifier/authenticode/trust_result_flags.h"

#include "zun/file_signature/verification_records.h"

namespace zun::filesystem_services::authenticode {

std::uint32_t TrustResultToResultFlags(std::uint32_t trustResult, std::uint32_t customDecision,
                                       bool customExpiry) noexcept {
  switch (trustResult) {
    case 0:
      // Only the success code looks at customDecision, so a decision of 3 cannot lift a failing
      // code.
      return customDecision == 3 ? result_flags::kSignedCustomTrusted : 0x05;
    case 0x80096002:  // TRUST_E_NO_SIGNER_CERT
    case 0x80096010:  // TRUST_E_BAD_DIGEST
    case 0x800B0003:  // TRUST_E_SUBJECT_FORM_UNKNOWN
    case 0x800B0005:  // DIGSIG_E_ENCODE
    case 0x800B0006:  // DIGSIG_E_DECODE
    case 0x800B0009:  // PERSIST_E_SIZEDEFINITE
    case 0x800B000A:  // PERSIST_E_SIZEINDEFINITE
      return result_flags::kSignedMalformed;
    case 0x800B0004:  // TRUST_E_SUBJECT_NOT_TRUSTED
      return 0x41;
    case 0x800B0100:  // TRUST_E_NOSIGNATURE
      return 0x00;
    case 0x800B0101:  // CERT_E_EXPIRED
      // With customExpiry the result equals that of a revoked certificate, so the flags alone do
      // not tell the two apart.
      return customExpiry ? 0x03 : 0x11;
    case 0x800B0109:  // CERT_E_UNTRUSTEDROOT
    case 0x800B010A:  // CERT_E_CHAINING
    case 0x800B010D:  // CERT_E_UNTRUSTEDTESTROOT
    case 0x800B010E:  // CERT_E_REVOCATION_FAILURE
    case 0x800B0112:  // CERT_E_UNTRUSTEDCA
      return 0x41;
    case 0x800B010C:  // CERT_E_REVOKED
      return 0x03;
    case 0x800B0111:  // TRUST_E_EXPLICIT_DISTRUST
      return result_flags::kSignedDistrusted;
    default:
      // The range test below still sees the code: 0x800B0105 becomes malformed there.
      break;
  }
  // CERT_E_VALIDITYPERIODNESTING .. CERT_E_MALFORMED, CERT_E_CN_NO_MATCH,
  // CERT_E_WRONG_USAGE, CERT_E_INVALID_POLICY, CERT_E_INVALID_NAME.
  if ((trustResult >= 0x800B0102 && trustResult <= 0x800B0108) || trustResult == 0x800B010F ||
      trustResult == 0x800B0110 || trustResult == 0x800B0113 || trustResult == 0x800B0114) {
    return result_flags::kSignedMalformed;
  }
  return 0x20;
}

}  // namespace zun::filesystem_services::authenticode
