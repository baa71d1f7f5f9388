/*
 * Checks certificates against CRLs read from a local directory, each with the key of its issuer.
 * The list is read once per call and the contexts are walked in order, so they must run from a
 * certificate towards its root. The first one that is revoked or cannot be checked ends the walk
 * and is reported by index. Missing evidence is thus a failure, not a pass.
 */
#include "platform/trust/cert_revocation.h"

#include <new>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/time/file_time.h"
#include "platform/trust/openssl_objects.h"
#include "platform/trust/trust_settings.h"

namespace zun::platform {
namespace {

using openssl::Crypto;
using namespace trust_detail;

// With thisUpdate 100 and nextUpdate 200 the CRL counts from 100 up to 199. Without a nextUpdate
// it does not run out.
bool Current(X509_CRL* crl, std::uint64_t now) {
  const std::uint64_t thisUpdate = FileTimeOf(Crypto().X509_CRL_get0_lastUpdate(crl));
  if (thisUpdate == 0 || thisUpdate > now) return false;
  const ASN1_TIME* next = Crypto().X509_CRL_get0_nextUpdate(crl);
  return next == nullptr || FileTimeOf(next) > now;
}

// 0 when a usable CRL of `issuer` does not list `subject`, else the reason.
std::uint32_t Check(const CertContext* subject, const CertContext* issuer,
                    const std::vector<CrlPtr>& crls, std::uint64_t now) {
  if (issuer == nullptr) return kCryptENoRevocationCheck;
  X509_NAME* issuerName = Crypto().X509_get_issuer_name(subject->certificate);
  if (Crypto().X509_NAME_cmp(Crypto().X509_get_subject_name(issuer->certificate), issuerName) !=
      0) {
    return kCryptENoRevocationCheck;
  }
  EVP_PKEY* key = Crypto().X509_get0_pubkey(issuer->certificate);
  bool usable = false;
  for (const CrlPtr& crl : crls) {
    if (Crypto().X509_NAME_cmp(Crypto().X509_CRL_get_issuer(crl.get()), issuerName) != 0) continue;
    // A matching issuer name is not enough: a CRL counts only if the issuer's key verifies its
    // signature.
    if (key == nullptr || Crypto().X509_CRL_verify(crl.get(), key) != 1) continue;
    if (!Current(crl.get(), now)) continue;
    // The loop goes on after a CRL that does not list the serial, because another one may.
    usable = true;
    X509_REVOKED* entry = nullptr;
    // Only the answer 1 means revoked; OpenSSL answers 2 for an entry marked removeFromCRL.
    if (Crypto().X509_CRL_get0_by_serial(
            crl.get(), &entry, Crypto().X509_get_serialNumber(subject->certificate)) == 1) {
      return kCryptERevoked;
    }
  }
  Crypto().ERR_clear_error();
  return usable ? 0 : kCryptENoRevocationCheck;
}

bool SelfIssued(const CertContext* context) {
  return Crypto().X509_NAME_cmp(Crypto().X509_get_subject_name(context->certificate),
                                Crypto().X509_get_issuer_name(context->certificate)) == 0;
}

}  // namespace

bool CertVerifyRevocation(std::uint32_t, std::uint32_t type, std::uint32_t count,
                          const CertContext* const* contexts, std::uint32_t,
                          const CertRevocationPara* para, CertRevocationStatus* status) noexcept {
  if (status == nullptr || type != kCertContextRevocationType ||
      (count != 0 && contexts == nullptr)) {
    return FailWith(kErrorInvalidParameter);
  }
  status->dwIndex = 0;
  status->dwError = 0;
  status->dwReason = 0;
  try {
    const std::vector<CrlPtr> crls = ReadCrlFiles(CrlDirectory());
    const std::uint64_t now = para && para->pftTimeToUse ? *para->pftTimeToUse
                                                         : GetSystemTimeAsFileTime();
    for (std::uint32_t i = 0; i < count; ++i) {
      const CertContext* subject = contexts[i];
      if (subject == nullptr) return FailWith(kErrorInvalidParameter);
      // Of three contexts, 0 is checked against 1 and 1 against 2. The last uses pIssuerCert if
      // given, or itself if self-issued; otherwise the issuer stays null and Check answers
      // kCryptENoRevocationCheck.
      const CertContext* issuer = nullptr;
      if (i + 1 < count) {
        issuer = contexts[i + 1];
      } else if (para && para->pIssuerCert) {
        issuer = para->pIssuerCert;
      } else if (SelfIssued(subject)) {
        issuer = subject;
      }
      if (const std::uint32_t error = Check(subject, issuer, crls, now); error != 0) {
        status->dwIndex = i;
        status->dwError = error;
        return FailWith(error);
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    return FailWith(kErrorNotEnoughMemory);
  }
}

}  // namespace zun::platform
