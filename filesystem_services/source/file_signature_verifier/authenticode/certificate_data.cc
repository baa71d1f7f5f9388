// The signer certificate's names, serial number, thumbprint, public key and
// validity, as the results and the custom verifier's requests carry them.
#include <cstdint>

#include "filesystem_services/source/file_signature_verifier/authenticode/crypt_functions.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "platform/check/internal_check.h"
#include "platform/trust/cert_hash.h"
#include "platform/trust/cert_names.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services::authenticode {
namespace {

// A named object and not a literal, because the name function takes the format through a pointer.
// The reverse flag turns round the order of the name's components.
constexpr std::uint32_t kX500Reversed = platform::kCertX500NameStr |
                                        platform::kCertNameStrReverseFlag;

void AssignBytes(Bytes& out, const std::vector<std::uint8_t>& bytes) {
  out.assign(bytes.begin(), bytes.end());
}

}  // namespace

// Asks twice: once without a buffer for the length, then with a buffer of that length. A length of
// 0 is a failure, while 1 is the terminator alone and gives an empty name with success. After a
// failure of the second call the output holds no usable text, so the callers in this file clear
// it.
result_t GetCertificateNameString(const platform::CertContext* context, std::uint32_t type,
                                  std::uint32_t flags, const void* typePara, wstring_t& out) {
  if (!LoadCryptFunctions()) return ResultCode(0x80010100);
  const std::uint32_t n = platform::CertGetNameStringW(context, type, flags, typePara, nullptr, 0);
  if (n == 0) return ResultCode(0x80010100);
  out.resize(n);
  if (platform::CertGetNameStringW(context, type, flags, typePara, out.data(), n) == 0) {
    return ResultCode(0x80010100);
  }
  // The reported length counts the terminating zero: a name of five characters gives 6, and the
  // string is cut back to 5.
  out.resize(n - 1);
  return results::kOk;
}

// A name that cannot be read is left empty and does not fail the call, so callers must look at the
// fields and not at the result.
result_t GetCertificateNames(VerificationResults& results, const platform::CertContext* context) {
  auto name = [&](std::uint32_t type, const char* attribute, wstring_t& out) {
    if (Failed(GetCertificateNameString(context, type, 0, attribute, out))) out.clear();
  };
  name(platform::kCertNameSimpleDisplayType, nullptr, results.displayName);
  name(platform::kCertNameAttrType, "2.5.4.3", results.commonName);
  name(platform::kCertNameAttrType, "2.5.4.10", results.organization);
  if (results.organization.empty()) name(platform::kCertNameAttrType, "2.5.4.11", results.organization);
  // Cleared first, so that a certificate without a serial number does not keep the one from an
  // earlier signature.
  results.serialNumber.clear();
  if (context != nullptr && !context->serialNumber.empty()) {
    BytesToHexText(context->serialNumber.data(), context->serialNumber.size(), results.serialNumber);
  }
  return results::kOk;
}

// Fills each field on its own: one that cannot be had is emptied, and the others are still tried.
// The result is kOk throughout, so hasThumbprint and hasPublicKey are what tell whether those two
// fields hold anything.
result_t GetAdditionalSignatureInfo(ITracer* tracer, AdditionalSignatureInfo& info,
                                    const platform::CertContext* context) {
  // The issuer flag is the only difference from the subject's call below; without it both fields
  // would hold the subject.
  if (Failed(GetCertificateNameString(context, platform::kCertNameRdnType,
                                      platform::kCertNameIssuerFlag, &kX500Reversed, info.issuer))) {
    info.issuer.clear();
  }
  if (Failed(GetCertificateNameString(context, platform::kCertNameRdnType, 0, &kX500Reversed,
                                      info.subject))) {
    info.subject.clear();
  }
  // Lowered before the attempt and raised only on success, so a reused structure cannot claim an
  // old thumbprint.
  info.hasThumbprint = 0;
  // A SHA-1 digest has 20 bytes. The variable below passes that room in and receives the length
  // actually written, to which the buffer is then cut.
  info.thumbprint.resize(20);
  std::uint32_t size = 20;
  if (context != nullptr && LoadCryptFunctions() &&
      platform::CryptHashCertificate(0, platform::kCalgSha1, 0, context->encoded.data(),
                                     static_cast<std::uint32_t>(context->encoded.size()),
                                     info.thumbprint.data(), &size)) {
    info.hasThumbprint = 1;
    info.thumbprint.resize(size);
  } else {
    info.thumbprint.clear();
  }
  info.hasPublicKey = 0;
  if (context != nullptr && !context->publicKey.empty()) {
    info.hasPublicKey = 1;
    AssignBytes(info.publicKey, context->publicKey);
    ZUN_TRACE_DETAIL(tracer) << kCryptTag << "certificate IssuerDN : " << info.issuer;
    // The scope is tested before any text is built, so the hex dump of the key costs nothing when
    // detail tracing is off.
    if (TraceScope scope{tracer, trace_level::kDetail}; scope) {
      TraceFormatter line(scope);
      line << kCryptTag << "certiticate PublicKey: ";
      HexDump(line, {info.publicKey.data(), info.publicKey.size()});
    }
    // A key is a bit string and may end inside a byte. Such a remainder is only traced; the stored
    // key keeps whole bytes and does not carry the count.
    if (context->publicKeyUnusedBits != 0) {
      ZUN_TRACE_NOTICE(tracer) << kCryptTag << "certificate public key unused bits is not zero: "
                               << context->publicKeyUnusedBits;
    }
  } else {
    info.publicKey.clear();
  }
  return results::kOk;
}

// Reports the certificate's own period. The custom end date is written to the trace and never
// shortens validTo, so a caller that wants the narrower period has to apply it itself.
result_t GetSignatureValidityTime(const platform::CertContext* context, ITracer* tracer,
                                  std::uint64_t customEnd, std::uint64_t& validFrom,
                                  std::uint64_t& validTo) {
  // With no certificate both outputs keep their former values, so the caller should not read them
  // after this result.
  if (!ZUN_INTERNAL_CHECK(context != nullptr)) return results::kInvalidArgument;
  validFrom = context->notBefore;
  validTo = context->notAfter;
  constexpr const char* kPrefix = "SignatureProcessor::GetSignatureValidityTime: ";
  ZUN_TRACE_INFO(tracer) << kCryptTag << kPrefix << "certificate chain begin date = " << validFrom
                         << ", certificate chain end date = " << validTo;
  if (customEnd != 0) {
    ZUN_TRACE_INFO(tracer) << kCryptTag << kPrefix << "certificate chain end date (custom check) = "
                           << customEnd << " (not used in validTo result field)";
  }
  ZUN_TRACE_INFO(tracer) << kCryptTag << kPrefix << "result " << "validFrom = " << validFrom
                         << ", validTo = " << validTo;
  return results::kOk;
}

// Accepts a missing certificate and a missing label, so callers can trace optional contexts, such
// as the time-stamp's, without testing them first.
void TraceCertContext(ITracer* tracer, const platform::CertContext* context, const char* label) {
  const char* shown = label ? label : " ";
  if (context == nullptr) {
    ZUN_TRACE_DETAIL(tracer) << kCryptTag << "Cert Context(" << shown << "): null";
    return;
  }
  ZUN_TRACE_DETAIL(tracer) << kCryptTag << "Cert Context(" << shown << "): " << "addr = "
                           << static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(context))
                           << ", " << "NotBefore = " << context->notBefore << ", "
                           << "NotAfter = " << context->notAfter << ".";
}

}  // namespace zun::filesystem_services::authenticode
