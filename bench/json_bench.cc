// Parsing and writing a JSON document of settings-like records (1 MB and
// 10 MB) with the document model, against nlohmann-json and RapidJSON on the
// same text. Each parse includes destroying the document; writes go to a
// string, compact and pretty.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "data_storage/json/json_parser.h"
#include "data_storage/json/json_sink.h"
#include "data_storage/json/json_writer.h"

namespace {

// Records of names, numbers, flags, lists, nested objects and escaped
// strings, until the text reaches `bytes`.
std::string MakeDocument(std::size_t bytes) {
  std::string text = R"({"version":3,"records":[)";
  // Has to hold the longest record: snprintf cuts off what does not fit, and a cut record would
  // make the document invalid JSON.
  char record[512];
  for (unsigned i = 0; text.size() < bytes; ++i) {
    // The values vary with i: record 0 has no leading comma and "enabled" false, record 1 has a
    // comma, true and a ratio of 0.142857. The raw literal keeps the doubled backslashes, so the
    // parsers meet real escapes in the path.
    std::snprintf(record, sizeof record,
                  R"(%s{"id":%u,"name":"record %u","enabled":%s,"ratio":%.6f,)"
                  R"("tags":["alpha","beta","gamma %u"],"limits":[%u,%u,%u],)"
                  R"("target":{"path":"C:\\Program Files\\Corvane\\%u.dat","when":)"
                  R"("2026-03-05 07:08:09.%06u","bytes":"00 0a ff %02x ","note":null}})",
                  i ? "," : "", i, i, i % 3 ? "true" : "false", i / 7.0, i % 100, i, i * 2, i * 3,
                  i, i % 1000000, i % 256);
    text += record;
  }
  // The size is tested before each record, so the text ends up longer than `bytes` by up to one
  // record and these two characters.
  text += "]}";
  return text;
}

// Builds each size once and keeps it, so the libraries all work on the same text. The reference
// stays valid when another size is added, since a std::map does not move its elements. 10 asks for
// 10485760 bytes.
const std::string& Document(std::size_t megabytes) {
  static std::map<std::size_t, std::string> documents;
  auto& text = documents[megabytes];
  if (text.empty()) text = MakeDocument(megabytes << 20);
  return text;
}

// Counts the input text for the write benchmarks as well, so compact and pretty runs are rated on
// the same number of bytes, whatever they put out.
void Finish(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// ---- Parse ----

void BM_Parse_Zun(benchmark::State& state) {
  const std::string& text = Document(state.range(0));
  for (auto _ : state) {
    zun::json::JsonSlot top = nullptr;
    if (zun::json::ParseJson(text, nullptr, &top) != 0) state.SkipWithError("parse failed");
    // Takes charge of the parsed tree and destroys it at the end of each iteration, inside the
    // timed part.
    zun::json::JsonValueHolder holder(top);
    benchmark::DoNotOptimize(top);
  }
  Finish(state, text);
}

void BM_Parse_Nlohmann(benchmark::State& state) {
  const std::string& text = Document(state.range(0));
  for (auto _ : state) {
    // No check is needed here: nlohmann's parse throws on bad input.
    nlohmann::json doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  Finish(state, text);
}

void BM_Parse_RapidJson(benchmark::State& state) {
  const std::string& text = Document(state.range(0));
  for (auto _ : state) {
    // A new document each time, so its memory pool is allocated and freed within the iteration, as
    // with the other two parsers.
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc);
  }
  Finish(state, text);
}

// ---- Write ----

void WriteZun(benchmark::State& state, const zun::json::JsonWriteOptions& options) {
  const std::string& text = Document(state.range(0));
  zun::json::JsonSlot top = nullptr;
  // Parsed once, ahead of the loop; only the writing is timed. The holder below keeps the tree
  // alive for all iterations.
  zun::json::ParseJson(text, nullptr, &top);
  const zun::json::JsonValueHolder holder(top);
  std::size_t written = 0;
  for (auto _ : state) {
    // The string starts empty in each iteration, so its growth is part of the measured cost. The
    // other two writers also begin with new output each time.
    zun::string_t out;
    zun::json::JsonStringSink sink(out);
    if (zun::json::WriteJson(top, sink, options) != 0) state.SkipWithError("write failed");
    written = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // Shows the size of the last output, since the throughput is based on the input and would not
  // reveal that one library writes more than another.
  state.counters["out_bytes"] = static_cast<double>(written);
  Finish(state, text);
}

void BM_Write_Zun_Compact(benchmark::State& state) { WriteZun(state, {-1, -1, 0}); }
void BM_Write_Zun_Pretty(benchmark::State& state) { WriteZun(state, {}); }

// An indent of -1 makes dump() write everything on one line; 2 puts each element on its own line,
// two spaces deeper per level.
void WriteNlohmann(benchmark::State& state, int indent) {
  const std::string& text = Document(state.range(0));
  const nlohmann::json doc = nlohmann::json::parse(text);
  std::size_t written = 0;
  for (auto _ : state) {
    const std::string out = doc.dump(indent);
    written = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["out_bytes"] = static_cast<double>(written);
  Finish(state, text);
}

void BM_Write_Nlohmann_Compact(benchmark::State& state) { WriteNlohmann(state, -1); }
void BM_Write_Nlohmann_Pretty(benchmark::State& state) { WriteNlohmann(state, 2); }

// The writer type picks the form: Writer is compact, PrettyWriter indents by four spaces unless
// told otherwise. Its out_bytes therefore differ from the nlohmann run with an indent of 2.
template <class Writer>
void WriteRapidJson(benchmark::State& state) {
  const std::string& text = Document(state.range(0));
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  std::size_t written = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer out;
    Writer writer(out);
    // Accept walks the document and sends each value to the writer as an event; the document
    // itself is not changed and serves every iteration.
    doc.Accept(writer);
    written = out.GetSize();
    benchmark::DoNotOptimize(out.GetString());
  }
  state.counters["out_bytes"] = static_cast<double>(written);
  Finish(state, text);
}

void BM_Write_RapidJson_Compact(benchmark::State& state) {
  WriteRapidJson<rapidjson::Writer<rapidjson::StringBuffer>>(state);
}
void BM_Write_RapidJson_Pretty(benchmark::State& state) {
  WriteRapidJson<rapidjson::PrettyWriter<rapidjson::StringBuffer>>(state);
}

// The arguments are megabytes and reach Document() through state.range(0), so each name yields a 1
// MB and a 10 MB run.
#define JSON_BENCH(name) BENCHMARK(name)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)

// Registered by task and not by library, so the three results to compare stand next to each other
// in the output.
JSON_BENCH(BM_Parse_Zun);
JSON_BENCH(BM_Parse_Nlohmann);
JSON_BENCH(BM_Parse_RapidJson);
JSON_BENCH(BM_Write_Zun_Compact);
JSON_BENCH(BM_Write_Nlohmann_Compact);
JSON_BENCH(BM_Write_RapidJson_Compact);
JSON_BENCH(BM_Write_Zun_Pretty);
JSON_BENCH(BM_Write_Nlohmann_Pretty);
JSON_BENCH(BM_Write_RapidJson_Pretty);

}  // namespace
