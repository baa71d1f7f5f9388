// The caller's certificate verifier: one request per certificate of a chain,
// the answers combined into the chain's decision, and the decision turned
// into the chain status and the results' flags.
#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/trust_result_flags.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "platform/time/file_time.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services::authenticode {

// Folds one certificate's answer into the decision so far. Distrust wins over everything and is
// never undone. No opinion replaces trust or no objection and then stays unless a distrust
// follows. Explicit trust counts only while nothing but no objection was seen. For example, the
// answers trusted, no opinion, trusted give no opinion, while no opinion, distrusted give
// distrusted.
std::int32_t CombineCustomDecision(std::int32_t decision, std::int32_t answer) noexcept {
  switch (answer) {
    case CertificateStatus::kNoOpinion:
      return decision == CertificateStatus::kDistrusted ? decision : CertificateStatus::kNoOpinion;
    case CertificateStatus::kDistrusted:
      return CertificateStatus::kDistrusted;
    case CertificateStatus::kExplicitlyTrusted:
      return decision == CertificateStatus::kNoObjection ? CertificateStatus::kExplicitlyTrusted
                                                         : decision;
    // No objection, and any value not listed above, leaves the decision as it was, so an unknown
    // answer cannot enter the combined status.
    default:
      return decision;
  }
}

// Writes the combined decision into the result flags. With no opinion the flags keep what an
// earlier step put there, so callers may run this before they test for that case.
result_t ApplyCustomDecision(ITracer* tracer, const CertificateStatus& status,
                             VerificationData& data) {
  switch (status.result) {
    case CertificateStatus::kNoObjection: {
      const std::uint64_t end = status.certificateEndDate.dt;
      // An end date of 0 means the verifier set no limit. The date compared is the one in the
      // status, which CustomProviderChainVerification may have raised when the signing time proves
      // the signature was made early enough.
      if (end != 0 && end < platform::GetSystemTimeAsFileTime()) {
        ZUN_TRACE(tracer, 600) << kCryptTag << "Main certificate is expired, and has no valid timestamp";
        data.results->flags = 3;
      } else {
        data.results->flags = 5;
      }
      break;
    }
    case CertificateStatus::kDistrusted:
      data.results->flags = result_flags::kSignedDistrusted;
      break;
    case CertificateStatus::kExplicitlyTrusted:
      data.results->flags = result_flags::kSignedCustomTrusted;
      break;
    default:
      break;
  }
  return results::kOk;
}

// Builds one request, sends it to the caller's verifier and merges the answer's time to live into
// the extended results. The verifier is used without a null check, so callers must first make sure
// that params2 and its certificateVerifier are set, as both chain walks do.
result_t SignatureProcessor::CustomCertificateVerification(const platform::CertContext* context,
                                                           VerificationData& data, chain_type kind,
                                                           std::uint32_t certType,
                                                           CertificateStatus& status) {
  ITracer* const tracer = this->tracer();
  ZUN_TRACE_DETAIL(tracer) << kCryptTag << "SignatureProcessor::CustomCertificateVerification enter, chainType = "
                           << static_cast<std::uint32_t>(kind) << ", certType = " << certType;
  TraceCertContext(tracer, context, nullptr);
  IAllocator* const allocator = nullptr;
  wstring_t serial(allocator);
  // Without a context or serial number the string stays empty and the request carries an empty
  // range.
  if (context != nullptr && !context->serialNumber.empty()) {
    BytesToHexText(context->serialNumber.data(), context->serialNumber.size(), serial);
  }
  AdditionalSignatureInfo info(allocator);
  // A failure here does not stop the verification: the request still goes out with whatever info
  // holds, and hasThumbprint and hasPublicKey are passed on with it.
  if (Failed(GetAdditionalSignatureInfo(tracer, info, context))) {
    ZUN_TRACE_NOTICE(tracer) << kCryptTag
                             << "SignatureProcessor::CustomCertificateVerification: cannot retrieve additional signature info";
  }
  // The request's ranges point into serial and info, which are locals of this call. They are valid
  // until it returns, so both must outlive the CheckCertificate call.
  CertificateInfo request;
  request.chainType = kind;
  request.certType = certType;
  request.signingTime = data.results->signingTime;
  request.serialNumberBegin = serial.data();
  request.serialNumberEnd = serial.data() + serial.size();
  request.issuerBegin = info.issuer.data();
  request.issuerEnd = info.issuer.data() + info.issuer.size();
  request.hasThumbprint = info.hasThumbprint;
  request.thumbprintBegin = info.thumbprint.data();
  request.thumbprintEnd = info.thumbprint.data() + info.thumbprint.size();
  request.hasPublicKey = info.hasPublicKey;
  request.publicKeyBegin = info.publicKey.data();
  request.publicKeyEnd = info.publicKey.data() + info.publicKey.size();
  request.subjectBegin = info.subject.data();
  request.subjectEnd = info.subject.data() + info.subject.size();
  // An answer that leaves a member unwritten must not carry what the stack
  // held into the results.
  status = CertificateStatus{};
  const result_t r = data.params2->certificateVerifier->CheckCertificate(request, status);
  if (Failed(r)) return r;
  ZUN_TRACE_DETAIL(tracer) << kCryptTag
                           << "SignatureProcessor::CustomCertificateVerification certificate status: result = "
                           << status.result << ", certificateEndDate.dt = " << status.certificateEndDate.dt
                           << ", ttl (seconds) = " << status.ttl;
  if (data.results2 != nullptr) {
    std::uint32_t& ttl = data.results2->timeToLive;
    // Keeps the smallest nonzero time to live over all requests that share these results, with 0
    // standing for no value yet. Answers of 600, 0 and 300 leave 600, 600 and then 300.
    if (ttl == 0 || (status.ttl != 0 && status.ttl < ttl)) ttl = status.ttl;
  }
  return results::kOk;
}

// Asks the verifier about each certificate of the first chain and combines the answers. No
// verifier means success with no opinion, which leaves the decision to the caller's other checks;
// a missing or empty chain is a failure once a verifier is present.
result_t SignatureProcessor::CustomCertificateChainVerification(
    const platform::CertChainContext* chain, chain_type kind, CertificateStatus& status,
    VerificationData& data) {
  ITracer* const tracer = this->tracer();
  status.result = CertificateStatus::kNoOpinion;
  if (data.params2 == nullptr || data.params2->certificateVerifier == nullptr) return results::kOk;
  if (chain == nullptr || chain->chains.empty()) {
    return TraceErrorToTracer(tracer, results::kUnspecified, "no certificate trust chains found");
  }
  // Must come before the loop, because each request copies its signing time from the results.
  if ((data.fields.parseFlags & parse_flags::kSignerInfo) &&
      !data.fields.timestampCertificateSerialNumber.empty()) {
    data.results->signingTime = data.fields.signingTime;
  }
  // No objection is the neutral start for CombineCustomDecision: starting from no opinion would
  // block both trust and no objection for the whole chain.
  status.result = CertificateStatus::kNoObjection;
  const auto& elements = chain->chains.front().elements;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // 0 marks the first certificate, 2 the last and 1 those between. A chain of three gives 0, 1,
    // 2, a chain of two gives 0, 2, and a single certificate gets 0, not 2.
    const std::uint32_t certType = i == 0 ? 0 : (i + 1 == elements.size() ? 2 : 1);
    CertificateStatus answer;
    // The first failing request ends the walk, so the status may then hold a decision combined
    // from part of the chain; callers must look at the returned failure first.
    if (result_t r = CustomCertificateVerification(elements[i].certificate, data, kind, certType, answer);
        Failed(r)) {
      ZUN_TRACE(tracer, 600) << kCryptTag << "Failed custom verification of "
                             << static_cast<std::uint64_t>(i) << " certificate in chain: " << r;
      return r;
    }
    ZUN_TRACE_INFO(tracer) << kCryptTag << "Custom verification of " << static_cast<std::uint64_t>(i)
                           << " certificate say: " << answer.result;
    status.result = CombineCustomDecision(status.result, answer.result);
    // The end date that limits the chain comes from the first certificate; dates given for the
    // others are not used.
    if (i == 0) {
      status.certificateEndDate = answer.certificateEndDate;
      ZUN_TRACE_DETAIL(tracer) << kCryptTag << "status.certificateEndDate = "
                               << status.certificateEndDate.dt;
    }
  }
  return results::kOk;
}

// Runs the verifier over the content or the time-stamp chain and turns its decision into the chain
// status. Setting internal.decided marks the matter as settled by the caller's verifier; it is
// left untouched when the verifier has no opinion.
result_t SignatureProcessor::DoCustomChainVerification(chain_type kind, InternalData& internal) {
  ITracer* const tracer = this->tracer();
  ZUN_TRACE_DETAIL(tracer) << kCryptTag << "SignatureProcessor::DoCustomChainVerification enter, type = "
                           << static_cast<std::uint32_t>(kind);
  const bool timestamp = kind == chain_type::Timestamp;
  const platform::CertChainContext* chain = timestamp ? internal.timestampChain : internal.chain;
  const platform::CertContext* context =
      timestamp ? internal.certContextTimestamp : internal.certContextToCheck;
  CertificateStatus& status = timestamp ? internal.timestampCustomStatus : internal.contentCustomStatus;
  const result_t r = CustomCertificateChainVerification(chain, kind, status, internal.data);
  if (Failed(r)) {
    internal.data.results->flags = 9;
    internal.decided = true;
    return TraceErrorToTracer(tracer, r, "external verification of certificate chain caused error");
  }
  ZUN_TRACE_DETAIL(tracer) << kCryptTag
                           << "SignatureProcessor::DoCustomChainVerification CustomCertificateChainVerification succeeded";
  ApplyCustomDecision(tracer, status, internal.data);
  if (status.result == CertificateStatus::kNoOpinion) return r;
  internal.decided = true;
  // Among the values CombineCustomDecision can yield, distrust is the one that gets here, as no
  // opinion has already returned.
  if (status.result != CertificateStatus::kNoObjection &&
      status.result != CertificateStatus::kExplicitlyTrusted) {
    internal.status = trust_codes::kExplicitDistrust;
  } else {
    const std::uint64_t validFrom = context->notBefore;
    const std::uint64_t customEnd = status.certificateEndDate.dt;
    // The verifier's date can shorten the validity but not extend it. With notAfter 200, a custom
    // end of 150 gives 150, while 0 or 250 gives 200.
    const bool byCustom = customEnd != 0 && customEnd < context->notAfter;
    const std::uint64_t end = byCustom ? customEnd : context->notAfter;
    const std::uint64_t signingTime =
        internal.certContextTimestamp != nullptr ? internal.data.results->signingTime : 0;
    // A time-stamp chain is judged at the signing time, the content chain at the present time.
    const std::uint64_t t = timestamp ? signingTime : platform::GetSystemTimeAsFileTime();
    if (validFrom < end && validFrom <= t && t < end) {
      internal.status = 0;
    } else {
      internal.status = trust_codes::kExpired;
      internal.expiredByCustomEnd = byCustom;
      // With validity from 100 to 150 and the present at 180, a signing time of 120 clears decided
      // while the status stays kExpired; a signing time of 160, or none, keeps the expiry as the
      // final decision.
      if (validFrom < end && !timestamp && signingTime != 0 && validFrom <= signingTime &&
          signingTime < end) {
        // Valid when the signature was made: the time-stamp decides.
        internal.decided = false;
      }
      ZUN_TRACE_INFO(tracer) << kCryptTag << "certificate chain was explicitly trusted but expired: "
                             << validFrom << " - " << end;
    }
  }
  ZUN_TRACE_INFO(tracer) << kCryptTag << "external decision on certificate chain trust: "
                         << static_cast<std::uint32_t>(status.result);
  return r;
}

}  // namespace zun::filesystem_services::authenticode
