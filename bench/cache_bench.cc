// A cached source (64 MiB limit) over a 256 MiB file against plain
// pread/pwrite on the same file: random 4 KiB reads and writes, reads within
// a set that fits the cache, and sequential reads. The file lives in /tmp
// for the run and is deleted at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/cache/memory_cache_manager.h"

namespace {

constexpr std::uint64_t kFileSize = 256ull << 20;
constexpr std::uint32_t kLimit = 64u << 20;
constexpr std::uint32_t kBlock = 4096;
constexpr std::uint64_t kBlocks = kFileSize / kBlock;

// The stream the cached source reads and writes: pread/pwrite at a position
// of its own.
class PosixFileIO final : public zun::HeapObject<PosixFileIO, zun::IIO> {
 public:
  explicit PosixFileIO(int fd) : fd_(fd) {}

  zun::result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    const ssize_t n = ::pread(fd_, buffer, count, static_cast<off_t>(position_));
    if (n < 0) return zun::results::kUnspecified;
    *done = static_cast<std::uint32_t>(n);
    position_ += *done;
    return zun::results::kOk;
  }
  zun::result_t Write(const void* buffer, std::uint32_t count,
                      std::uint32_t* done) noexcept override {
    const ssize_t n = ::pwrite(fd_, buffer, count, static_cast<off_t>(position_));
    if (n < 0) return zun::results::kUnspecified;
    *done = static_cast<std::uint32_t>(n);
    position_ += *done;
    return zun::results::kOk;
  }
  zun::result_t Seek(std::uint32_t origin, std::int64_t distance,
                     std::uint64_t* position) noexcept override {
    if (origin != 0) return zun::results::kNotSupported;
    position_ = static_cast<std::uint64_t>(distance);
    if (position) *position = position_;
    return zun::results::kOk;
  }
  zun::result_t GetPosition(std::uint64_t* position) noexcept override {
    *position = position_;
    return zun::results::kOk;
  }
  zun::result_t GetSize(std::uint64_t* size) noexcept override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return zun::results::kUnspecified;
    *size = static_cast<std::uint64_t>(st.st_size);
    return zun::results::kOk;
  }
  zun::result_t SetSize(std::uint64_t) noexcept override { return zun::results::kNotSupported; }
  zun::result_t Flush() noexcept override { return zun::results::kOk; }

 private:
  int fd_;
  std::uint64_t position_ = 0;
};

// The 256 MiB file of random bytes, made once and deleted at exit.
class BenchFile {
 public:
  static BenchFile& Get() {
    static BenchFile file;
    return file;
  }
  int fd() const { return fd_; }

 private:
  BenchFile() : path_("/tmp/zun_cache_bench_" + std::to_string(::getpid()) + ".dat") {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) std::abort();
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> chunk((1u << 20) / 8);
    for (std::uint64_t at = 0; at < kFileSize; at += 1u << 20) {
      for (auto& word : chunk) word = random();
      if (::pwrite(fd_, chunk.data(), 1u << 20, static_cast<off_t>(at)) != 1 << 20) std::abort();
    }
    // Blocks allocated and written once, so the first contender to write does
    // not pay for delayed allocation alone.
    ::fdatasync(fd_);
  }
  ~BenchFile() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }

  std::string path_;
  int fd_ = -1;
};

// The same block numbers for every contender.
const std::vector<std::uint64_t>& RandomBlocks(std::uint64_t range) {
  static std::vector<std::uint64_t> wide, narrow;
  auto& blocks = range == kBlocks ? wide : narrow;
  if (blocks.empty()) {
    std::mt19937_64 random(7);
    blocks.resize(1u << 20);
    for (auto& b : blocks) b = random() % range;
  }
  return blocks;
}

// A manager with the 64 MiB limit and one source over the bench file.
struct CachedFile {
  explicit CachedFile(std::uint32_t sector) {
    locator.tracer.set_max_level(zun::trace_level::kNotice);
    zun::CreateObject(&locator, &manager);
    const zun::MemoryCacheSettings settings{0, kLimit, 0};
    manager->SetSettings(&settings);
    io = zun::InterfacePtr<PosixFileIO>::Adopt(new PosixFileIO(BenchFile::Get().fd()));
    const zun::CachedSourceParams params{sector, 0, 0};
    if (zun::Failed(manager->CreateCachedSource(&params, io.get(), source.Out()))) std::abort();
  }
  ~CachedFile() {
    source.reset();  // writes back what is dirty: not timed
    io.reset();
    manager->Release();
  }

  zun::testing::TestLocator locator;
  zun::MemoryCacheManagerImpl* manager = nullptr;
  zun::InterfacePtr<PosixFileIO> io;
  zun::InterfacePtr<zun::ICachedSource> source;
};

void CachedRandom(benchmark::State& state, std::uint64_t range, bool write) {
  CachedFile file(kBlock);
  const auto& blocks = RandomBlocks(range);
  std::vector<std::uint8_t> buffer(kBlock, 0x5A);
  // Fill the cache first, so the run measures its steady state.
  for (std::size_t i = 0; i < 2 * kLimit / kBlock; ++i) {
    zun::CacheByteRange r{buffer.data(), buffer.data() + kBlock};
    file.source->Read(blocks[i % blocks.size()] * kBlock, &r);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint64_t at = blocks[i++ & (blocks.size() - 1)] * kBlock;
    if (write) {
      file.source->Write(at, {buffer.data(), buffer.data() + kBlock});
    } else {
      zun::CacheByteRange r{buffer.data(), buffer.data() + kBlock};
      file.source->Read(at, &r);
      benchmark::DoNotOptimize(r.end);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}

void PlainRandom(benchmark::State& state, std::uint64_t range, bool write) {
  const int fd = BenchFile::Get().fd();
  const auto& blocks = RandomBlocks(range);
  std::vector<std::uint8_t> buffer(kBlock, 0x5A);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto at = static_cast<off_t>(blocks[i++ & (blocks.size() - 1)] * kBlock);
    const ssize_t n =
        write ? ::pwrite(fd, buffer.data(), kBlock, at) : ::pread(fd, buffer.data(), kBlock, at);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}

void BM_RandomRead4K_Cached(benchmark::State& state) { CachedRandom(state, kBlocks, false); }
void BM_RandomRead4K_Pread(benchmark::State& state) { PlainRandom(state, kBlocks, false); }
void BM_RandomWrite4K_Cached(benchmark::State& state) { CachedRandom(state, kBlocks, true); }
void BM_RandomWrite4K_Pwrite(benchmark::State& state) { PlainRandom(state, kBlocks, true); }
// A 48 MiB working set: every access after the warm-up is a hit.
constexpr std::uint64_t kHotBlocks = (48u << 20) / kBlock;
void BM_HotSetRead4K_Cached(benchmark::State& state) { CachedRandom(state, kHotBlocks, false); }
void BM_HotSetRead4K_Pread(benchmark::State& state) { PlainRandom(state, kHotBlocks, false); }

BENCHMARK(BM_RandomRead4K_Cached)->Iterations(400000);
BENCHMARK(BM_RandomRead4K_Pread)->Iterations(400000);
BENCHMARK(BM_RandomWrite4K_Cached)->Iterations(400000);
BENCHMARK(BM_RandomWrite4K_Pwrite)->Iterations(400000);
BENCHMARK(BM_HotSetRead4K_Cached)->Iterations(400000);
BENCHMARK(BM_HotSetRead4K_Pread)->Iterations(400000);

// The whole file front to back in 64 KiB reads; the cached source with 4 KiB
// and with 64 KiB sectors (argument).
constexpr std::uint32_t kChunk = 64u << 10;

void BM_SequentialRead_Cached(benchmark::State& state) {
  CachedFile file(static_cast<std::uint32_t>(state.range(0)));
  std::vector<std::uint8_t> buffer(kChunk);
  for (auto _ : state) {
    for (std::uint64_t at = 0; at < kFileSize; at += kChunk) {
      zun::CacheByteRange r{buffer.data(), buffer.data() + kChunk};
      file.source->Read(at, &r);
      benchmark::DoNotOptimize(r.end);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_SequentialRead_Pread(benchmark::State& state) {
  const int fd = BenchFile::Get().fd();
  std::vector<std::uint8_t> buffer(kChunk);
  for (auto _ : state) {
    for (std::uint64_t at = 0; at < kFileSize; at += kChunk) {
      benchmark::DoNotOptimize(::pread(fd, buffer.data(), kChunk, static_cast<off_t>(at)));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_SequentialRead_Cached)
    ->Arg(4096)
    ->Arg(65536)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead_Pread)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
