// The embedded signature of a file given by name, judged by the trust
// provider (trust_provider/), then the post-trust steps on the provider's
// state: the caller's certificate verifier over the signer's chain and the
// first counter-signer's, the signer's texts and times into the results, the
// caller's decision, a revocation check of the signer's chain, and the trace
// of the result flags. The state is closed before the entry returns.
//
// Answers 0 trusted, 1 not trusted (the flags say why), 0x80000045 when the
// provider cannot access the file (the flags are left as they were), the
// caller's verifier's failure (flags 9), or a failure of the provider data
// lookups of the revocation check.
#pragma once

#include <cstdint>

#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/trust_provider/trust_provider.h"

namespace zun::filesystem_services::authenticode {

result_t VerifyEmbeddedSignature(SignatureProcessor& processor, const wstring_t& fileName,
                                 VerificationData& data);

// ---- The post-trust steps ----
result_t CustomProviderChainVerification(SignatureProcessor& processor, trust_provider::TrustState* state,
                                         chain_type kind, CertificateStatus& status, VerificationData& data);
// The signing time, the signer's texts and, with extended results, its
// validity and additional information; `status` (may be null) gives the
// caller's end date.
result_t GetBasicSignatureInfo(SignatureProcessor& processor, trust_provider::TrustState* state,
                               VerificationData& data, const CertificateStatus* status);
// 0 not revoked or not checked (flag 0x8), 1 revoked (flags 0x43).
result_t DoProviderRevocationCheck(SignatureProcessor& processor, trust_provider::TrustState* state,
                                   VerificationData& data);
// The signing time of the signer's PKCS#9 counter-signature; `signingTime`
// is left unchanged unless every step succeeds (and without the attribute).
result_t GetCounterSignerInfo(ITracer* tracer, const trust_provider::CryptProviderSgnr* signer,
                              std::uint64_t& signingTime);
// 0, or the failure of the close. A null state is an internal-check failure.
result_t CloseTrustState(IServiceLocator* locator, trust_provider::TrustState* state) noexcept;

}  // namespace zun::filesystem_services::authenticode
