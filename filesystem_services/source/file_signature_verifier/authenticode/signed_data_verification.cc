// VerifySignedData: the signature read, the signer's and the time-stamp
// signer's certificates found among its certificates, the verdict asked of
// VerifyCertificate; and the revocation walk and verdict trace both roads
// share.
#include "filesystem_services/source/file_signature_verifier/authenticode/crypt_functions.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "platform/check/internal_check.h"
#include "platform/trust/cert_revocation.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services::authenticode {
namespace {

constexpr const char* kPrefix = "SignatureProcessor::VerifySignedData: ";

}  // namespace

// Returns kOk when the walk ends without a revoked certificate, kFalse when one was found, and a
// failure when the layer could not be loaded. kFalse does not count as a failure, so a caller has
// to look at it besides asking Failed.
result_t CheckCertificatesRevocation(ITracer* tracer, platform::CertStore* store,
                                     const platform::CertContext* const* certificates,
                                     std::uint32_t count, VerificationData& data) {
  platform::CertRevocationPara para;
  platform::CertStore* stores[1] = {store};
  if (store != nullptr) {
    para.cCertStore = 1;
    para.rgCertStore = stores;
  }
  // Without the layer nothing was checked: that is no revocation verdict.
  if (!LoadCryptFunctions()) {
    return TraceErrorToTracer(tracer, ResultCode(0x80010100), "cannot check certificates revocation");
  }
  std::uint32_t i = 0;
  // dwIndex counts from the position handed over, not from the start of the array, so it is added
  // to i. With count 3 and an uncheckable certificate at index 1, i becomes 2 and the next call
  // gets one certificate. When the last one is uncheckable, i reaches count and the walk ends in
  // kOk.
  while (i < count) {
    platform::CertRevocationStatus status;
    if (platform::CertVerifyRevocation(platform::kX509AsnEncoding | platform::kPkcs7AsnEncoding,
                                       platform::kCertContextRevocationType, count - i,
                                       certificates + i, platform::kCertVerifyRevChainFlag, &para,
                                       &status)) {
      return results::kOk;
    }
    // These three codes skip one certificate and go on with those behind it; another error code
    // ends the walk as revoked.
    if (status.dwError == 0x80092011 || status.dwError == 0x80092012 ||
        status.dwError == 0x80092013) {
      i += status.dwIndex + 1;  // could not be checked, like an offline server
      continue;
    }
    ZUN_TRACE(tracer, 600) << kCryptTag << "certificate was revoked: " << status.dwError;
    // The flags are assigned, not or-ed, so this verdict replaces whatever stood there.
    data.results->flags = result_flags::kSignedRevokedChain;
    return results::kFalse;
  }
  return results::kOk;
}

// The kTrusted bit alone decides the answer: flags of 0x5 or 0xd give kOk, 0x3 or 0x41 give
// kFalse.
result_t TraceResultFlags(ITracer* tracer, VerificationData& data) {
  ZUN_TRACE_INFO(tracer) << kCryptTag << "verification result flags: " << data.results->flags;
  return (data.results->flags & result_flags::kTrusted) ? results::kOk : results::kFalse;
}

result_t SignatureProcessor::VerifySignedData(ByteView signature, VerificationData& data) {
  ITracer* const tracer = this->tracer();
  data.results->flags = 0;
  data.results->signingTime = 0;
  // The fields belong to data, so what the parse stores here is what VerifyCertificate gets to see
  // further down.
  SignedDataFields& fields = data.fields;
  // A trust list is no SpcIndirectDataContent; its octets are the caller's.
  fields.parseFlags = trustList_ != nullptr ? (parse_flags::kCertificates | parse_flags::kSignerInfo)
                                            : parse_flags::kAll;
  if (result_t r = AuthenticodeProcessor::ParseSignedData(signature, tracer, fields, false); Failed(r)) {
    return r;
  }
  // Copied after the parse, so a signature that failed to parse is not kept, but one without
  // certificates still is.
  if (kept_ != nullptr) kept_->signature.assign(signature.begin(), signature.end());
  // The flags are still 0 here, so a signature without certificates answers kFalse, not a failure.
  if (fields.certificates.empty()) return TraceResultFlags(tracer, data);
  ZUN_TRACE_INFO(tracer) << kCryptTag << kPrefix << "issuerDN: " << fields.signerCertificateIssuer
                         << ", serialNumber: " << fields.signerCertificateSerialNumber;
  // An unreadable certificate is held below as two empty texts. Without this guard an empty issuer
  // and serial would match such an entry and pick it as the signer.
  if (fields.signerCertificateIssuer.empty() || fields.signerCertificateSerialNumber.empty()) {
    ZUN_TRACE_ERROR(tracer) << kCryptTag
                            << "signerInfo.issuerDN or signerInfo.certificateSerialNumber is empty";
    data.results->flags = 0xa1;
    return results::kFalse;
  }
  const std::size_t n = fields.certificates.size();
  // Both lists run parallel to fields.certificates: index i means the same certificate in all
  // three, so an unreadable one keeps its place instead of being left out.
  std::vector<wstring_t> issuers;
  std::vector<wstring_t> serials;
  issuers.reserve(n);
  serials.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    issuers.emplace_back();
    serials.emplace_back();
    // One that cannot be read names no signer: it counts as absent.
    if (Failed(AuthenticodeProcessor::ParseCertificate(fields.certificates[i], issuers.back(), tracer,
                                                       serials.back()))) {
      issuers.back().clear();
      serials.back().clear();
    }
  }
  // Gives the index of the first match, or n, one past the last certificate, when nothing matches.
  // Issuer and serial must both agree.
  auto find = [&](const wstring_t& issuer, const wstring_t& serial) {
    for (std::size_t i = 0; i < n; ++i) {
      if (issuers[i].view() == issuer.view() && serials[i].view() == serial.view()) return i;
    }
    return n;
  };
  const std::size_t signerIndex = find(fields.signerCertificateIssuer, fields.signerCertificateSerialNumber);
  if (signerIndex == n) {
    ZUN_TRACE_NOTICE(tracer) << kCryptTag << "Failed to find issuer certificate by issuerDN ("
                             << fields.signerCertificateIssuer << ") and serial number ("
                             << fields.signerCertificateSerialNumber << ") in certificates list";
    data.results->flags = 0xa1;
    return results::kFalse;
  }
  // n stands for "no time-stamp certificate" and goes to VerifyCertificate as it is.
  std::size_t timestampIndex = n;
  bool identificationError = false;
  const wstring_t& tsIssuer = fields.timestampCertificateDistinguishedName;
  const wstring_t& tsSerial = fields.timestampCertificateSerialNumber;
  if (!tsSerial.empty() || !tsIssuer.empty()) {
    ZUN_TRACE_INFO(tracer) << kCryptTag << kPrefix << "Timestamp issuerDN: " << tsIssuer
                           << ", serialNumber: " << tsSerial;
    ZUN_INTERNAL_CHECK(data.results->flags == 0);
    if (!tsSerial.empty() && !tsIssuer.empty()) {
      timestampIndex = find(tsIssuer, tsSerial);
      if (timestampIndex == n) {
        ZUN_TRACE_NOTICE(tracer) << kCryptTag
                                 << "Failed to find issuer timestamp certificate by issuerDN ("
                                 << tsIssuer << ") and serial number (" << tsSerial
                                 << ") in certificates list";
        // A missing time-stamp signer does not end the verification: the error is handed on and
        // the signer is still judged.
        identificationError = true;
      }
    } else {
      ZUN_TRACE_NOTICE(tracer) << kCryptTag << "Timestamp info detected, but SN or issuerDN is absent";
      identificationError = true;
    }
  }
  // Only a failure leaves here directly. An answer of kFalse goes on to TraceResultFlags, which
  // derives the result from the flags.
  if (result_t r = VerifyCertificate(signerIndex, timestampIndex, data, identificationError); Failed(r)) {
    return r;
  }
  return TraceResultFlags(tracer, data);
}

result_t SignatureProcessor::VerifySignedTrustList(ByteView signature, ByteView trustList, VerificationData& data) {
  trustList_ = &trustList;
  // The member points at a parameter that dies with this call. The destructor clears it on each
  // way out, after VerifySignedData has finished, so a later plain VerifySignedData parses with
  // kAll again.
  struct Reset {
    const ByteView*& member;
    ~Reset() { member = nullptr; }
  } reset{trustList_};
  return VerifySignedData(signature, data);
}

}  // namespace zun::filesystem_services::authenticode
