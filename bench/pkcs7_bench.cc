// Reading the PKCS#7 signature of a signed PE with a time-stamp token into
// SignedDataFields, against OpenSSL reading the same bytes with d2i_PKCS7 and
// finding the signer with PKCS7_get0_signers. The signature comes from the
// signing fixture (osslsigncode over a mingw-built PE32+ image).
//
// ParseSignedData keeps the certificates as byte ranges, where d2i_PKCS7
// decodes every one: BM_ParseSignedDataAndCertificates (the row compared)
// also parses each certificate to its issuer and serial number texts. It
// still leaves out what d2i_X509 decodes beyond those (validity, subject,
// public key, extensions), which the verifier reads only for the chain it
// builds.
#include <benchmark/benchmark.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"

namespace {

using namespace zun::filesystem_services;
using namespace zun::filesystem_services::authenticode;

// Empty when the signing tools are missing.
const std::vector<std::uint8_t>& Signature() {
  static const std::vector<std::uint8_t> bytes = [] {
    if (!testing::MissingSigningTools().empty()) return std::vector<std::uint8_t>();
    return testing::GetSigningFixture().Read("pe64-sha256-ts.p7");
  }();
  return bytes;
}

void BM_ParseSignedData(benchmark::State& state) {
  const auto& bytes = Signature();
  if (bytes.empty()) return state.SkipWithError(testing::MissingSigningTools().c_str());
  for (auto _ : state) {
    SignedDataFields fields;
    fields.parseFlags = parse_flags::kAll;
    if (AuthenticodeProcessor::ParseSignedData(bytes, nullptr, fields, false) != 0)
      return state.SkipWithError("ParseSignedData failed");
    benchmark::DoNotOptimize(fields.signingTime);
    benchmark::DoNotOptimize(fields.certificates.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseSignedData);

void BM_ParseSignedDataAndCertificates(benchmark::State& state) {
  const auto& bytes = Signature();
  if (bytes.empty()) return state.SkipWithError(testing::MissingSigningTools().c_str());
  std::size_t certificates = 0;
  for (auto _ : state) {
    SignedDataFields fields;
    fields.parseFlags = parse_flags::kAll;
    if (AuthenticodeProcessor::ParseSignedData(bytes, nullptr, fields, false) != 0)
      return state.SkipWithError("ParseSignedData failed");
    for (const ByteView certificate : fields.certificates) {
      zun::wstring_t issuer, serial;
      if (AuthenticodeProcessor::ParseCertificate(certificate, issuer, nullptr, serial) != 0)
        return state.SkipWithError("ParseCertificate failed");
      benchmark::DoNotOptimize(issuer.data());
      benchmark::DoNotOptimize(serial.data());
    }
    certificates = fields.certificates.size();
  }
  state.counters["certificates"] = static_cast<double>(certificates);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseSignedDataAndCertificates);

void BM_OpensslD2iPkcs7(benchmark::State& state) {
  const auto& bytes = Signature();
  if (bytes.empty()) return state.SkipWithError(testing::MissingSigningTools().c_str());
  for (auto _ : state) {
    const unsigned char* p = bytes.data();
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(bytes.size()));
    if (p7 == nullptr) return state.SkipWithError("d2i_PKCS7 failed");
    STACK_OF(X509)* signers = PKCS7_get0_signers(p7, nullptr, 0);
    if (signers == nullptr || sk_X509_num(signers) != 1) {
      PKCS7_free(p7);
      return state.SkipWithError("PKCS7_get0_signers failed");
    }
    benchmark::DoNotOptimize(sk_X509_value(signers, 0));
    sk_X509_free(signers);
    PKCS7_free(p7);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OpensslD2iPkcs7);

}  // namespace
