// The text and script agents over texts of 4 KiB, 64 KiB and 1 MiB (jQuery,
// a batch file, VBScript, HTML, plain text): the five agents in turn, each
// given the leading bytes it asks for, beside libmagic's magic_buffer over
// the same text; and each language's parse driver alone over 2048 bytes.
#include <benchmark/benchmark.h>
#include <magic.h>

#include <fstream>
#include <sstream>
#include <string>

#include "format_recognizer/script_syntax/script_syntax_agents.h"
#include "format_recognizer/text/script_comment_agent.h"
#include "format_recognizer/text/text_agent.h"
#include "zun/rtl/testing/test_services.h"

namespace {

using namespace zun;
using namespace zun::format_recognizer;

// Appends whole copies of the unit and then cuts the last one to fit. For 4096 bytes of the
// 11-byte "var a = 1;\n" it takes 373 copies, 4103 bytes, and drops 7. The unit must not be empty,
// or the loop would never end.
std::string Repeat(const std::string& unit, std::size_t size) {
  std::string text;
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

std::string Text(int kind, std::size_t size) {
  switch (kind) {
    case 0: {
      std::ifstream in("/usr/share/javascript/jquery/jquery.js", std::ios::binary);
      std::ostringstream all;
      all << in.rdbuf();
      // A missing or empty file leaves an empty string, which Repeat could not handle, so a
      // one-line script takes its place.
      return Repeat(all.str().empty() ? "var a = 1;\n" : all.str(), size);
    }
    case 1:
      return Repeat(
          "@echo off\r\nsetlocal\r\nif errorlevel 1 goto err\r\ncopy \"%src%\" b\r\n:err\r\n",
          size);
    case 2:
      return Repeat(
          "Dim i\r\nFor i = 1 To 10\r\n  If i Mod 2 = 0 Then\r\n    WScript.Echo i\r\n"
          "  End If\r\nNext\r\n",
          size);
    case 3:
      return Repeat("<!DOCTYPE html><html><head><title>t</title></head><body><p>text</p>\n", size);
    default:
      return Repeat("Plain words of a letter, line after line of them.\n", size);
  }
}

struct Agents {
  Agents() {
    agents[0] = CreateAgent<TextAgent>(&locator);
    agents[1] = CreateAgent<ScriptCommentAgent>(&locator);
    agents[2] = CreateAgent<VbsAgent>(&locator);
    agents[3] = CreateAgent<ScriptSyntaxAgent>(&locator);
    agents[4] = CreateAgent<ScriptSyntaxAgent2>(&locator);
    // Asks each agent for its format table once, before any timing. The first entry's bytesWanted
    // sets how much text that agent is given, so a table needs at least one entry. The ids of all
    // entries go into params, so every listed format is requested.
    for (int i = 0; i < 5; ++i) {
      std::uint16_t version, stride;
      std::uint32_t count;
      const FormatDescriptor* table;
      agents[i]->GetFormats(&version, &stride, &count, &table);
      wanted[i] = table[0].bytesWanted;
      for (std::uint32_t k = 0; k < count; ++k) params[i].formats.push_back(table[k].formatId);
    }
  }
  // The destructor body runs before the members are destroyed, so the agents are released while
  // the locator they were created with still exists.
  ~Agents() {
    for (IFormatAgent* agent : agents) agent->Release();
  }
  zun::testing::TestLocator locator;
  IFormatAgent* agents[5];
  std::size_t wanted[5];
  AgentParams params[5];
};

// The static is built on the first call and shared by all later runs, which keeps agent creation
// out of the timed loops.
Agents& TheAgents() {
  static Agents agents;
  return agents;
}

void BM_Agents(benchmark::State& state) {
  const std::string text = Text(static_cast<int>(state.range(0)), state.range(1));
  Agents& a = TheAgents();
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      IAgentVerdict* verdict = nullptr;
      // A text shorter than the agent's wish is passed whole, so the end pointer never goes beyond
      // the text.
      const std::size_t n = std::min(text.size(), a.wanted[i]);
      benchmark::DoNotOptimize(a.agents[i]->Recognize(data, data + n, &a.params[i], &verdict));
      // The verdict pointer starts as null for each agent, so only a verdict handed out by this
      // call is released.
      if (verdict) verdict->Release();
    }
  }
  // Counts the whole text once per round of five agents, however short their prefixes are.
  // BM_MagicBuffer uses the same measure, so the two rates can be compared.
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_MagicBuffer(benchmark::State& state) {
  const std::string text = Text(static_cast<int>(state.range(0)), state.range(1));
  // Opening the handle and loading the default database, which the null path selects, happen
  // before the loop and are not timed.
  magic_t magic = magic_open(MAGIC_MIME_TYPE);
  magic_load(magic, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(magic_buffer(magic, text.data(), text.size()));
  magic_close(magic);
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_ParseData(benchmark::State& state) {
  using namespace syntax_parser;
  // The order must match the kinds in Text, because one argument selects both the table and the
  // sample. It has three entries, so the argument must stay within 0 to 2.
  const LexerTable* tables[] = {&EcmasLexer(), &CmdLexer(), &VbsLexer()};
  const std::string text = Text(static_cast<int>(state.range(0)), 2048);
  for (auto _ : state) {
    // Fresh zeroed counters in each iteration keep one parse from starting with the counts of the
    // one before.
    SyntaxCounters counters{};
    benchmark::DoNotOptimize(
        SyntaxParserWrapper::ParseData(&counters, 2048, *tables[state.range(0)],
                                       reinterpret_cast<const std::uint8_t*>(text.data())));
  }
  state.SetBytesProcessed(state.iterations() * 2048);
}

void Sizes(benchmark::internal::Benchmark* b) {
  // Registers 15 runs, five kinds by three sizes. Args passes the kind as range(0) and the size as
  // range(1), the order in which the benchmarks read them.
  for (int kind = 0; kind < 5; ++kind)
    for (int size : {4 << 10, 64 << 10, 1 << 20}) b->Args({kind, size});
}

BENCHMARK(BM_Agents)->Apply(Sizes);
BENCHMARK(BM_MagicBuffer)->Apply(Sizes);
// 0 JavaScript (jQuery), 1 batch, 2 VBScript.
BENCHMARK(BM_ParseData)->DenseRange(0, 2);

}  // namespace
