// The ZIP agent over packages (the leading 51200 bytes, as the recognizer
// hands them) and the compound file agent through a stream over installers
// and documents, beside libmagic's magic_buffer on the same bytes and
// magic_file on the same files.
#include <benchmark/benchmark.h>
#include <magic.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/temp_dir.h"
#include "filesystem_services/source/packed_io/read_only_memory_io.h"
#include "format_recognizer/compound_file/compound_file_agent.h"
#include "format_recognizer/testing/recognizer_services.h"
#include "format_recognizer/zip/zip_container_agent.h"
#include "tools/compound_file/compound_file_writer.h"

namespace {

namespace fr = zun::format_recognizer;
using Bytes = std::vector<std::uint8_t>;
using zun::tools::CompoundNode;

// What a zipfile script writes to `out`, run by the system's interpreter.
Bytes Python(const std::string& body) {
  const std::string command = "/usr/bin/python3 - <<'PYTHON_END'\nimport io, sys, zipfile\n"
                              "out = io.BytesIO()\n" + body +
                              "sys.stdout.buffer.write(out.getvalue())\nPYTHON_END\n";
  Bytes bytes;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) std::abort();
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  if (pclose(pipe) != 0) std::abort();
  return bytes;
}

// A word-processing package of some size, an OpenDocument text, a plain ZIP.
const std::vector<std::pair<const char*, Bytes>>& Packages() {
  static const auto packages = [] {
    std::vector<std::pair<const char*, Bytes>> out;
    out.emplace_back("docx", Python(
        "t = '<?xml version=\"1.0\"?><Types><Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" ContentType=\""
        "application/xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>' + "
        "''.join('<Override PartName=\"/word/p%d.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>' % i for i in range(20)) + '</Types>'\n"
        "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('[Content_Types].xml', t)\n"
        "    z.writestr('_rels/.rels', '<Relationships/>')\n"
        "    z.writestr('word/document.xml', '<w:p>text</w:p>' * 5000)\n"));
    out.emplace_back("odt", Python(
        "with zipfile.ZipFile(out, 'w') as z:\n"
        "    z.writestr('mimetype', 'application/vnd.oasis.opendocument.text', zipfile.ZIP_STORED)\n"
        "    z.writestr('content.xml', '<text:p>text</text:p>' * 5000, zipfile.ZIP_DEFLATED)\n"));
    out.emplace_back("zip", Python(
        "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(40): z.writestr('file%d.txt' % i, 'some text ' * (i * 20))\n"));
    return out;
  }();
  return packages;
}

const std::vector<std::pair<const char*, Bytes>>& CompoundFiles() {
  static const auto files = [] {
    std::vector<std::pair<const char*, Bytes>> out;
    std::vector<CompoundNode> tables;
    for (char16_t c = 0; c < 40; ++c)
      tables.push_back(CompoundNode::Stream(std::u16string{u'\x4840', char16_t(0x3f00 + c), u'\x4577'},
                                            Bytes(2000 + 300 * c, 1)));
    tables.push_back(CompoundNode::Stream(u"\x05SummaryInformation", Bytes(400, 2)));
    out.emplace_back("installer", zun::tools::WriteCompoundFile(CompoundNode::Storage(u"", tables)));
    out.emplace_back("document", zun::tools::WriteCompoundFile(CompoundNode::Storage(
        u"", {CompoundNode::Stream(u"\x05SummaryInformation", Bytes(400, 2)),
              CompoundNode::Stream(u"1Table", Bytes(9000, 3)),
              CompoundNode::Stream(u"WordDocument", Bytes(60000, 4))})));
    return out;
  }();
  return files;
}

magic_t Magic() {
  static magic_t cookie = [] {
    magic_t m = magic_open(MAGIC_MIME_TYPE);
    magic_load(m, nullptr);
    return m;
  }();
  return cookie;
}

struct Services {
  fr::testing::RecognizerServices services;
};

void BM_ZipAgent(benchmark::State& state) {
  const auto& [name, file] = Packages()[state.range(0)];
  state.SetLabel(name);
  Services s;
  auto agent = zun::InterfacePtr<zun::format_recognizer::IFormatAgent>::Adopt(
      fr::CreateAgent<fr::ZipContainerAgent>(s.services.locator()));
  fr::AgentParams params;
  for (const auto& d : fr::ZipContainerAgent::Descriptors()) params.formats.push_back(d.formatId);
  const std::size_t size = std::min<std::size_t>(file.size(), 0xC800);
  for (auto _ : state) {
    zun::format_recognizer::IAgentVerdict* verdict = nullptr;
    benchmark::DoNotOptimize(agent->Recognize(file.data(), file.data() + size, &params, &verdict));
    if (verdict) verdict->Release();
  }
}
BENCHMARK(BM_ZipAgent)->DenseRange(0, 2);

void BM_ZipMagicBuffer(benchmark::State& state) {
  const auto& [name, file] = Packages()[state.range(0)];
  state.SetLabel(name);
  const std::size_t size = std::min<std::size_t>(file.size(), 0xC800);
  for (auto _ : state) benchmark::DoNotOptimize(magic_buffer(Magic(), file.data(), size));
}
BENCHMARK(BM_ZipMagicBuffer)->DenseRange(0, 2);

void BM_CompoundFileAgentIo(benchmark::State& state) {
  const auto& [name, file] = CompoundFiles()[state.range(0)];
  state.SetLabel(name);
  Services s;
  fr::CompoundFileAgent* agent = nullptr;
  (void)zun::CreateObject(s.services.locator(), &agent);
  auto held = zun::InterfacePtr<fr::CompoundFileAgent>::Adopt(agent);
  zun::InterfacePtr<zun::IIO> io;
  (void)zun::filesystem_services::ReadOnlyMemoryIo::Create(s.services.locator(), file, io.Out());
  fr::AgentParams params;
  for (const auto& d : fr::CompoundFileAgent::Descriptors()) params.formats.push_back(d.formatId);
  for (auto _ : state) {
    io->Seek(0, 0, nullptr);
    zun::format_recognizer::IAgentVerdict* verdict = nullptr;
    benchmark::DoNotOptimize(static_cast<fr::IIOFormatAgent*>(agent)->Recognize(io.get(), &params, &verdict));
    if (verdict) verdict->Release();
  }
}
BENCHMARK(BM_CompoundFileAgentIo)->DenseRange(0, 1);

void BM_CompoundMagicBuffer(benchmark::State& state) {
  const auto& [name, file] = CompoundFiles()[state.range(0)];
  state.SetLabel(name);
  for (auto _ : state) benchmark::DoNotOptimize(magic_buffer(Magic(), file.data(), file.size()));
}
BENCHMARK(BM_CompoundMagicBuffer)->DenseRange(0, 1);

void BM_CompoundMagicFile(benchmark::State& state) {
  const auto& [name, file] = CompoundFiles()[state.range(0)];
  state.SetLabel(name);
  bench::TempDir dir;
  const std::string path = dir.File("file");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  for (auto _ : state) benchmark::DoNotOptimize(magic_file(Magic(), path.c_str()));
}
BENCHMARK(BM_CompoundMagicFile)->DenseRange(0, 1);

}  // namespace
