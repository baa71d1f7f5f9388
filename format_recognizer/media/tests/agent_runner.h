// Runs one agent over bytes or an IO and collects its answer: the code and
// the verdict chain. Shared by the media and container agent tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format_recognizer/core/agent.h"
#include "format_recognizer/core/format_recognizer.h"
#include "format_recognizer/placeholders/agent_table.h"
#include "format_recognizer/testing/recognizer_services.h"

namespace zun::format_recognizer::testing {

// Files laid out byte by byte.
using Bytes = std::vector<std::uint8_t>;
inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes Zeros(std::size_t n) { return Bytes(n, 0); }
inline Bytes Le16(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
inline Bytes Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
inline Bytes Be16(std::uint32_t v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }
inline Bytes Be32(std::uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
inline Bytes Prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

struct AgentRun {
  result_t code = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;  // (format, confidence), head first
  bool operator==(const AgentRun&) const = default;
};

inline void PrintTo(const AgentRun& run, std::ostream* out) {
  *out << std::hex << "code 0x" << static_cast<std::uint32_t>(run.code);
  for (auto [id, confidence] : run.chain) *out << " {0x" << id << ", " << std::dec << confidence << std::hex << "}";
}

inline AgentRun Ok(std::uint32_t format, std::uint32_t confidence, result_t code = 0) {
  return {code, {{format, confidence}}};
}
inline AgentRun Code(result_t code) { return {code, {}}; }

struct RunMode {
  std::uint8_t more = 0;
  std::uint8_t exact = 0;
};

inline AgentRun Collect(result_t code, IAgentVerdict* head) {
  AgentRun run{code, {}};
  InterfacePtr<IAgentVerdict> at = InterfacePtr<IAgentVerdict>::Adopt(head);
  while (at) {
    std::uint32_t id = 0, confidence = 0;
    EXPECT_EQ(at->GetFormatId(&id), 0);
    EXPECT_EQ(at->GetConfidence(&confidence), 0);
    run.chain.emplace_back(id, confidence);
    InterfacePtr<IAgentVerdict> next;
    EXPECT_EQ(at->GetNext(next.Out()), 0);
    at = std::move(next);
  }
  return run;
}

inline AgentParams Params(std::vector<std::uint32_t> wanted, RunMode mode) {
  AgentParams params;
  params.formats = std::move(wanted);
  params.moreDataFollows = mode.more;
  params.exactMode = mode.exact;
  return params;
}

// Every format of an agent's table.
inline std::vector<std::uint32_t> AllFormats(IFormatAgent* agent) {
  std::uint16_t version = 0, size = 0;
  std::uint32_t count = 0;
  const FormatDescriptor* table = nullptr;
  EXPECT_EQ(agent->GetFormats(&version, &size, &count, &table), 0);
  std::vector<std::uint32_t> formats;
  for (std::uint32_t i = 0; i < count; ++i) formats.push_back(table[i].formatId);
  return formats;
}

inline AgentRun RunData(IFormatAgent* agent, const std::vector<std::uint8_t>& data, RunMode mode = {},
                        std::vector<std::uint32_t> wanted = {}) {
  // The bytes live in a block of their own so that a read past them shows.
  std::vector<std::uint8_t> copy(data);
  AgentParams params = Params(wanted.empty() ? AllFormats(agent) : std::move(wanted), mode);
  IAgentVerdict* head = nullptr;
  const result_t code = agent->Recognize(copy.data(), copy.data() + copy.size(), &params, &head);
  return Collect(code, head);
}

inline AgentRun RunIo(IIOFormatAgent* agent, IFormatAgent* table, IIO* io, RunMode mode = {},
                      std::vector<std::uint32_t> wanted = {}) {
  AgentParams params = Params(wanted.empty() ? AllFormats(table) : std::move(wanted), mode);
  IAgentVerdict* head = nullptr;
  const result_t code = agent->Recognize(io, &params, &head);
  return Collect(code, head);
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch folder of the test binary, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "media-agents-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a tool's command line quietly; whether it succeeded.
inline bool RunTool(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool HaveTool(const char* name) { return RunTool(std::string("command -v ") + name); }

// Runs `command` with "%s" naming the file `name` in `dir` and "%d" the
// folder; the file's bytes (none when the command failed).
inline std::vector<std::uint8_t> MakeToolFile(const ScratchDir& dir, const char* name, const char* command) {
  const std::string out = (dir.path() / name).string();
  std::string line = command;
  for (std::size_t at; (at = line.find("%s")) != std::string::npos;) line.replace(at, 2, out);
  for (std::size_t at; (at = line.find("%d")) != std::string::npos;) line.replace(at, 2, dir.path().string());
  EXPECT_TRUE(RunTool(line)) << line;
  return ReadFile(out);
}

// An IO recognizer of every format over the root of the shipped agents,
// which `root` keeps.
inline InterfacePtr<IIORecognizer> ShippedIoRecognizer(IServiceLocator* locator,
                                                       InterfacePtr<FormatRecognizer>& root,
                                                       bool exact = false) {
  FormatRecognizer* made = nullptr;
  EXPECT_EQ(CreateObject(locator, &made, AgentCreatorTable()), 0);
  root = InterfacePtr<FormatRecognizer>::Adopt(made);
  InterfacePtr<IIORecognizer> recognizer;
  RecognizerParams params{{kFormatAll}, static_cast<std::uint8_t>(exact)};
  if (root) {
    EXPECT_EQ(root->CreateIORecognizer(&params, recognizer.Out()), 0);
  }
  return recognizer;
}

// A file a tool makes and the format it is.
struct ToolFile {
  const char* name;
  const char* command;  // "%s" the file, "%d" its folder
  std::uint32_t format;
};

// The ffmpeg command lines of the tests: a test pattern and a tone.
#define ZUN_FFMPEG "ffmpeg -nostdin -hide_banner -loglevel error -y "
#define ZUN_TONE "-f lavfi -i sine=frequency=440:duration=0.5 "
#define ZUN_PATTERN "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.5 "

}  // namespace zun::format_recognizer::testing
