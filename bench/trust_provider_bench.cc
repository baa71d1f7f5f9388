// The embedded signature of a signed 256 MiB PE image verified by name
// through the trust provider (open, hash, judge, compare the digest, keep
// and close the state), and as a stream through the file signature verifier
// (class 0x6fa1ce12: one pass through the PE processor, the digest
// compared, the catalogs not asked), each against `osslsigncode verify` of
// the same file as a child process. The image is the trust fixture's unsigned one with 256 MiB
// of data behind it, signed by osslsigncode with the fixture's signer, made
// once per run in a temporary directory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bench/temp_dir.h"
#include "filesystem_services/source/file_signature_verifier/front_end/file_signature_verifier.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "filesystem_services/source/file_signature_verifier/trust_provider/trust_provider.h"
#include "platform/trust/trust_settings.h"
#include "zun/rtl/file_io.h"
#include "zun/rtl/testing/test_services.h"

namespace {

using namespace zun;
using namespace zun::filesystem_services;
namespace fixture = zun::filesystem_services::testing;

// The signed image's path; empty when the tools are missing.
const std::string& SignedImage() {
  static bench::TempDir dir;
  static const std::string path = [] {
    if (!fixture::MissingSigningTools().empty()) return std::string();
    const auto& pki = fixture::GetTrustFixture();
    std::vector<std::uint8_t> image = pki.Read("pe.exe");
    image.resize(image.size() + (256u << 20), 0x5a);
    const std::string plain = dir.path() + "/big.exe", signed_path = dir.path() + "/big-signed.exe";
    fixture::WriteFileBytes(plain, image);
    const int status = fixture::RunCommand("osslsigncode sign -certs '" + pki.Path("signer-chain.pem") +
                                           "' -key '" + pki.Path("signer.key") + "' -h sha256 -in '" + plain +
                                           "' -out '" + signed_path + "' >/dev/null 2>&1");
    return status == 0 ? signed_path : std::string();
  }();
  return path;
}

void BM_TrustProviderVerify256MiB(benchmark::State& state) {
  const std::string& path = SignedImage();
  if (path.empty()) return state.SkipWithError("the signing tools are missing");
  platform::SetTrustDirectory(fixture::GetTrustFixture().Path("trust"));
  zun::testing::TestLocator locator;
  const std::u16string wide(path.begin(), path.end());
  for (auto _ : state) {
    trust_provider::WinTrustFileInfo file;
    file.pcwszFilePath = wide.c_str();
    trust_provider::WinTrustData data;
    data.pFile = &file;
    data.dwStateAction = trust_provider::kStateActionVerify;
    const std::int32_t r = trust_provider::WinVerifyTrust(&locator, trust_provider::kActionGenericVerifyV2, &data);
    data.dwStateAction = trust_provider::kStateActionClose;
    trust_provider::WinVerifyTrust(&locator, trust_provider::kActionGenericVerifyV2, &data);
    if (r != 0) return state.SkipWithError("the image did not verify");
    locator.tracer.Clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (256ll << 20));
  platform::SetTrustDirectory("");
}
BENCHMARK(BM_TrustProviderVerify256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_VerifierByStream256MiB(benchmark::State& state) {
  const std::string& path = SignedImage();
  if (path.empty()) return state.SkipWithError("the signing tools are missing");
  platform::SetTrustDirectory(fixture::GetTrustFixture().Path("trust"));
  zun::testing::TestLocator locator;
  IObjectFactory* factory = nullptr;
  IFileSignatureVerifier* verifier = nullptr;
  if (GetFileSignatureVerifierFactory(class_ids::kFileSignatureVerifier, &factory) != 0 ||
      factory->CreateInstance(&locator, IFileSignatureVerifier::kIid, reinterpret_cast<void**>(&verifier)) != 0)
    return state.SkipWithError("no verifier");
  factory->Release();
  const std::u16string wide(path.begin(), path.end());
  for (auto _ : state) {
    IIO* stream = nullptr;
    if (CreateIOFromFile(wide, file_flags::ReadAccess | file_flags::ShareRead, file_flags::OpenExisting,
                         file_flags::SequentialAccess, &stream) != 0)
      return state.SkipWithError("cannot open the image");
    VerificationParams params;
    VerificationResults results;
    const result_t r = verifier->VerifySignatureByIo(stream, &params, &results);
    stream->Release();
    if (r != 0) return state.SkipWithError("the image did not verify");
    locator.tracer.Clear();
  }
  verifier->Release();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (256ll << 20));
  platform::SetTrustDirectory("");
}
BENCHMARK(BM_VerifierByStream256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OsslsigncodeVerify256MiB(benchmark::State& state) {
  const std::string& path = SignedImage();
  if (path.empty()) return state.SkipWithError("the signing tools are missing");
  const std::string root = fixture::GetTrustFixture().Path("root.crt");
  for (auto _ : state) {
    // Exit status 1 is its verdict on the chain; the file is read and hashed either way.
    fixture::RunCommand("osslsigncode verify -CAfile '" + root + "' -in '" + path + "' >/dev/null 2>&1");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (256ll << 20));
}
BENCHMARK(BM_OsslsigncodeVerify256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
