// Certificate chains and the Authenticode chain policies
// (CertGetCertificateChain, CertVerifyCertificateChainPolicy).
//
// A chain is built by OpenSSL from the certificate to a root of the trust
// directory (trust_settings.h), taking issuers from the additional store as
// untrusted certificates. It is built as far as it goes whatever fails on the
// way, and every failure is recorded in the trust status bits of its element
// and of the chain. Chains check no revocation (CertVerifyRevocation does)
// and fetch nothing from the network. At most 64 CA certificates stand
// between the certificate and its trusted root (an untrusted root counts as
// one of them); a longer chain is cut there and ends as a partial chain.
// With kCertChainTimestampTime and a time, the end certificate's validity is
// judged at that time and its issuers' now; otherwise every certificate is
// judged now.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/trust/cert_context.h"

namespace zun::platform {

// Trust status bits of an element, a simple chain (the union of its
// elements') and the chain.
inline constexpr std::uint32_t kCertTrustIsNotTimeValid = 0x1;
inline constexpr std::uint32_t kCertTrustIsNotSignatureValid = 0x8;
inline constexpr std::uint32_t kCertTrustIsNotValidForUsage = 0x10;
inline constexpr std::uint32_t kCertTrustIsUntrustedRoot = 0x20;
inline constexpr std::uint32_t kCertTrustInvalidBasicConstraints = 0x400;
inline constexpr std::uint32_t kCertTrustIsPartialChain = 0x10000;
inline constexpr std::uint32_t kCertTrustIsExplicitDistrust = 0x4000000;
inline constexpr std::uint32_t kCertTrustHasNotSupportedCriticalExt = 0x8000000;
// The layer's own: a path length constraint was exceeded; any other failure
// OpenSSL reports.
inline constexpr std::uint32_t kCertTrustPathLengthExceeded = 0x20000000;
inline constexpr std::uint32_t kCertTrustOtherError = 0x40000000;

inline constexpr std::uint32_t kCertChainTimestampTime = 0x200;

struct CertChainPara {
  std::uint32_t cbSize = sizeof(CertChainPara);
};

struct CertChainElement {
  const CertContext* certificate;  // the chain's reference
  std::uint32_t errorStatus;
};

struct CertSimpleChain {
  std::vector<CertChainElement> elements;  // end certificate first
  std::uint32_t errorStatus = 0;
};

struct CertChainContext {
  std::vector<CertSimpleChain> chains;  // exactly one
  std::uint32_t errorStatus = 0;
  // The end certificate's extended key usage: OpenSSL's XKU_* bits, all ones
  // when it has no such extension.
  std::uint32_t endExtendedKeyUsage = 0;
};

// `engine` must be null (the default engine). `time`: a file time, used only
// with kCertChainTimestampTime. Answers false (last error 87) without a
// certificate, 8 when memory runs out; a chain that cannot reach a trusted
// root is still a chain, with its failures in the status bits.
bool CertGetCertificateChain(const void* engine, const CertContext* certificate,
                             const std::uint64_t* time, const CertStore* additionalStore,
                             const CertChainPara* para, std::uint32_t flags, void* reserved,
                             const CertChainContext** chain) noexcept;
void CertFreeCertificateChain(const CertChainContext* chain) noexcept;

// Policies.
inline constexpr std::uintptr_t kCertChainPolicyAuthenticode = 2;
inline constexpr std::uintptr_t kCertChainPolicyAuthenticodeTs = 3;

struct CertChainPolicyPara {
  std::uint32_t cbSize = sizeof(CertChainPolicyPara);
  std::uint32_t dwFlags = 0;
  const void* pvExtraPolicyPara = nullptr;
};

struct CertChainPolicyStatus {
  std::uint32_t cbSize = sizeof(CertChainPolicyStatus);
  std::uint32_t dwError = 0;
  std::int32_t lChainIndex = -1;
  std::int32_t lElementIndex = -1;
  void* pvExtraPolicyStatus = nullptr;
};

// The policy's verdict on `chain` in status->dwError (0 when it holds), and
// the element it concerns. AUTHENTICODE wants code signing
// (1.3.6.1.5.5.7.3.3) of an end certificate with an extended key usage;
// AUTHENTICODE_TS wants time stamping (1.3.6.1.5.5.7.3.8) there. The codes,
// most serious first: 0x800B0111 a certificate of the distrust directory,
// 0x80096004 a bad certificate signature, 0x800B0103 an issuer that is not
// a CA, 0x800B010A a missing issuer, 0x800B0109 no trusted root,
// 0x800B0104 a path length exceeded, 0x800B0105 an unknown critical
// extension, 0x800B010B any other failure, 0x800B0110 the wrong usage,
// 0x800B0101 expired or not yet valid. False (last error 87) for an unknown
// policy or a missing argument.
bool CertVerifyCertificateChainPolicy(std::uintptr_t policy, const CertChainContext* chain,
                                      const CertChainPolicyPara* para,
                                      CertChainPolicyStatus* status) noexcept;

}  // namespace zun::platform
