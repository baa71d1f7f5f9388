/*
 * Has the system trust provider judge a file's embedded signature, then refines a positive answer
 * from the provider's state. VerifyEmbeddedSignature keeps that state open in a holder while the
 * later steps read signers and certificates out of it. The caller's verifier runs first, then the
 * signature details are collected, then the decision is applied to the flags. Revocation is
 * checked only if the verifier had no opinion. A negative provider answer skips all these steps
 * and goes straight to the flags.
 */
#include "filesystem_services/source/file_signature_verifier/authenticode/embedded_signature/embedded_signature.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/authenticode/crypt_functions.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/trust_result_flags.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "platform/check/internal_check.h"
#include "platform/time/file_time.h"
#include "platform/trust/crypt_decode.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/win32_result.h"

namespace zun::filesystem_services::authenticode {
namespace {

using trust_provider::CryptProviderData;
using trust_provider::CryptProviderSgnr;
using trust_provider::TrustState;

constexpr result_t kPlatformFailure = ResultCode(0x80010100);
constexpr result_t kCannotAccess = ResultCode(0x80000045);
// Stands in as the trust result when the layer cannot be loaded. It is nonzero, so the file is not
// taken as trusted.
constexpr std::int32_t kInvalidState = 5023;
constexpr std::uint32_t kAsnEncoding = platform::kX509AsnEncoding | platform::kPkcs7AsnEncoding;
constexpr char kCounterSignatureOid[] = "1.2.840.113549.1.9.6";

// Closes the entry's state on every way out; a failing close does not change
// the entry's result.
class StateHolder {
 public:
  explicit StateHolder(IServiceLocator* locator) : locator_(locator) {}
  ~StateHolder() {
    // The null test is needed because CloseTrustState treats a null state as an internal-check
    // failure, and the state is null when the provider was not called.
    if (state != nullptr) ZUN_INTERNAL_CHECK(!Failed(CloseTrustState(locator_, state)));
  }
  StateHolder(const StateHolder&) = delete;
  StateHolder& operator=(const StateHolder&) = delete;

  TrustState* state = nullptr;

 private:
  IServiceLocator* locator_;
};

// The provider data's first signer, or the failure traced.
result_t FirstSigner(SignatureProcessor& processor, TrustState* state, CryptProviderSgnr*& signer) {
  // An unusable layer and a state without provider data end in the same failure.
  CryptProviderData* provider = LoadCryptFunctions() ? trust_provider::WTHelperProvDataFromStateData(state) : nullptr;
  if (provider == nullptr) {
    return TraceError(processor.locator(), kPlatformFailure, "cannot get provider data from signature state data");
  }
  // Index 0 with the counter-signer argument false picks the first primary signer. It is reached
  // through the provider data of the state, so use it only while the state is open.
  signer = trust_provider::WTHelperGetProvSignerFromChain(provider, 0, false, 0);
  if (signer == nullptr) {
    return TraceError(processor.locator(), kPlatformFailure, "cannot get signer from provider data");
  }
  return results::kOk;
}

// Returns the first attribute whose identifier matches exactly, or null. The result points into
// the given attributes and must not outlive them.
const platform::CryptAttribute* FindAttribute(const platform::CryptAttributes& attributes, const char* oid) {
  for (std::uint32_t i = 0; i < attributes.cAttr; ++i) {
    const platform::CryptAttribute& attribute = attributes.rgAttr[i];
    if (attribute.pszObjId != nullptr && std::strcmp(attribute.pszObjId, oid) == 0) return &attribute;
  }
  return nullptr;
}

// One chain's certificates through the caller's verifier, combined into
// `status`; the end date of the first certificate when `takeEndDate`.
result_t VerifyChainByCustom(SignatureProcessor& processor, const CryptProviderSgnr& signer, chain_type kind,
                             bool takeEndDate, CertificateStatus& status, VerificationData& data) {
  ITracer* const tracer = processor.tracer();
  // A signer without certificates gives success and leaves the status as the caller seeded it.
  result_t last = results::kOk;
  const std::uint32_t n = signer.csCertChain;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Same numbering as in CustomCertificateChainVerification: 0 for the first, even if it is
    // alone, 2 for the last, 1 between.
    const std::uint32_t certType = i == 0 ? 0 : (i + 1 == n ? 2 : 1);
    CertificateStatus answer;
    last = processor.CustomCertificateVerification(signer.pasCertChain[i].pCert, data, kind, certType, answer);
    if (Failed(last)) {
      ZUN_TRACE(tracer, 600) << kCryptTag << "Failed custom verification of " << i << " certificate in chain";
      return last;
    }
    ZUN_TRACE(tracer, 700) << kCryptTag << "Custom verification of " << i << " certificate say: " << answer.result;
    status.result = CombineCustomDecision(status.result, answer.result);
    // For the counter-signer's chain takeEndDate is false, so that its date does not overwrite the
    // end date of the main certificate.
    if (i == 0 && takeEndDate) status.certificateEndDate = answer.certificateEndDate;
  }
  return last;
}

}  // namespace

// Closing goes through the same WinVerifyTrust entry and action as the verification, with the
// close action and the state handle set. An unusable layer also takes the failure path at the end.
result_t CloseTrustState(IServiceLocator* locator, TrustState* state) noexcept {
  if (!ZUN_INTERNAL_CHECK(state != nullptr)) return results::kInvalidArgument;
  trust_provider::WinTrustData close;
  close.dwUnionChoice = 0;
  close.dwUIChoice = 0;
  close.dwStateAction = trust_provider::kStateActionClose;
  close.hWVTStateData = state;
  if (LoadCryptFunctions() &&
      trust_provider::WinVerifyTrust(locator, trust_provider::kActionGenericVerifyV2, &close) == 0) {
    return results::kOk;
  }
  return FailureFromLastError();
}

// Follows the signer's unauthenticated attributes to the counter-signature, decodes that as a
// signer info of its own, and reads the signing time from its authenticated attributes.
result_t GetCounterSignerInfo(ITracer* tracer, const CryptProviderSgnr* signer, std::uint64_t& signingTime) {
  if (signer == nullptr || signer->psSigner == nullptr) {
    return TraceErrorToTracer(tracer, kPlatformFailure, "no signer info present");
  }
  const platform::CryptAttribute* counter = FindAttribute(signer->psSigner->UnauthAttrs, kCounterSignatureOid);
  if (counter == nullptr || counter->cValue == 0) {
    return TraceErrorToTracer(tracer, kPlatformFailure, "no RSA sign present");
  }
  const platform::CryptBlob& value = counter->rgValue[0];
  std::uint32_t size = 0;
  // With no output buffer this call only reports the size needed; the second call below decodes.
  if (!platform::CryptDecodeObject(kAsnEncoding, platform::kPkcs7SignerInfo, value.pbData, value.cbData, 0, nullptr,
                                   &size)) {
    return TraceErrorToTracer(tracer, kPlatformFailure, "cannot decode signer info size");
  }
  if (size == 0) return TraceErrorToTracer(tracer, kPlatformFailure, "signer info size is 0");
  // Allocated as 64-bit words so that the decoded structure, which holds pointers, is aligned. The
  // size is rounded up: 20 bytes take 3 words. The buffer must stay alive while info and time are
  // read.
  std::unique_ptr<std::uint64_t[]> buffer(new (std::nothrow) std::uint64_t[(size + 7) / 8]);
  if (!buffer || !platform::CryptDecodeObject(kAsnEncoding, platform::kPkcs7SignerInfo, value.pbData, value.cbData,
                                              0, buffer.get(), &size)) {
    return TraceErrorToTracer(tracer, kPlatformFailure, "cannot decode signer info");
  }
  const auto* info = reinterpret_cast<const platform::CmsgSignerInfo*>(buffer.get());
  const platform::CryptAttribute* time = FindAttribute(info->AuthAttrs, platform::kSzOidRsaSigningTime);
  // A counter-signature without the attribute is a success that leaves signingTime alone, so
  // callers preset it to 0 and take 0 as unknown.
  if (time == nullptr || time->cValue == 0) return results::kOk;
  std::uint64_t decoded = 0;
  std::uint32_t decodedSize = sizeof decoded;
  // The structure type parameter takes either a small number or the address of an identifier
  // string, hence the cast.
  if (!platform::CryptDecodeObject(kAsnEncoding, reinterpret_cast<std::uintptr_t>(platform::kSzOidRsaSigningTime),
                                   time->rgValue[0].pbData, time->rgValue[0].cbData, 0, &decoded, &decodedSize)) {
    return TraceErrorToTracer(tracer, kPlatformFailure, "cannot decode sign time");
  }
  // Written only after the last decode has succeeded, so a failure cannot leave a partial time
  // behind.
  signingTime = decoded;
  return results::kOk;
}

// Runs the caller's verifier over the first signer's chain and then over its first
// counter-signer's chain, both combined into one status. A distrusted certificate in the
// time-stamp chain therefore makes the whole signature distrusted.
result_t CustomProviderChainVerification(SignatureProcessor& processor, TrustState* state, chain_type kind,
                                         CertificateStatus& status, VerificationData& data) {
  ITracer* const tracer = processor.tracer();
  status.result = CertificateStatus::kNoOpinion;
  if (data.params2 == nullptr || data.params2->certificateVerifier == nullptr) return results::kOk;
  CryptProviderSgnr* signer = nullptr;
  if (result_t r = FirstSigner(processor, state, signer); Failed(r)) return r;
  status.result = CertificateStatus::kNoObjection;
  result_t last = VerifyChainByCustom(processor, *signer, kind, true, status, data);
  if (Failed(last)) return last;
  const std::uint64_t end = status.certificateEndDate.dt;
  // Worked out before the counter-signer's answers are merged into the status; it records whether
  // the main certificate alone is past the verifier's end date.
  const bool expiredByCustom = status.result == CertificateStatus::kNoObjection && end != 0 &&
                               end < platform::GetSystemTimeAsFileTime();
  // Without a counter-signer nothing can prove an earlier signing time, so a passed end date stays
  // in the status and ApplyCustomDecision reports the expiry.
  if (signer->csCounterSigners == 0) return last;
  const CryptProviderSgnr& counter = signer->pasCounterSigners[0];
  last = VerifyChainByCustom(processor, counter, chain_type::Timestamp, false, status, data);
  if (Failed(last)) return last;
  if (expiredByCustom && counter.csCertChain > 0 && status.result == CertificateStatus::kNoObjection) {
    // Without a signing-time attribute the signing time stays 0: no proof
    // that the signature was made while the certificate was valid.
    std::uint64_t signingTime = 0;
    if (Failed(GetCounterSignerInfo(tracer, signer, signingTime))) {
      return TraceError(processor.locator(), ResultCode(0x8000004b), "no signing time");
    }
    ZUN_TRACE(tracer, 700) << kCryptTag << "Main certificate is expired according custom check, signing time: "
                           << signingTime << ", certificate end time: " << end;
    // Raising the end date to the largest value keeps ApplyCustomDecision from seeing an expiry.
    // With an end of 200 and the present at 300, a signing time of 150 raises it, while 250 or 0
    // leaves 200 and the signature counts as expired.
    if (signingTime != 0 && signingTime <= end) status.certificateEndDate.dt = 0xFFFFFFFFFFFFFFFFull;
  }
  return last;
}

// Fills the results from the signer's first certificate. Missing provider data or an empty chain
// is a failure; trouble with names, validity or additional information is only traced, so the
// remaining fields are still filled in.
result_t GetBasicSignatureInfo(SignatureProcessor& processor, TrustState* state, VerificationData& data,
                               const CertificateStatus* status) {
  ITracer* const tracer = processor.tracer();
  VerificationResults& results = *data.results;
  // Cleared before any return, so no signing time from earlier use survives a failure.
  results.signingTime = 0;
  if (state == nullptr) return TraceErrorToTracer(tracer, ResultCode(0x80000046), "no signature info");
  CryptProviderSgnr* signer = nullptr;
  if (result_t r = FirstSigner(processor, state, signer); Failed(r)) return r;
  // Its failure leaves the signing time 0.
  (void)GetCounterSignerInfo(tracer, signer, results.signingTime);
  if (signer->csCertChain == 0) {
    return TraceError(processor.locator(), kPlatformFailure, "no certificate context present");
  }
  const platform::CertContext* certificate = signer->pasCertChain[0].pCert;
  if (result_t r = GetCertificateNames(results, certificate); Failed(r)) {
    TraceError(processor.locator(), r, "failed to get basic signature info");
  }
  if (data.results2 == nullptr) return results::kOk;
  // The verifier's end date counts only when it gave an opinion. A null status, passed when the
  // verifier failed, gives 0 as well.
  const std::uint64_t customEnd =
      status != nullptr && status->result != CertificateStatus::kNoOpinion ? status->certificateEndDate.dt : 0;
  if (Failed(GetSignatureValidityTime(certificate, tracer, customEnd, data.results2->validFrom,
                                      data.results2->validTo))) {
    ZUN_TRACE(tracer, 500) << kCryptTag << "Warning: cannot get signature validity time";
  }
  if (result_t r = GetAdditionalSignatureInfo(tracer, data.results2->additionalSignatureInfo, certificate);
      Failed(r)) {
    TraceError(processor.locator(), r, "failed to get additional signature info");
  }
  return results::kOk;
}

// Gathers the certificates of the first signer's chain and hands them to the shared revocation
// check. The counter-signer's chain is not included.
result_t DoProviderRevocationCheck(SignatureProcessor& processor, TrustState* state, VerificationData& data) {
  if (data.params->verificationFlags & verification_flags::kNoRevocationCheck) return results::kOk;
  CryptProviderSgnr* signer = nullptr;
  if (result_t r = FirstSigner(processor, state, signer); Failed(r)) return r;
  std::vector<const platform::CertContext*> contexts;
  // The pointers are borrowed from the provider state, which must stay open until the check
  // returns; nothing is freed here.
  for (std::uint32_t i = 0; i < signer->csCertChain; ++i) contexts.push_back(signer->pasCertChain[i].pCert);
  return CheckCertificatesRevocation(processor.tracer(), nullptr, contexts.data(),
                                     static_cast<std::uint32_t>(contexts.size()), data);
}

result_t VerifyEmbeddedSignature(SignatureProcessor& processor, const wstring_t& fileName, VerificationData& data) {
  ITracer* const tracer = processor.tracer();
  ZUN_TRACE(tracer, 700) << kCryptTag << "embedded signature verification for \"" << fileName << "\"";
  trust_provider::WinTrustFileInfo file;
  file.pcwszFilePath = fileName.c_str();
  trust_provider::WinTrustData trust;
  trust.dwUIChoice = trust_provider::kUiNone;
  trust.fdwRevocationChecks = 0;
  trust.dwUnionChoice = trust_provider::kChoiceFile;
  trust.pFile = &file;
  trust.dwStateAction = trust_provider::kStateActionVerify;
  // The provider is told to skip revocation and to use cached data only. Revocation is left to
  // DoProviderRevocationCheck, which runs when the caller's verifier has no opinion.
  trust.dwProvFlags = trust_provider::kRevocationCheckNone | trust_provider::kCacheOnlyUrlRetrieval;
  StateHolder holder(processor.locator());
  std::int32_t trustResult = kInvalidState;
  if (LoadCryptFunctions()) {
    trustResult = trust_provider::WinVerifyTrust(processor.locator(), trust_provider::kActionGenericVerifyV2, &trust);
    // Taken over whatever the trust result is, so that the state is closed on the early returns
    // and for untrusted files too.
    holder.state = trust.hWVTStateData;
  }
  ZUN_TRACE(tracer, 700) << kCryptTag << "system embedded signature verification result: " << trustResult;
  // Must come before the flags are written, since this answer leaves them as they were.
  if (static_cast<std::uint32_t>(trustResult) == trust_codes::kFileError) {
    return TraceErrorToTracer(tracer, kCannotAccess, "cannot access verified file");
  }
  // A base value from the provider's answer alone. The steps below overwrite it if the verifier
  // decides, and it stands if the provider did not trust the file.
  data.results->flags = TrustResultToResultFlags(static_cast<std::uint32_t>(trustResult), 0, false);
  if (trustResult == 0) {
    CertificateStatus status;
    status.result = CertificateStatus::kNoOpinion;
    const result_t custom = CustomProviderChainVerification(processor, holder.state, chain_type::Content, status, data);
    // Called before the verifier's failure is returned, so the caller gets the signer's details
    // even then. The status is withheld in that case because it may be only partly combined.
    if (Failed(GetBasicSignatureInfo(processor, holder.state, data, Failed(custom) ? nullptr : &status))) {
      ZUN_TRACE(tracer, 500) << kCryptTag << "Warning: cannot retrieve signature info";
    }
    if (Failed(custom)) {
      data.results->flags = 9;
      return custom;
    }
    ApplyCustomDecision(tracer, status, data);
    // Any opinion of the verifier settles the matter without a revocation check.
    if (status.result == CertificateStatus::kNoOpinion) {
      const result_t r = DoProviderRevocationCheck(processor, holder.state, data);
      // Both a failed check and a revoked certificate return here, with the flags as the check
      // left them.
      if (Failed(r) || r == results::kFalse) return r;
    }
  }
  return TraceResultFlags(tracer, data);
}

}  // namespace zun::filesystem_services::authenticode
