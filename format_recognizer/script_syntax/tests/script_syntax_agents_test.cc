// The script syntax agents: the scoring table of each agent over counter
// records, and whole runs over real text for the size rules, the 2048-byte
// bound, foreign bytes and the wanted formats' indifference.
#include <gtest/gtest.h>

#include <string>

#include "format_recognizer/script_syntax/script_syntax_agents.h"
#include "format_recognizer/testing/agent_test.h"

namespace zun::format_recognizer {
namespace {

using syntax_parser::Judge;
using syntax_parser::Scoring;
using syntax_parser::SyntaxCounters;
using testing::AgentRun;
using testing::RunAgent;
using Chain = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr result_t kMore = results::kBufferTooSmall;
constexpr result_t kNo = results::kNotMatched;

struct JudgeCase {
  const char* name;
  const Scoring* scoring;
  SyntaxCounters counters;  // lines, strong, medium, weak, aux, errors, foreign
  std::uint32_t parsed;
  bool more;
  result_t code;
  std::uint32_t confidence;
};

TEST(ScriptScoring, JudgesCountersPerAgent) {
  const Scoring* js = &syntax_parser::kJavaScriptScoring;
  const Scoring* bat = &syntax_parser::kBatchScoring;
  const Scoring* vbs = &syntax_parser::kVbsScoring;
  const JudgeCase cases[] = {
      // VBScript: S = 12, P = 8, no lines: 100, capped to 95.
      {"vbs cap", vbs, {0, 3, 0, 0, 0, 1, 0}, 100, false, 0, 95},
      {"vbs 50", vbs, {500, 250, 0, 0, 0, 0, 0}, 2048, false, 0, 50},
      // Confidence 89 from a prefix is partial, 90 is not.
      {"vbs 89 partial", vbs, {100, 89, 0, 0, 0, 0, 0}, 2047, true, kPartialOk, 89},
      {"vbs 90 whole", vbs, {100, 90, 0, 0, 0, 0, 0}, 2047, true, 0, 90},
      {"vbs far below", vbs, {1, 0, 1, 0, 0, 2, 0}, 100, true, kNo, 0},
      {"vbs far below at the end", vbs, {1, 0, 1, 0, 0, 2, 0}, 100, false, kNo, 0},
      {"vbs nothing", vbs, {1, 0, 0, 0, 0, 0, 0}, 100, false, kMore, 0},
      // S = 12, P = 8, no lines: 4 * 100 / 4 = 100, capped.
      {"batch cap", bat, {0, 3, 0, 0, 0, 2, 0}, 100, false, 0, 75},
      {"js cap", js, {0, 3, 0, 0, 0, 1, 0}, 100, false, 0, 95},
      // S = 1000 over 500 lines: 1000 * 100 / 2000.
      {"batch 50", bat, {500, 250, 0, 0, 0, 0, 0}, 2048, false, 0, 50},
      {"batch partial below 70", bat, {10, 6, 0, 3, 0, 0, 0}, 100, true, kPartialOk, 67},
      {"batch 70 is whole", bat, {10, 7, 0, 0, 0, 0, 0}, 100, true, 0, 70},
      {"batch 2048 bytes is whole", bat, {10, 6, 0, 3, 0, 0, 0}, 2048, true, 0, 67},
      {"rounding down to 0 gives 1", bat, {2000, 0, 0, 1, 0, 0, 0}, 2048, false, 0, 1},
      // Nothing recognised, no error: more data, even at the end.
      {"nothing", bat, {3, 0, 0, 0, 0, 0, 0}, 100, false, kMore, 0},
      // S = 3 < P = 16: not more than half, not a small penalty.
      {"far below", js, {1, 0, 1, 0, 0, 2, 0}, 100, true, kNo, 0},
      {"near miss of a prefix", js, {1, 0, 3, 0, 0, 2, 0}, 100, true, kMore, 0},
      {"near miss at the end", js, {1, 0, 3, 0, 0, 2, 0}, 100, false, kNo, 0},
      {"small penalty", bat, {1, 0, 0, 1, 0, 2, 0}, 100, false, kMore, 0},
      // JavaScript: D = lines - auxHits, 1 below 2 (a negative difference too).
      {"js negative D", js, {3, 1, 0, 0, 5, 0, 0}, 100, false, 0, 95},
      {"js D of 6", js, {10, 1, 1, 0, 4, 0, 0}, 100, false, 0, 50},
      {"js half the aux", js, {100, 2, 0, 0, 7, 0, 0}, 2048, false, 0, 3},
  };
  for (const JudgeCase& c : cases) {
    const syntax_parser::Judgement j = Judge(*c.scoring, c.counters, c.parsed, c.more);
    EXPECT_EQ(j.code, c.code) << c.name;
    EXPECT_EQ(j.confidence, c.confidence) << c.name;
  }
}

// The agents read no wanted formats: a list without theirs still reports.
template <class Agent>
class ScriptAgentTest : public testing::AgentTest<Agent> {
 protected:
  AgentRun Run(std::string_view data, std::uint8_t more = 0) {
    return testing::AgentTest<Agent>::Run(data, more, {0x12345678});
  }
};

using VbsAgentTest = ScriptAgentTest<VbsAgent>;
using JavaScriptAgentTest = ScriptAgentTest<ScriptSyntaxAgent>;
using BatchAgentTest = ScriptAgentTest<ScriptSyntaxAgent2>;

std::string Repeated(std::string_view line, std::size_t size) {
  std::string text;
  while (text.size() < size) text += line;
  return text;
}

TEST_F(JavaScriptAgentTest, RunsOverTheData) {
  // 3 lines: S = 3 + 6 + 0 + 20 = 29; D = 3, so 29 * 100 / 9 = 322, capped.
  const std::string script =
      "var a = 1;\nfunction f(x) { if (x === 1) { return x; } return 0; }\nvar r = /ab+c/g;\n";
  EXPECT_EQ(Run(script).chain, (Chain{{0x8940e804, 95}}));
  EXPECT_EQ(Run(script, 1).code, 0);
  EXPECT_EQ(Run("var a = 1;\nb;", 1).code, kMore);  // 12 bytes, below 16
  EXPECT_EQ(Run("var a = 1;\nb;", 0).code, kNo);
  // A foreign byte decides whatever was counted before it.
  EXPECT_EQ(Run(script + "\x01").code, kNo);
  EXPECT_EQ(Run(std::string(script).insert(10, 1, '\0')).code, kNo);
  // Only the first 2048 bytes are parsed: a byte 0x01 beyond does nothing,
  // and a verdict is whole although more follows.
  const std::string long_script = Repeated("x = y + 1;\n", 5000) + "\x01";
  const AgentRun run = Run(long_script, 1);
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(run.chain.size(), 1u);
}

TEST_F(BatchAgentTest, RunsOverTheData) {
  EXPECT_EQ(Run("ab", 1).code, kMore);
  EXPECT_EQ(Run("ab", 0).code, kNo);
  const AgentRun run = Run("@echo off\r\nrem note\r\ngoto end\r\n:end\r\n");
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(run.chain.size(), 1u);
  EXPECT_EQ(run.chain[0].first, 0xf469ff32u);
  // Errors that outweigh twice what was recognised: not a batch file.
  EXPECT_EQ(Run("for for for for\nfor for for for\nfor for\n").code, kNo);
}

TEST_F(VbsAgentTest, RunsOverTheData) {
  const std::string script =
      "Option Explicit\r\nDim x, y\r\nx = 1\r\nIf x = 1 Then\r\n  MsgBox \"Hello\"\r\nEnd If\r\n"
      "Sub Foo(ByVal a)\r\n  WScript.Echo a\r\nEnd Sub\r\nFoo 2\r\n";
  // (1 + 21 + 12) * 100 / 40.
  EXPECT_EQ(Run(script).chain, (Chain{{0x5a0f32fe, 85}}));
  EXPECT_EQ(Run(script, 1).code, kPartialOk);
  EXPECT_EQ(Run("Dim a\r", 1).code, kMore);  // 6 bytes
  EXPECT_EQ(Run("Dim a\r", 0).code, kNo);
  EXPECT_EQ(Run("x = 1\r\n\x01").code, kNo);
}

TEST_F(BatchAgentTest, AnnouncesItsDescriptor) {
  const std::span<const FormatDescriptor> table = testing::Announced(agent_.get());
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].formatId, 0xf469ff32u);
  EXPECT_EQ(table[0].minimumSize, 4u);
  EXPECT_EQ(table[0].bytesWanted, 2048u);
}

}  // namespace
}  // namespace zun::format_recognizer
