// Revocation by the CRLs of the layer's CRL directory (CertVerifyRevocation).
//
// A CRL counts for a certificate only when it is issued by the certificate's
// issuer (the next context of the array; a self-issued last one is its own),
// verifies with that issuer's key and is current (thisUpdate passed,
// nextUpdate, when given, not yet). Nothing is fetched from the network.
#pragma once

#include <cstdint>

#include "platform/trust/cert_context.h"

namespace zun::platform {

inline constexpr std::uint32_t kCertContextRevocationType = 1;
inline constexpr std::uint32_t kCertVerifyRevChainFlag = 0x1;

inline constexpr std::uint32_t kCryptERevoked = 0x80092010;
inline constexpr std::uint32_t kCryptENoRevocationCheck = 0x80092012;

struct CertRevocationPara {
  std::uint32_t cbSize = sizeof(CertRevocationPara);
  const CertContext* pIssuerCert = nullptr;
  std::uint32_t cCertStore = 0;
  CertStore* const* rgCertStore = nullptr;
  CertStore* hCrlStore = nullptr;
  const std::uint64_t* pftTimeToUse = nullptr;  // file time; null: now
};

struct CertRevocationStatus {
  std::uint32_t cbSize = sizeof(CertRevocationStatus);
  std::uint32_t dwIndex = 0;
  std::uint32_t dwError = 0;
  std::uint32_t dwReason = 0;
};

// Checks contexts[0..count) in order: true when none is revoked and every
// one had a usable CRL. Otherwise false with the first failing index in
// status->dwIndex and the reason in dwError (and as the last error):
// 0x80092010 revoked, 0x80092012 no usable CRL, 87 a bad argument.
bool CertVerifyRevocation(std::uint32_t encoding, std::uint32_t type, std::uint32_t count,
                          const CertContext* const* contexts, std::uint32_t flags,
                          const CertRevocationPara* para, CertRevocationStatus* status) noexcept;

}  // namespace zun::platform
