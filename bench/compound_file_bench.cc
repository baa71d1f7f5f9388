// Reading every stream of a 256 MiB compound file (64 streams of 4 MiB in
// two storages, written by tools/compound_file) from memory in 64 KiB
// reads: the compound-file reader (open with its checks, then each stream)
// against libgsf's OLE2 reader (gsf_infile_msole_new over a memory input,
// then each child).
#include <benchmark/benchmark.h>
#include <gsf/gsf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/structured_storage/compound_file.h"
#include "tools/compound_file/compound_file_writer.h"

namespace {

constexpr std::size_t kStreamBytes = 4u << 20;
constexpr int kStreams = 64;
constexpr std::size_t kChunk = 64 * 1024;

const std::vector<std::uint8_t>& File() {
  static const std::vector<std::uint8_t> bytes = [] {
    using zun::tools::CompoundNode;
    std::vector<CompoundNode> halves[2];
    for (int i = 0; i < kStreams; ++i) {
      const std::string name = "s" + std::to_string(i);
      halves[i % 2].push_back(CompoundNode::Stream(std::u16string(name.begin(), name.end()),
                                                   std::vector<std::uint8_t>(kStreamBytes, static_cast<std::uint8_t>(i))));
    }
    return zun::tools::WriteCompoundFile(CompoundNode::Storage(
        u"", {CompoundNode::Storage(u"a", std::move(halves[0])), CompoundNode::Storage(u"b", std::move(halves[1]))}));
  }();
  return bytes;
}

void BM_CompoundFileReadAllStreams(benchmark::State& state) {
  using namespace zun::platform;
  const auto& bytes = File();
  std::vector<std::uint8_t> buffer(kChunk);
  std::uint64_t total = 0;
  for (auto _ : state) {
    MemoryStorageSource source({bytes.data(), bytes.size()});
    CompoundFile file;
    if (file.Open(source) != StorageFailure::kNone) return state.SkipWithError("open failed");
    total = 0;
    for (std::uint32_t i = 0; i < file.entry_count(); ++i) {
      if (file.entry(i)->type != StorageEntryType::kStream) continue;
      CompoundFile::StreamReader reader;
      if (file.OpenStream(i, reader) != StorageFailure::kNone) return state.SkipWithError("stream failed");
      std::size_t done = 0;
      for (std::uint64_t offset = 0;
           reader.ReadAt(offset, buffer.data(), buffer.size(), done) == StorageFailure::kNone && done != 0;
           offset += done) {
        total += done;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  if (total != static_cast<std::uint64_t>(kStreams) * kStreamBytes) state.SkipWithError("short read");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_CompoundFileReadAllStreams)->Unit(benchmark::kMillisecond)->UseRealTime();

std::uint64_t ReadGsf(GsfInfile* storage, std::vector<std::uint8_t>& buffer) {
  std::uint64_t total = 0;
  const int n = gsf_infile_num_children(storage);
  for (int i = 0; i < n; ++i) {
    GsfInput* child = gsf_infile_child_by_index(storage, i);
    if (child == nullptr) continue;
    if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
      total += ReadGsf(GSF_INFILE(child), buffer);
    } else {
      for (gsf_off_t left = gsf_input_size(child); left > 0;) {
        const std::size_t n_read = static_cast<std::size_t>(std::min<gsf_off_t>(left, buffer.size()));
        if (gsf_input_read(child, n_read, buffer.data()) == nullptr) break;
        left -= static_cast<gsf_off_t>(n_read);
        total += n_read;
      }
    }
    g_object_unref(child);
  }
  return total;
}

void BM_LibgsfReadAllStreams(benchmark::State& state) {
  const auto& bytes = File();
  std::vector<std::uint8_t> buffer(kChunk);
  std::uint64_t total = 0;
  for (auto _ : state) {
    GsfInput* input = gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE);
    GsfInfile* root = gsf_infile_msole_new(input, nullptr);
    if (root == nullptr) {
      g_object_unref(input);
      return state.SkipWithError("libgsf refused the file");
    }
    total = ReadGsf(root, buffer);
    g_object_unref(root);
    g_object_unref(input);
    benchmark::DoNotOptimize(total);
  }
  if (total != static_cast<std::uint64_t>(kStreams) * kStreamBytes) state.SkipWithError("short read");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_LibgsfReadAllStreams)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
