// The format recognizer (RecognizeIO of all formats, non-exact) against
// libmagic's MIME type (as `file --mime-type`) over a seeded pick of 300
// files that the installed packages list: on the same bytes in memory
// (a memory IO against magic_buffer) and on the files (CreateIOFromFile
// against magic_file). Time per file.
#include <benchmark/benchmark.h>
#include <magic.h>

#include <cstdlib>
#include <vector>

#include "format_recognizer/core/format_recognizer.h"
#include "format_recognizer/placeholders/agent_table.h"
#include "format_recognizer/testing/fixtures.h"
#include "format_recognizer/testing/package_files.h"
#include "format_recognizer/testing/recognizer_services.h"
#include "zun/rtl/file_io.h"

namespace {

using namespace zun;
using namespace zun::format_recognizer;
namespace rt = zun::format_recognizer::testing;

// At most this much of each file is held for the in-memory pair.
constexpr std::size_t kHeld = 1 << 20;

// The four benchmarks share one corpus whose paths, contents and ios run in step, so index i means
// the same file in each. Members are destroyed in reverse order of declaration, so recognizer and
// root go before the services they were made with, and each IO goes before the bytes it was made
// from. Keep that order when adding a member.
struct Corpus {
  Corpus() {
    services.tracer().set_max_level(0);
    paths = rt::PackageFiles(20261231, 300);
    for (const auto& path : paths) {
      auto bytes = rt::ReadAll(path);
      // The cut comes before the IO is made, so both in-memory benchmarks see the same prefix: a 3
      // MiB file counts as its first 1,048,576 bytes. The file benchmarks work from paths and are
      // not bound by it.
      if (bytes.size() > kHeld) bytes.resize(kHeld);
      contents.push_back(std::move(bytes));
      // When contents grows, its inner vectors are moved and their heap buffers stay put, so
      // pointers into earlier files' bytes remain valid.
      ios.push_back(rt::MakeMemoryIo(contents.back()));
    }
    if (Failed(CreateObject(services.locator(), root.Out(), AgentCreatorTable()))) std::abort();
    RecognizerParams params{{kFormatAll}, 0};
    if (Failed(root->CreateIORecognizer(&params, recognizer.Out()))) std::abort();
    magic = magic_open(MAGIC_MIME_TYPE);
    // A null path loads libmagic's default database. The handle is tested first, so magic_load
    // never gets a null one.
    if (!magic || magic_load(magic, nullptr) != 0) std::abort();
  }
  rt::RecognizerServices services;
  std::vector<std::filesystem::path> paths;
  std::vector<std::vector<std::uint8_t>> contents;
  std::vector<InterfacePtr<rt::MemoryIo>> ios;
  InterfacePtr<FormatRecognizer> root;
  InterfacePtr<IIORecognizer> recognizer;
  magic_t magic = nullptr;
};

Corpus& TheCorpus() {
  // Built on the first call, which each benchmark makes before its timed loop, so loading the
  // files is not measured.
  static Corpus corpus;
  return corpus;
}

void BM_Zun_RecognizeMemory(benchmark::State& state) {
  Corpus& c = TheCorpus();
  std::size_t i = 0;
  for (auto _ : state) {
    RecognitionInfo info;
    benchmark::DoNotOptimize(c.recognizer->RecognizeIO(nullptr, c.ios[i].get(), &info, nullptr));
    // Wraps from the last file to the first, so the corpus must not be empty. A run that stops
    // partway through a round weighs the earlier files slightly more.
    i = (i + 1) % c.ios.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Zun_RecognizeMemory);

void BM_Magic_Buffer(benchmark::State& state) {
  Corpus& c = TheCorpus();
  std::size_t i = 0;
  for (auto _ : state) {
    // The returned string belongs to the magic handle and lasts until its next use, so there is
    // nothing to free.
    benchmark::DoNotOptimize(magic_buffer(c.magic, c.contents[i].data(), c.contents[i].size()));
    i = (i + 1) % c.contents.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Magic_Buffer);

void BM_Zun_RecognizeFile(benchmark::State& state) {
  Corpus& c = TheCorpus();
  std::vector<std::u16string> names;
  // Names are converted ahead of the loop to keep the string work out of the timing.
  for (const auto& path : c.paths) names.push_back(path.u16string());
  std::size_t i = 0;
  for (auto _ : state) {
    InterfacePtr<IIO> io;
    // Opening and releasing the IO is timed on purpose, because magic_file also opens and closes
    // the file on each call.
    if (Succeeded(CreateIOFromFile(names[i], file_flags::ReadAccess | file_flags::ShareRead,
                                   file_flags::OpenExisting, file_flags::Normal, io.Out()))) {
      RecognitionInfo info;
      benchmark::DoNotOptimize(c.recognizer->RecognizeIO(nullptr, io.get(), &info, nullptr));
    }
    i = (i + 1) % names.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Zun_RecognizeFile);

void BM_Magic_File(benchmark::State& state) {
  Corpus& c = TheCorpus();
  std::vector<std::string> names;
  for (const auto& path : c.paths) names.push_back(path.string());
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(magic_file(c.magic, names[i].c_str()));
    i = (i + 1) % names.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Magic_File);

}  // namespace
