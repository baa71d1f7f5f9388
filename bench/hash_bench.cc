// 256 MiB through the verifier's plain hash holder (SHA-1, SHA-256 and MD5
// in one pass) and through the file SHA-256 hasher, against Nettle on the
// same buffers: the same three digests chunk by chunk, and SHA-256 alone.
// Both sides copy the bytes out of memory in 1 MiB chunks before hashing them.
#include <benchmark/benchmark.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "filesystem_services/source/file_sha256_hasher/file_sha256_hasher.h"
#include "filesystem_services/source/file_signature_verifier/hashing/hash_holder.h"
#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "zun/rtl/testing/test_services.h"

namespace {

constexpr std::size_t kSize = 256u << 20;
constexpr std::size_t kChunk = 1u << 20;

const std::vector<std::uint8_t>& Content() {
  static const std::vector<std::uint8_t> content = zun::testing::PatternBytes(kSize);
  return content;
}

// The stream our side reads (both the holder and the hasher seek it to its
// start first).
zun::InterfacePtr<zun::testing::TestStream> Stream() {
  return zun::testing::MakeTestStream(Content());
}

// The same walk as the stream's reader: into a 1 MiB buffer, then hashed.
template <class Hash>
void NettleOverChunks(Hash&& hash) {
  const auto& content = Content();
  std::vector<std::uint8_t> buffer(kChunk);
  for (std::size_t at = 0; at < content.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, content.size() - at);
    std::memcpy(buffer.data(), content.data() + at, n);
    hash(buffer.data(), n);
  }
}

void BM_HashHolderThreeDigests(benchmark::State& state) {
  auto stream = Stream();  // made before the clock runs
  zun::testing::TestLocator locator;
  for (auto _ : state) {
    zun::filesystem_services::HashHolder holder;
    holder.Init(&locator);
    if (zun::Failed(holder.Add(stream.get()))) state.SkipWithError("Add failed");
    zun::HashValue value;
    for (zun::clsid_t id : {zun::CLSID_Sha1HashCalculator, zun::CLSID_Sha256HashCalculator,
                            zun::CLSID_Md5HashCalculator})
      holder.Get(id, &value);
    benchmark::DoNotOptimize(value.bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_HashHolderThreeDigests)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NettleThreeDigests(benchmark::State& state) {
  Content();
  for (auto _ : state) {
    sha1_ctx sha1;
    sha256_ctx sha256;
    md5_ctx md5;
    sha1_init(&sha1);
    sha256_init(&sha256);
    md5_init(&md5);
    NettleOverChunks([&](const std::uint8_t* data, std::size_t n) {
      sha1_update(&sha1, n, data);
      sha256_update(&sha256, n, data);
      md5_update(&md5, n, data);
    });
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha1_digest(&sha1, SHA1_DIGEST_SIZE, digest);
    sha256_digest(&sha256, SHA256_DIGEST_SIZE, digest);
    md5_digest(&md5, MD5_DIGEST_SIZE, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_NettleThreeDigests)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileSha256Hasher(benchmark::State& state) {
  auto stream = Stream();
  zun::testing::TestLocator locator;
  zun::InterfacePtr<zun::IFileHasher> hasher;
  zun::IObjectFactory* factory = nullptr;
  zun::filesystem_services::GetFileSha256HasherFactory(zun::class_ids::kFileSha256Hasher, &factory);
  factory->CreateInstance(&locator, zun::IFileHasher::kIid, hasher.OutVoid());
  for (auto _ : state) {
    std::uint8_t digest[32];
    if (zun::Failed(hasher->Calculate(stream.get(), digest))) state.SkipWithError("failed");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_FileSha256Hasher)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NettleSha256(benchmark::State& state) {
  Content();
  for (auto _ : state) {
    sha256_ctx sha256;
    sha256_init(&sha256);
    NettleOverChunks([&](const std::uint8_t* data, std::size_t n) { sha256_update(&sha256, n, data); });
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&sha256, SHA256_DIGEST_SIZE, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_NettleSha256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
