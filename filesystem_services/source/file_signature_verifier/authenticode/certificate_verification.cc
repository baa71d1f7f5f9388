// The verdict on a signature read by the own reader: the certificates in a
// memory store, the signer's chain, the custom verifier, revocation, the
// chain policy, the time-stamp fall-back and both digests.
#include <cstdint>
#include <string>

#include "filesystem_services/source/file_signature_verifier/authenticode/crypt_functions.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/trust_result_flags.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/algorithm_ids.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/parse_steps.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "platform/check/internal_check.h"
#include "platform/openssl/functions.h"
#include "platform/errors/last_error.h"
#include "platform/time/file_time.h"
#include "platform/trust/cert_revocation.h"
#include "zun/rtl/object.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services::authenticode {
namespace {

constexpr char kSourceFile[] = "authenticode/signature_processor";
// Both encodings are given, as the platform's certificate functions customarily expect for
// certificates that come in a PKCS #7 message.
constexpr std::uint32_t kAsnEncoding = platform::kX509AsnEncoding | platform::kPkcs7AsnEncoding;

// Returns from the enclosing function when the expression fails, and needs a local named tracer
// there. Only failures leave: kFalse passes as success, so a caller that cares about it must test
// for it separately. The expression is evaluated once, and its source text goes into the trace.
#define ZUN_PROCESSOR_CHECK(expression, message)                                        \
  do {                                                                                 \
    if (const result_t zun_r_ = (expression); Failed(zun_r_))                          \
      return TraceCryptCheckFailure(tracer, kSourceFile, __LINE__, #expression, zun_r_, \
                                    (message));                                        \
  } while (0)

// Reads the last error while its arguments are built, before tracing can change it. It must
// therefore be called straight after the call that failed.
result_t SystemFailure(IServiceLocator* locator, result_t code, const char* message) {
  return TraceSystemError(locator, code, message, platform::GetLastError());
}

// Lets the destructor notice a failed release without throwing or returning anything.
void Release(result_t r) noexcept { ZUN_INTERNAL_CHECK(!Failed(r)); }

// The signature algorithm of the DER certificate `encoded`; empty when it
// cannot be read (OpenSSL has then refused the certificate already).
string_t SignatureAlgorithmOf(ByteView encoded) {
  string_t text;
  // A certificate is a sequence of the signed part, the signature algorithm and the signature. The
  // reader enters at the first, Next moves it to the second despite the variable's name, and the
  // first child there is the algorithm's object identifier.
  asn1::Asn1Reader certificate(encoded);
  asn1::Asn1Reader tbs, algorithm;
  if (certificate.IsValid() && certificate.GetChildren(tbs) == results::kOk && tbs.Next() == results::kOk &&
      tbs.GetChildren(algorithm) == results::kOk) {
    ReadOid(algorithm, text);
  }
  return text;
}

// Why `chain` rests on an algorithm that is no longer relied on, for the
// trace; empty when it does not. Keys count everywhere; certificate
// signatures below the chain's last certificate (a root's signature on
// itself vouches for nothing).
std::string WeakChainAlgorithm(const platform::CertChainContext* chain) {
  using openssl::CryptoFunctions;
  if (chain == nullptr || chain->chains.empty()) return {};
  // Without these functions the answer is a reason and not an empty text, so the callers refuse
  // the chain instead of accepting keys nobody measured.
  if (!openssl::AllFilled(&CryptoFunctions::X509_get0_pubkey, &CryptoFunctions::EVP_PKEY_get_base_id,
                          &CryptoFunctions::EVP_PKEY_bits)) {
    return "the key sizes cannot be checked";
  }
  const auto& crypto = openssl::Crypto();
  // Only the first simple chain is judged. It runs from the certificate being checked at index 0
  // up to the last one, normally the root.
  const auto& elements = chain->chains.front().elements;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const platform::CertContext* context = elements[i].certificate;
    const std::string at = "certificate " + std::to_string(i) + " of the chain: ";
    if (const EVP_PKEY* key = crypto.X509_get0_pubkey(context->certificate)) {
      const int type = crypto.EVP_PKEY_get_base_id(key);
      const int bits = crypto.EVP_PKEY_bits(key);
      const bool dsa = type == EVP_PKEY_DSA;
      // The limit applies to DSA and RSA keys only. Elliptic-curve keys are far shorter at the
      // same strength, so their bit count cannot be held against the same minimum.
      if ((dsa || type == EVP_PKEY_RSA || type == EVP_PKEY_RSA_PSS) && bits < kMinimumKeyBits) {
        return at + (dsa ? "DSA" : "RSA") + " key of " + std::to_string(bits) + " bits";
      }
    }
    // In a chain of three, the signatures on certificates 0 and 1 are examined and the one on 2 is
    // not. A chain of one has no signature to examine, but its key has been measured above.
    if (i + 1 < elements.size()) {
      const string_t algorithm = SignatureAlgorithmOf({context->encoded.data(), context->encoded.size()});
      if (const std::string_view weak = WeakSignatureAlgorithmName(algorithm.view()); !weak.empty()) {
        return at + "signed " + std::string(weak);
      }
    }
  }
  return {};
}

// Whether every certificate of `chain` was valid at `time`.
bool ValidAt(const platform::CertChainContext* chain, std::uint64_t time) {
  // No chain means no proof of validity, so the answer is false and not true by default.
  if (chain == nullptr || chain->chains.empty()) return false;
  for (const platform::CertChainElement& element : chain->chains.front().elements) {
    const platform::CertContext* c = element.certificate;
    // Both ends belong to the period: with 100 to 200, the times 100 and 200 pass, while 99 and
    // 201 do not. One certificate outside its period is enough to fail the chain.
    if (time < c->notBefore || time > c->notAfter) return false;
  }
  return true;
}

}  // namespace

// Releases from the dependent objects down to what they were built from: each chain before its
// certificate, and the store last. Thanks to this, the verification methods can return early at
// any point.
InternalData::~InternalData() {
  FreeCertificateChain(timestampChain);
  if (certContextTimestamp) Release(FreeCertificateContext(certContextTimestamp));
  FreeCertificateChain(chain);
  if (certContextToCheck) Release(FreeCertificateContext(certContextToCheck));
  if (store) Release(CloseCertificateStore(store));
}

SignatureProcessor::SignatureProcessor(IServiceLocator* locator)
    : locator_(locator), tracer_(GetTracer(locator)) {}

// Creates the contexts and gives the signer's and the time-stamp's to the internal data. The
// signer index must lie within the list, which also rules out an empty list. The time-stamp index
// is not limited: one beyond the list matches nothing and means that there is no time-stamp
// certificate. kFalse reports a signer certificate that cannot be used.
result_t SignatureProcessor::BuildCertificateStore(std::size_t signerIndex,
                                                   std::size_t timestampIndex,
                                                   InternalData& internal) {
  ITracer* const tracer = this->tracer();
  const auto& certificates = internal.data.fields.certificates;
  const std::size_t n = certificates.size();
  if (signerIndex >= n) {
    return TraceErrorToTracer(tracer, results::kInvalidArgument, "index to check is too large");
  }
  ZUN_TRACE_DETAIL(tracer) << kCryptTag << "SignatureProcessor::BuildCertificateStore certificatesCount = "
                           << static_cast<std::uint64_t>(n);
  if (!LoadCryptFunctions()) {
    return TraceErrorToTracer(tracer, ResultCode(0x80010100), "cannot create certificate context");
  }
  // A certificate OpenSSL cannot read counts as absent, never as trusted.
  auto create = [&](std::size_t i) -> const platform::CertContext* {
    const platform::CertContext* context =
        certificates[i].empty() ? nullptr
                                : platform::CertCreateCertificateContext(
                                      kAsnEncoding, certificates[i].data(), certificates[i].size());
    if (context == nullptr) {
      ZUN_TRACE_NOTICE(tracer) << kCryptTag << "cannot create certificate context of certificate "
                               << static_cast<std::uint64_t>(i) << ", taken as absent: "
                               << platform::GetLastError();
    }
    return context;
  };
  // A single certificate can only be the signer's. No store is opened, the chain is built without
  // one, and the time-stamp index has no effect.
  if (n == 1) {
    internal.certContextToCheck = create(0);
  } else {
    internal.store = platform::CertOpenStore(platform::kCertStoreProvMemory, kAsnEncoding, 0,
                                             platform::kCertStoreCreateNewFlag, nullptr);
    if (internal.store == nullptr) {
      return SystemFailure(locator(), results::kUnexpected, "cannot open certificate store");
    }
    for (std::size_t i = 0; i < n; ++i) {
      const platform::CertContext* context = create(i);
      // An unreadable certificate does not stop the rest; only when it is the signer's does the
      // check after the loop turn it into kFalse.
      if (context == nullptr) continue;
      // A list may hold the same certificate twice. The store then answers that it exists already,
      // which is accepted, because the context itself is still needed below.
      if (!platform::CertAddCertificateContextToStore(internal.store, context,
                                                      platform::kCertStoreAddNewer, nullptr) &&
          platform::GetLastError() != platform::kCryptEExists) {
        // Saved first, because freeing the context may replace the last error that the trace is to
        // show.
        const std::uint32_t error = platform::GetLastError();
        platform::CertFreeCertificateContext(context);
        return TraceSystemError(locator(), results::kUnspecified, "cannot add certificate to store",
                                error);
      }
      // The signer is tested first, so if both indexes are equal the certificate serves as the
      // signer's and no time-stamp context is set.
      if (i == signerIndex) {
        if (TraceScope scope(tracer, trace_level::kDetail); scope) {
          TraceFormatter line(scope);
          line << kCryptTag << "certificateToCheck binary data: ";
          HexDump(line, certificates[i]);
        }
        // Ownership passes to the internal data, whose destructor frees the context. A context
        // that is neither the signer's nor the time-stamp's is freed at once, as the store keeps
        // its own hold on the certificate.
        internal.certContextToCheck = context;
      } else if (i == timestampIndex) {
        internal.certContextTimestamp = context;
      } else {
        platform::CertFreeCertificateContext(context);
      }
    }
  }
  if (internal.certContextToCheck == nullptr) {
    // The signer's certificate is unusable: the verdict of a missing signer.
    ZUN_TRACE_NOTICE(tracer) << kCryptTag << "no certificate context to check";
    return results::kFalse;
  }
  return results::kOk;
}

// The chain must be null on entry, or the one it points to would be lost. Both callers pass a
// field of the internal data, which then owns the result. With no chain time set the platform
// judges at the present time; that is how the time-stamp's chain is built, since its time is not
// yet proven.
result_t SignatureProcessor::BuildCertificateChain(InternalData& internal,
                                                   const platform::CertContext* context,
                                                   const platform::CertChainContext*& chain) {
  ZUN_INTERNAL_CHECK(chain == nullptr);
  const platform::CertChainPara para;
  // The time-stamp flag goes together with an explicit chain time and is left out when the chain
  // is built for the present.
  const std::uint32_t flags = 0xA0000004u | (internal.chainTimePointer ? platform::kCertChainTimestampTime : 0);
  if (!LoadCryptFunctions() ||
      !platform::CertGetCertificateChain(nullptr, context, internal.chainTimePointer, internal.store,
                                         &para, flags, nullptr, &chain)) {
    return SystemFailure(locator(), results::kUnexpected, "cannot create certificate chain");
  }
  return results::kOk;
}

// kOk means not revoked or not asked for, kFalse means revoked, and a failure means that it could
// not be found out. A chain without certificates is a failure, because success would claim a check
// that never took place.
result_t SignatureProcessor::CheckChainRevocation(const platform::CertChainContext* chain,
                                                  platform::CertStore* store,
                                                  VerificationData& data) {
  if (data.params->verificationFlags & verification_flags::kNoRevocationCheck) return results::kOk;
  if (chain == nullptr || chain->chains.empty()) {
    return TraceError(locator(), results::kUnspecified, "no certificate trust chains found");
  }
  std::vector<const platform::CertContext*> contexts;
  // These pointers are borrowed from the chain, which must outlive the call; nothing here frees
  // them.
  for (const auto& element : chain->chains.front().elements) contexts.push_back(element.certificate);
  return CheckCertificatesRevocation(tracer(), store, contexts.data(),
                                     static_cast<std::uint32_t>(contexts.size()), data);
}

result_t SignatureProcessor::DoSystemRevocationCheck(chain_type kind, InternalData& internal) {
  const bool timestamp = kind == chain_type::Timestamp;
  const result_t r = CheckChainRevocation(timestamp ? internal.timestampChain : internal.chain,
                                          internal.store, internal.data);
  if (r == results::kFalse) {
    // A revoked signer sets the verdict itself. A revoked time-stamp chain leaves the status as it
    // was, and the decided mark stops the remaining steps.
    if (!timestamp) internal.status = trust_codes::kRevoked;
    internal.decided = true;
    TraceErrorToTracer(tracer(), results::kFalse, "certificate chain was revoked by CRL");
  }
  return r;
}

// Success means only that the policy could be evaluated; its finding is in the status. The decided
// mark stays unset, so that VerifyCertificate can still turn to the time-stamp when the finding is
// expiry.
result_t SignatureProcessor::DoSignatureChainPolicyCheck(InternalData& internal) {
  platform::CertChainPolicyPara para;
  para.dwFlags = 0xF00;
  platform::CertChainPolicyStatus status;
  if (!LoadCryptFunctions() ||
      !platform::CertVerifyCertificateChainPolicy(platform::kCertChainPolicyAuthenticode,
                                                  internal.chain, &para, &status)) {
    return TraceErrorToTracer(tracer(), results::kUnspecified, "Cannot validate chain");
  }
  internal.status = status.dwError;
  return results::kOk;
}

// Unlike the signer's policy check, this one reports a policy that cannot be evaluated as kOk with
// the decided mark set. Callers must look at that mark as well as at the result.
result_t SignatureProcessor::DoTimestampChainPolicyCheck(InternalData& internal) {
  platform::CertChainPolicyPara para;
  para.dwFlags = 0xF00;
  platform::CertChainPolicyStatus status;
  if (!LoadCryptFunctions() ||
      !platform::CertVerifyCertificateChainPolicy(platform::kCertChainPolicyAuthenticodeTs,
                                                  internal.timestampChain, &para, &status)) {
    internal.decided = true;
    TraceErrorToTracer(tracer(), results::kUnspecified, "Cannot validate timestamp chain");
    return results::kOk;
  }
  // The chain is judged at the stamped time: each of its certificates must
  // have been valid then, and the stamp cannot come from the future. Only
  // the authority's expiry since then does not matter.
  const std::uint64_t stamped = internal.data.fields.signingTime;
  std::uint32_t e = status.dwError;
  // With certificates valid from 100 to 200 and a stamp of 150, an expiry found today is cleared
  // to 0. With a stamp of 250 the period fails, and a finding of 0 becomes kExpired.
  if (!ValidAt(internal.timestampChain, stamped) || stamped > platform::GetSystemTimeAsFileTime()) {
    ZUN_TRACE_NOTICE(tracer()) << kCryptTag << "timestamp certificates were not valid at the stamped time "
                               << stamped;
    // A more specific error from the policy is kept; expiry is filled in only where the policy
    // found nothing wrong.
    if (e == 0) e = trust_codes::kExpired;
  } else if (e == trust_codes::kExpired) {
    e = 0;
  }
  internal.status = e;
  ZUN_TRACE_INFO(tracer()) << kCryptTag << "timestamp certificates chain verification result: " << e;
  return results::kOk;
}

// Tells whether the time-stamp's chain and its counter-signature both hold. The time-stamp chain
// built here stays in the internal data, because JudgeChain uses it again in the fall-back.
bool SignatureProcessor::VerifyTimestamp(InternalData& internal) {
  // Judged on copies of the verdict fields: this check decides only whether
  // the time-stamp's time may be used.
  const std::uint32_t status = internal.status;
  const bool decided = internal.decided;
  bool sound = false;
  if (Succeeded(BuildCertificateChain(internal, internal.certContextTimestamp, internal.timestampChain))) {
    // The policy check writes into these two fields, so they start clean here; an older value
    // would otherwise be taken for the time-stamp's own.
    internal.status = 0;
    internal.decided = false;
    const std::string weak = WeakChainAlgorithm(internal.timestampChain);
    if (!weak.empty()) {
      ZUN_TRACE_NOTICE(tracer()) << kCryptTag << "timestamp chain refused, " << weak;
    }
    // The conditions run from left to right, so the counter-signature is reached only once the
    // chain has held. The decided mark is tested because the policy check reports its own
    // breakdown with kOk, and the comparison with kOk refuses a kFalse from the digest check too.
    sound = weak.empty() && Succeeded(DoTimestampChainPolicyCheck(internal)) && !internal.decided &&
            internal.status == 0 && VerifyCounterSignatureMessageDigest(internal) == results::kOk;
  }
  // Put back on success and failure alike: a bad time-stamp costs only its time and must not
  // condemn the signature.
  internal.status = status;
  internal.decided = decided;
  if (!sound) {
    ZUN_TRACE_NOTICE(tracer()) << kCryptTag << "timestamp is not valid, its time is not used";
  }
  return sound;
}

// Asks the custom verifier, then revocation, then the chain policy, and stops at the first that
// settles the matter. The result says only whether the checks could be carried out; the verdict is
// in the status and the decided mark.
result_t SignatureProcessor::JudgeChain(chain_type kind, InternalData& internal) {
  ITracer* const tracer = this->tracer();
  const bool timestamp = kind == chain_type::Timestamp;
  const char* const message = timestamp ? "timestamp certificate chain check failed"
                                        : "signature certificate chain check failed";
  // The line number traced is that of this lambda for every call, so the expression text is what
  // tells the failed steps apart.
  auto check = [&](result_t r, const char* expression) {
    return Failed(r) ? TraceCryptCheckFailure(tracer, kSourceFile, __LINE__, expression, r, message)
                     : r;
  };
  // A verdict reached earlier, such as a weak algorithm or a missing signer, is final, and the
  // custom verifier is not asked at all.
  if (!internal.decided) {
    if (result_t r = check(DoCustomChainVerification(kind, internal),
                           timestamp ? "DoCustomChainVerification(filesystem_services::CertificateInfo::chain_type::Timestamp, internalData)"
                                     : "DoCustomChainVerification(filesystem_services::CertificateInfo::chain_type::Content, internalData)");
        Failed(r)) {
      return r;
    }
  }
  const CertificateStatus& custom = timestamp ? internal.timestampCustomStatus : internal.contentCustomStatus;
  // An opinion of the custom verifier, for or against, takes the place of both the revocation
  // check and the system's policy.
  if (internal.decided || custom.result != CertificateStatus::kNoOpinion) return results::kOk;
  if (result_t r = check(DoSystemRevocationCheck(kind, internal),
                         timestamp ? "DoSystemRevocationCheck(filesystem_services::CertificateInfo::chain_type::Timestamp, internalData)"
                                   : "DoSystemRevocationCheck(filesystem_services::CertificateInfo::chain_type::Content, internalData)");
      Failed(r) || internal.decided) {
    return Failed(r) ? r : results::kOk;
  }
  const result_t r = timestamp ? check(DoTimestampChainPolicyCheck(internal), "DoTimestampChainPolicyCheck(internalData)")
                               : check(DoSignatureChainPolicyCheck(internal), "DoSignatureChainPolicyCheck(internalData)");
  // Anything that is not a failure is folded into kOk, so callers need only test for failure.
  return Failed(r) ? r : results::kOk;
}

// The order matters: the store, the time-stamp, the signer's chain at the time thus found, the
// judgement, the expiry fall-back, the digest and last the results. A failure code means the check
// could not be completed; a bad signature that was judged comes back as kOk with its flags.
result_t SignatureProcessor::VerifyCertificate(std::size_t signerIndex, std::size_t timestampIndex,
                                               VerificationData& data, bool identificationError) {
  ITracer* const tracer = this->tracer();
  ZUN_TRACE_INFO(tracer) << kCryptTag << "SignatureProcessor::VerifyCertificate enter, certificateToCheckIndex = "
                         << static_cast<std::uint64_t>(signerIndex) << ", certificateTimestampIndex = "
                         << static_cast<std::uint64_t>(timestampIndex)
                         << (identificationError ? ", timestamp certificate identification error found previously" : "");
  InternalData internal(data);
  if (result_t r = BuildCertificateStore(signerIndex, timestampIndex, internal); r != results::kOk) {
    // An unusable signer certificate is a finding about the file, so it becomes a flag and the
    // call still succeeds.
    if (r == results::kFalse) data.results->flags = result_flags::kSignedMalformed;
    return Failed(r) ? r : results::kOk;
  }
  ZUN_TRACE_DETAIL(tracer) << kCryptTag << "SignatureProcessor::VerifyCertificate BuildCertificateStore() succeeded";
  TraceCertContext(tracer, internal.certContextToCheck, "internalData.certContextToCheck");
  TraceCertContext(tracer, internal.certContextTimestamp, "internalData.certContextTimestamp");

  // A time-stamp's time counts only once the time-stamp itself holds.
  if (internal.certContextTimestamp != nullptr && !identificationError) {
    internal.timestampVerified = VerifyTimestamp(internal);
  }
  if (internal.timestampVerified) {
    internal.chainTime = data.fields.signingTime;
    // Points into the internal data itself, which lives until this method returns, so the pointer
    // stays valid for the signer's chain.
    internal.chainTimePointer = &internal.chainTime;
  } else {
    // Erases the unproven time, so neither the fall-back below nor the results can use it.
    data.fields.signingTime = 0;
  }

  // Has to follow the decision on the time-stamp, because the chain time is read while the chain
  // is being built.
  ZUN_PROCESSOR_CHECK(BuildCertificateChain(internal, internal.certContextToCheck, internal.chain),
                      "cannot build signature certificate chain");
  if (!internal.decided && identificationError) {
    // The identification error found before this call is final: the decided mark keeps the later
    // checks from replacing this status.
    internal.status = trust_codes::kNoSignerCert;
    internal.decided = true;
  }
  // A chain that rests on a broken algorithm proves nothing, whatever the
  // caller's verifier would say of its certificates.
  if (!internal.decided) {
    if (const std::string weak = WeakChainAlgorithm(internal.chain); !weak.empty()) {
      ZUN_TRACE_NOTICE(tracer) << kCryptTag << "signature certificate chain refused, " << weak;
      internal.status = trust_codes::kCertSignature;
      internal.decided = true;
    }
  }
  if (result_t r = JudgeChain(chain_type::Content, internal); Failed(r)) return r;
  // The time-stamp fall-back for a signer that has expired since.
  if (!internal.decided && internal.status == trust_codes::kExpired &&
      internal.certContextTimestamp != nullptr && internal.timestampVerified) {
    const std::uint64_t validFrom = internal.certContextToCheck->notBefore;
    std::uint64_t validTo = internal.certContextToCheck->notAfter;
    const std::uint64_t customEnd = internal.contentCustomStatus.certificateEndDate.dt;
    // The custom verifier may shorten the period but not extend it: with a certificate end of 500,
    // a custom end of 300 gives 300, and one of 700 leaves 500. A custom end of 0 sets no limit.
    if (internal.contentCustomStatus.result != CertificateStatus::kNoOpinion && customEnd != 0 &&
        customEnd < validTo) {
      validTo = customEnd;
    }
    const std::uint64_t signingTime = data.fields.signingTime;
    // Both ends count as inside. If the signing time falls outside, the status stays kExpired and
    // the time-stamp's chain is not judged for it.
    if (validFrom > signingTime || validTo < signingTime) {
      ZUN_TRACE(tracer, 600) << kCryptTag << "main certificate validity period is outside signing time: "
                             << "validFrom = " << validFrom << ", validTo = " << validTo
                             << ", signingTime = " << signingTime;
    } else {
      // This is how an expired signer can still pass: the policy check on the time-stamp's chain
      // overwrites the kExpired status, with 0 when that chain holds at the stamped time.
      if (result_t r = JudgeChain(chain_type::Timestamp, internal); Failed(r)) return r;
      if (!internal.decided || internal.status == 0) {
        ZUN_PROCESSOR_CHECK(VerifyCounterSignatureMessageDigest(internal),
                            "message digest verification failed (counter signature)");
      }
    }
  }
  ZUN_TRACE_INFO(tracer) << kCryptTag << "certificates chain verification result: "
                         << static_cast<std::int32_t>(internal.status);
  // An unreadable file is an error of the call and not a statement on the signature, so it returns
  // before any flags are written.
  if (internal.status == trust_codes::kFileError) {
    return TraceError(locator(), results::kAccessDenied, "cannot access verified file");
  }
  // Only a final rejection skips the digest. An acceptance that was decided early, with status 0,
  // still has to match the file's content, since a good certificate alone says nothing about the
  // bytes.
  if (!internal.decided || internal.status == 0) {
    ZUN_PROCESSOR_CHECK(VerifyMessageDigest(internal),
                        "message digest verification failed (base signature)");
  }
  VerificationResults& results = *data.results;
  results.flags = TrustResultToResultFlags(
      internal.status, static_cast<std::uint32_t>(internal.contentCustomStatus.result),
      internal.expiredByCustomEnd);
  // Set to 0 before the test, so a result without the signed flag does not show an earlier time.
  results.signingTime = 0;
  if (results.flags & result_flags::kSigned) {
    GetCertificateNames(results, internal.certContextToCheck);
    // Replaces the serial number that GetCertificateNames has just taken from the certificate
    // context with the one the signature's own fields carry, so the two calls must stay in this
    // order.
    results.serialNumber.assign(data.fields.signerCertificateSerialNumber.view());
    // The time is reported only when the signature names a time-stamp certificate. It is still 0
    // if that time-stamp did not hold.
    if (!data.fields.timestampCertificateSerialNumber.empty()) {
      results.signingTime = data.fields.signingTime;
    }
    // The extended results are optional, and a caller that passed none skips this work.
    if (data.results2 != nullptr) {
      GetAdditionalSignatureInfo(tracer, data.results2->additionalSignatureInfo,
                                 internal.certContextToCheck);
      // 0 stands for no custom end, so the date is taken only when the custom verifier gave an
      // opinion. It ends up in the trace; the reported period remains the certificate's.
      const std::uint64_t customEnd =
          internal.contentCustomStatus.result != CertificateStatus::kNoOpinion
              ? internal.contentCustomStatus.certificateEndDate.dt
              : 0;
      GetSignatureValidityTime(internal.certContextToCheck, tracer, customEnd,
                               data.results2->validFrom, data.results2->validTo);
    }
  }
  return results::kOk;
}

}  // namespace zun::filesystem_services::authenticode
