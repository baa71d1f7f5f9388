// A 64 MiB packed container read whole (checksum, decoding, unscrambling
// and the entry copied out) against zlib's inflate of the same bytes, and
// the container's CRC-32 against zlib's crc32, on the same buffers.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "filesystem_services/source/packed_io/packed_container.h"
#include "tools/packed_encoder/packed_encoder.h"

namespace {

namespace packed = zun::filesystem_services::packed;
using Bytes = std::vector<std::uint8_t>;

// Builds one 64 MiB buffer of word-like text, then packs it once as a container and once as a zlib
// stream. The benchmarks unpack both forms back to full size and also run the two CRC-32 routines
// over the plain buffer. The inputs are function-local statics, built on first use and shared
// afterwards, and they are fetched before the timed loops.
constexpr std::size_t kSize = 64u << 20;

// Text-like content: words of a small vocabulary with random separators,
// which both formats pack well but not trivially.
const Bytes& Raw() {
  static const Bytes raw = [] {
    static const char* const kWords[] = {"container", "stream", "entry", "packed", "module",
                                         "factory",   "read",   "the",   "of",     "a",
                                         "service",   "file",   "data",  "header", "bytes"};
    // The fixed seed yields the same bytes on every run, so packed sizes and times can be compared
    // between runs.
    std::mt19937 rng(42);
    Bytes out;
    out.reserve(kSize);
    while (out.size() < kSize) {
      const char* w = kWords[rng() % std::size(kWords)];
      while (*w && out.size() < kSize) out.push_back(static_cast<std::uint8_t>(*w++));
      // Seven remainders out of eight give a space and one gives a newline. The size checks here
      // and in the word loop end the buffer at exactly kSize, even in the middle of a word.
      if (out.size() < kSize) out.push_back(rng() % 8 ? ' ' : '\n');
    }
    return out;
  }();
  return raw;
}

const Bytes& Container() {
  static const Bytes c = zun::tools::MakeContainer(packed::PackedEntries{{"raw", Raw()}});
  return c;
}

const Bytes& Deflated() {
  static const Bytes d = [] {
    // compressBound gives the worst-case size to allocate. compress2 then overwrites size with the
    // real length, and the resize trims the buffer to it.
    uLongf size = compressBound(static_cast<uLong>(Raw().size()));
    Bytes out(size);
    compress2(out.data(), &size, Raw().data(), static_cast<uLong>(Raw().size()), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
  }();
  return d;
}

void BM_ReadPackedContainer(benchmark::State& state) {
  const Bytes& container = Container();
  for (auto _ : state) {
    packed::PackedEntry input{"c", container};
    packed::PackedEntries entries;
    // The entry is looked at only after the read reported success.
    if (packed::ReadPackedContainer(input, entries) != 0 || entries[0].data.size() != kSize)
      state.SkipWithError("container not read");
    benchmark::DoNotOptimize(entries.data());
  }
  // Both unpacking benchmarks count unpacked bytes, so their rates stay comparable although the
  // packed sizes differ.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  state.counters["packed_MiB"] = static_cast<double>(container.size()) / (1 << 20);
}
BENCHMARK(BM_ReadPackedContainer)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
  const Bytes& deflated = Deflated();
  for (auto _ : state) {
    Bytes in = deflated;  // the reader copies its input too
    Bytes out(kSize);
    // Carries the capacity in and the decoded length out, so it has to be set again for each call.
    uLongf size = kSize;
    if (uncompress(out.data(), &size, in.data(), static_cast<uLong>(in.size())) != Z_OK ||
        size != kSize)
      state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  state.counters["packed_MiB"] = static_cast<double>(deflated.size()) / (1 << 20);
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

void BM_Crc32(benchmark::State& state) {
  const Bytes& raw = Raw();
  for (auto _ : state) benchmark::DoNotOptimize(packed::ComputeCrc32(raw.data(), raw.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

void BM_ZlibCrc32(benchmark::State& state) {
  const Bytes& raw = Raw();
  // The running checksum starts at 0, and 64 MiB fits zlib's 32-bit length.
  for (auto _ : state)
    benchmark::DoNotOptimize(crc32(0, raw.data(), static_cast<uInt>(raw.size())));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so a program linking this file must not get another main elsewhere.
BENCHMARK_MAIN();
