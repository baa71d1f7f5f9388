// ICertificateVerifier: the caller's own trust policy for signer
// certificates, handed in with VerificationParams2.
//
// The verifier asks it about every certificate of the signer's chain, and of
// the time-stamp signer's chain, end certificate first, before its own
// revocation and chain-policy checks. The answers of one chain combine into
// one decision (one distrust makes the chain distrusted; an answer without
// opinion removes any trust unless a distrust was given; an explicit trust
// stands only while every earlier certificate had no objection). A decision
// of 1 (no objection) or 3 (explicitly trusted) for the whole chain replaces
// the system's revocation and policy checks of that chain: the caller's
// verifier then is the trust policy. 2 (distrusted) makes the signature
// untrusted whatever the system says. A failing CheckCertificate ends the
// verification with its code.
//
// CheckCertificate is called on the verifying thread, once per certificate;
// a verifier shared by several verifications must accept concurrent calls.
// The request's views point into the verifier's buffers and are valid only
// during the call.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"

namespace zun {
namespace filesystem_services {

enum class chain_type : std::uint32_t {
  Content = 0,    // the signer's chain
  Timestamp = 1,  // the time-stamp signer's chain
  Catalog = 2,    // the chain of a catalog's signer
};

// The request: one certificate of a chain.
struct CertificateInfo {
  chain_type chainType = chain_type::Content;
  // 0 the chain's first certificate (the signer's own), 2 the last (the root
  // end), 1 any other; a chain of one certificate has only type 0.
  std::uint32_t certType = 0;
  std::uint64_t signingTime = 0;  // file time; 0 when none is known
  // Texts and bytes as pairs (first, one past last).
  const char16_t* serialNumberBegin = nullptr;  // hex pairs, least significant byte first
  const char16_t* serialNumberEnd = nullptr;
  const char16_t* issuerBegin = nullptr;  // "CN=..., O=..., C=..."
  const char16_t* issuerEnd = nullptr;
  std::uint32_t hasThumbprint = 0;
  const std::uint8_t* thumbprintBegin = nullptr;  // SHA-1 of the encoded certificate
  const std::uint8_t* thumbprintEnd = nullptr;
  std::uint32_t hasPublicKey = 0;
  const std::uint8_t* publicKeyBegin = nullptr;  // the subjectPublicKey bits
  const std::uint8_t* publicKeyEnd = nullptr;
  const char16_t* subjectBegin = nullptr;
  const char16_t* subjectEnd = nullptr;
};

struct CertificateEndDate {
  std::uint64_t dt = 0;  // file time; 0: none
};

// The answer (and a chain's combined decision).
struct CertificateStatus {
  static constexpr std::int32_t kNoOpinion = 0;
  static constexpr std::int32_t kNoObjection = 1;
  static constexpr std::int32_t kDistrusted = 2;
  static constexpr std::int32_t kExplicitlyTrusted = 3;

  std::int32_t result = kNoOpinion;
  std::uint32_t ttl = 0;  // seconds the answer may be reused; 0: not said
  // An end of validity the verifier imposes (earlier than NotAfter counts).
  CertificateEndDate certificateEndDate;
};

}  // namespace filesystem_services

struct ICertificateVerifier : IObject {
  static constexpr iid_t kIid = 0x3c1f9a57;

  // Fills `status` (cleared before the call) and answers 0, or a failure
  // code that ends the verification.
  virtual result_t CheckCertificate(const filesystem_services::CertificateInfo& request,
                                    filesystem_services::CertificateStatus& status) = 0;

 protected:
  ~ICertificateVerifier() = default;
};

}  // namespace zun
