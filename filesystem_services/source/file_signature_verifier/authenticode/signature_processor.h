// The signature processor's judgement of a signature read by the module's
// own PKCS#7 reader: the signer's certificate chain against the machine's
// trust store (platform/trust), the caller's certificate verifier, CRL
// revocation, the Authenticode chain policy, the time-stamp fall-back for an
// expired signer, and both digests. The verdict goes into the results' flags
// (trust_result_flags.h) and signer texts.
//
// A time-stamp counts only when it is sound: its digests (the token's
// messageImprint or the counter-signature's messageDigest over the signer's
// encrypted digest, the token signer's messageDigest over its TSTInfo), its
// signature and its chain under the time-stamp policy, judged at the
// stamped time (every certificate valid then; only the authority's expiry
// since then aside). Otherwise the signer's chain is judged now and no signing time is
// reported. The signer's own signed attributes must hold exactly one
// contentType (SpcIndirectDataContent) and one messageDigest equal to the
// digest of the signed content. A chain that rests on MD5 (MD2, MD4)
// certificate signatures below its root, or on an RSA or DSA key under 1024
// bits, is refused as a bad certificate signature (0x20), whatever the
// caller's verifier says; MD5 signer and content digests as a bad digest.
//
// Failed steps write the verifier's check record (source
// "authenticode/signature_processor") and answer their code; verdicts are 0
// (trusted) or 1 (not trusted, the flags say why).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/verification/verification_data.h"
#include "platform/trust/cert_chain.h"
#include "platform/trust/cert_context.h"
#include "zun/file_signature/certificate_verifier.h"
#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/result.h"
#include "zun/rtl/trace.h"

namespace zun::filesystem_services::authenticode {

// What one VerifyCertificate call holds; its handles are released when it
// ends, time-stamp chain first.
struct InternalData {
  explicit InternalData(VerificationData& data) : data(data) {}
  ~InternalData();
  InternalData(const InternalData&) = delete;
  InternalData& operator=(const InternalData&) = delete;

  VerificationData& data;
  platform::CertStore* store = nullptr;
  std::uint64_t chainTime = 0;
  const std::uint64_t* chainTimePointer = nullptr;
  const platform::CertContext* certContextToCheck = nullptr;
  const platform::CertChainContext* chain = nullptr;
  CertificateStatus contentCustomStatus;
  const platform::CertContext* certContextTimestamp = nullptr;
  const platform::CertChainContext* timestampChain = nullptr;
  CertificateStatus timestampCustomStatus;
  std::uint32_t status = 0x800B0108;  // CERT_E_MALFORMED
  bool decided = false;
  bool expiredByCustomEnd = false;
  // The time-stamp passed its digests, signature and chain.
  bool timestampVerified = false;
};

// What a verification leaves for a caller that holds on to it (the trust
// provider's state): the signature read, the chain code the checks ended
// with and the certificates of the signer's and the time-stamp signer's chains, end
// certificate first, each a reference of the holder's own.
struct KeptChains {
  KeptChains() = default;
  ~KeptChains();
  KeptChains(const KeptChains&) = delete;
  KeptChains& operator=(const KeptChains&) = delete;

  std::vector<std::uint8_t> signature;  // a copy of the PKCS#7 read last
  bool judged = false;  // false: no chain was judged (no usable signer)
  std::uint32_t status = 0;
  std::vector<const platform::CertContext*> signerChain;
  std::vector<const platform::CertContext*> timestampChain;
};

class SignatureProcessor {
 public:
  // Throws RuntimeError "GetTracer error: can't get interface" without a
  // tracer.
  explicit SignatureProcessor(IServiceLocator* locator);

  // Reads `signature` (a PKCS#7 SignedData) into data.fields and judges it:
  // 0 trusted, 1 not trusted, or the failure of a step.
  result_t VerifySignedData(ByteView signature, VerificationData& data);

  // As VerifySignedData for a signed catalog: `trustList` (within
  // `signature`) holds the octets the signer's messageDigest covers, and the
  // signed attributes must name a certificate trust list
  // (1.3.6.1.4.1.311.10.1) as the content.
  result_t VerifySignedTrustList(ByteView signature, ByteView trustList, VerificationData& data);

  // The verdict on certificate `signerIndex` of data.fields (`timestampIndex`
  // names the time-stamp signer's, the number of certificates for none).
  result_t VerifyCertificate(std::size_t signerIndex, std::size_t timestampIndex,
                             VerificationData& data, bool identificationError);

  // A file without a trusted embedded signature, looked up in the catalog
  // database by its catalog hash (the parameters' hash when supplied, at most
  // 128 bytes, else the file's own) and judged as a member of the first
  // catalog that lists it. 0 trusted (flags 0x105, the results' hash and
  // catalog file set), 1 not trusted (the flags say why) or not listed
  // (flags 0), or a failure: 0x80000046 for a longer hint, the open's
  // failure, 0x80000045 when the catalog cannot be read. Built in
  // authenticode/catalog_lookup (zun_catalog_lookup).
  result_t VerifySignatureViaCatalog(const wstring_t& fileName, VerificationData& data);
  // One digest looked up in the catalog database; the catalog's member is
  // judged by that digest. `file` (may be null) is the member's open file
  // and `fileName` (may be empty) its name, both handed to the trust
  // provider as they are. Answers as above.
  result_t FindHashInCatalogs(FileHandle* file, const std::uint8_t* hash, std::uint32_t size,
                              const wstring_t& fileName, VerificationData& data);

  // The next verifications also fill `kept` (null: none).
  void KeepChains(KeptChains* kept) noexcept { kept_ = kept; }

  ITracer* tracer() const noexcept { return tracer_.get(); }
  IServiceLocator* locator() const noexcept { return locator_.get(); }

  // ---- The steps, each as its own unit ----
  // 1 when the signer's certificate cannot be read (the others are then
  // taken as absent).
  result_t BuildCertificateStore(std::size_t signerIndex, std::size_t timestampIndex,
                                 InternalData& internal);
  result_t BuildCertificateChain(InternalData& internal, const platform::CertContext* context,
                                 const platform::CertChainContext*& chain);
  result_t DoSystemRevocationCheck(chain_type kind, InternalData& internal);
  result_t CheckChainRevocation(const platform::CertChainContext* chain,
                                platform::CertStore* store, VerificationData& data);
  result_t DoSignatureChainPolicyCheck(InternalData& internal);
  result_t DoTimestampChainPolicyCheck(InternalData& internal);
  result_t VerifyMessageDigest(InternalData& internal);
  result_t VerifyCounterSignatureMessageDigest(InternalData& internal);
  // The time-stamp's digests, signature and chain, before its time is used.
  bool VerifyTimestamp(InternalData& internal);

  result_t CustomCertificateVerification(const platform::CertContext* context,
                                         VerificationData& data, chain_type kind,
                                         std::uint32_t certType, CertificateStatus& status);
  result_t CustomCertificateChainVerification(const platform::CertChainContext* chain,
                                              chain_type kind, CertificateStatus& status,
                                              VerificationData& data);
  result_t DoCustomChainVerification(chain_type kind, InternalData& internal);
  // The custom verifier's decision on one chain, then, without one, its
  // revocation and policy checks.
  result_t JudgeChain(chain_type kind, InternalData& internal);

 private:
  InterfacePtr<IServiceLocator> locator_;
  InterfacePtr<ITracer> tracer_;
  KeptChains* kept_ = nullptr;
  // Set while VerifySignedTrustList runs: the signed content is a trust list.
  const ByteView* trustList_ = nullptr;
};

// ---- Revocation and the verdict trace ----
// Checks the certificates in order; a certificate without a usable CRL is
// skipped. 0, or 1 with the flags 0x43 when one is revoked.
result_t CheckCertificatesRevocation(ITracer* tracer, platform::CertStore* store,
                                     const platform::CertContext* const* certificates,
                                     std::uint32_t count, VerificationData& data);
// Traces the flags; 0 when they say trusted (0x4), else 1.
result_t TraceResultFlags(ITracer* tracer, VerificationData& data);

// ---- The custom verifier's answers ----
// One answer combined into a chain's decision.
std::int32_t CombineCustomDecision(std::int32_t decision, std::int32_t answer) noexcept;
// The decision as result flags (0 leaves them).
result_t ApplyCustomDecision(ITracer* tracer, const CertificateStatus& status,
                             VerificationData& data);

// ---- The signer certificate's data ----
result_t GetCertificateNameString(const platform::CertContext* context, std::uint32_t type,
                                  std::uint32_t flags, const void* typePara, wstring_t& out);
// Display name, common name, organization (organizational unit when it has
// none) and the serial number text of `context` into `results`.
result_t GetCertificateNames(VerificationResults& results, const platform::CertContext* context);
result_t GetAdditionalSignatureInfo(ITracer* tracer, AdditionalSignatureInfo& info,
                                    const platform::CertContext* context);
result_t GetSignatureValidityTime(const platform::CertContext* context, ITracer* tracer,
                                  std::uint64_t customEnd, std::uint64_t& validFrom,
                                  std::uint64_t& validTo);
void TraceCertContext(ITracer* tracer, const platform::CertContext* context, const char* label);

}  // namespace zun::filesystem_services::authenticode
