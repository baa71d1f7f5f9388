// An unsigned 64 MiB PE image verified by name through its signed catalog,
// one of 1,000 in the catalog directory (the last in name order; the others
// list another digest), against `osslsigncode verify -catalog` of the image
// with its catalog as a child process. The image is the trust fixture's
// unsigned one with 64 MiB of data behind it; the catalogs are written by
// tools/trust_list and signed by osslsigncode with the fixture's signer,
// once per run in a temporary directory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/temp_dir.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "platform/trust/trust_settings.h"
#include "zun/rtl/testing/test_services.h"

namespace {

using namespace zun;
using namespace zun::filesystem_services;
namespace fixture = zun::filesystem_services::testing;

constexpr int kCatalogs = 1000;

struct Setup {
  std::string image;
  std::string catalog;  // the image's, in the directory
  std::string directory;
};

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Empty paths when the tools are missing.
const Setup& TheSetup() {
  static bench::TempDir dir;
  static const Setup setup = [] {
    Setup s;
    if (!fixture::MissingSigningTools().empty()) return s;
    const auto& pki = fixture::GetTrustFixture();
    std::vector<std::uint8_t> image = pki.Read("pe.exe");
    image.resize(image.size() + (64u << 20), 0x5a);
    const std::string path = dir.path() + "/big.exe";
    fixture::WriteFileBytes(path, image);
    const std::string directory = dir.path() + "/catalogs";
    std::filesystem::create_directory(directory);
    const std::string tool = Quote(ZUN_TRUST_LIST_TOOL);
    const std::string sign = "osslsigncode sign -certs " + Quote(pki.Path("signer-chain.pem")) + " -key " +
                             Quote(pki.Path("signer.key")) + " -h sha256 -in ";
    const std::string other = dir.path() + "/other.cat", mine = directory + "/z-image.cat";
    if (fixture::RunCommand("python3 " + tool + " " + Quote(dir.path() + "/plain.cat") + " --pe " + Quote(path)) != 0 ||
        fixture::RunCommand(sign + Quote(dir.path() + "/plain.cat") + " -out " + Quote(mine) + " >/dev/null") != 0 ||
        fixture::RunCommand("python3 " + tool + " " + Quote(dir.path() + "/other-plain.cat") +
                            " --sha1 00112233445566778899aabbccddeeff00112233") != 0 ||
        fixture::RunCommand(sign + Quote(dir.path() + "/other-plain.cat") + " -out " + Quote(other) +
                            " >/dev/null") != 0) {
      return s;
    }
    for (int i = 0; i + 1 < kCatalogs; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/c%04d.cat", i);
      std::filesystem::copy_file(other, directory + name);
    }
    s.image = path;
    s.catalog = mine;
    s.directory = directory;
    return s;
  }();
  return setup;
}

void BM_CatalogVerifyByName64MiB(benchmark::State& state) {
  const Setup& setup = TheSetup();
  if (setup.image.empty()) return state.SkipWithError("the signing tools are missing");
  platform::SetTrustDirectory(fixture::GetTrustFixture().Path("trust"));
  platform::SetCatalogDirectory(setup.directory);
  zun::testing::TestLocator locator;
  const std::u16string wide(setup.image.begin(), setup.image.end());
  const wstring_t name(wide.c_str());
  for (auto _ : state) {
    VerificationParams2 params;
    VerificationResults2 results;
    VerificationData data(&params, &results);
    authenticode::SignatureProcessor processor(&locator);
    const result_t r = processor.VerifySignatureViaCatalog(name, data);
    if (r != 0 || results.flags != 0x105) return state.SkipWithError("the image did not verify");
    locator.tracer.Clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64ll << 20));
  platform::SetCatalogDirectory("");
  platform::SetTrustDirectory("");
}
BENCHMARK(BM_CatalogVerifyByName64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_OsslsigncodeVerifyCatalog64MiB(benchmark::State& state) {
  const Setup& setup = TheSetup();
  if (setup.image.empty()) return state.SkipWithError("the signing tools are missing");
  const std::string command = "osslsigncode verify -CAfile " + Quote(fixture::GetTrustFixture().Path("root.crt")) +
                              " -catalog " + Quote(setup.catalog) + " -in " + Quote(setup.image) +
                              " >/dev/null 2>&1";
  for (auto _ : state) {
    if (fixture::RunCommand(command) != 0) return state.SkipWithError("osslsigncode did not verify the image");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64ll << 20));
}
BENCHMARK(BM_OsslsigncodeVerifyCatalog64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
