// The text agent and the script-comment agent: the byte-order marks, the
// control-byte rule, the pattern rows in table order, the more-data rules and
// the wanted formats; the comment agent's scoring, its early end and its
// give-up on binary bytes.
#include <gtest/gtest.h>

#include <string>

#include "format_recognizer/testing/agent_test.h"
#include "format_recognizer/text/script_comment_agent.h"
#include "format_recognizer/text/text_agent.h"

namespace zun::format_recognizer {
namespace {

using testing::AgentRun;
using testing::FormatsOf;
using testing::RunAgent;

constexpr std::uint32_t kPlain = kPlainTextFormat;
constexpr std::uint32_t kHtml = 0x3b516e84;
constexpr std::uint32_t kWebArchive = 0xe0919a60;
constexpr std::uint32_t kMail = 0xbe515c02;
constexpr std::uint32_t kDrawing = 0x6b292e1f;
constexpr std::uint32_t kBatch = 0xf469ff32;
constexpr std::uint32_t kVbs = 0x5a0f32fe;
constexpr std::uint32_t kJs = 0x8940e804;
constexpr result_t kMore = results::kBufferTooSmall;
constexpr result_t kNo = results::kNotMatched;

// Takes ints so that zero bytes and values above 0x7F can be listed without casts; push_back keeps
// embedded zeros, which a C string would cut off.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Filler that no pattern matches, to bring a text to a given size.
std::string Padded(std::string text, std::size_t size) {
  while (text.size() < size) text += text.size() % 64 == 63 ? '\n' : 'x';
  // Text already long enough comes back unchanged. Filler puts a newline at index 63, 127 and so
  // on, so it adds no control byte that the text agent rejects.
  return text;
}

using TextAgentTest = testing::AgentTest<TextAgent>;
using ScriptCommentAgentTest = testing::AgentTest<ScriptCommentAgent>;

using Chain = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// One case: the input, whether more data follows, the expected result code, and the expected
// verdicts as pairs of format and confidence. An empty chain means that no verdict may come back.
struct Row {
  const char* name;
  std::string data;
  std::uint8_t more;
  result_t code;
  Chain chain;
};

// The rows pin the order of the agent's checks as well as their outcomes. Two bytes with a control
// byte and more to come ask for data, because the size check runs first; 100 bytes with a control
// byte are refused, because that check runs before the one for 256 bytes.
TEST_F(TextAgentTest, AnswersPerTheRules) {
  // 300 lies between the 256 bytes needed before matching and the 4096 searched, so with more data
  // to come the answer is partial.
  const std::string plain300 = Padded("Plain words.\n", 300);
  // Inputs with zero bytes need Bytes or an explicit length, as a bare literal would end at the
  // first zero. Where an input could fit several patterns, the expected format shows which table
  // row has to come first.
  const Row rows[] = {
      {"too short", "abc", 0, kNo, {}},
      {"too short, more", "abc", 1, kMore, {}},
      {"utf-16 le holds zeros", Bytes({0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}), 0, 0, {{kPlain, 90}}},
      {"utf-16 le even when more follows", Bytes({0xFF, 0xFE, 0x41, 0x00}), 1, 0, {{kPlain, 90}}},
      {"utf-32 le", Bytes({0xFF, 0xFE, 0x00, 0x00, 0x41, 0, 0, 0}), 0, 0, {{kPlain, 90}}},
      {"utf-16 be", Bytes({0xFE, 0xFF, 0x00, 0x41, 0x01, 0x02}), 0, 0, {{kPlain, 90}}},
      {"utf-32 be", Bytes({0x00, 0x00, 0xFE, 0xFF, 0, 0, 0, 0x41}), 0, 0, {{kPlain, 90}}},
      {"utf-8 mark is searched as text", Bytes({0xEF, 0xBB, 0xBF, 'a', 0x01}), 0, kNo, {}},
      {"vertical tab is a control byte", "Some text\x0bmore text", 0, kNo, {}},
      {"form feed is not", "Some text\x0cmore text", 0, 0, {{kPlain, 90}}},
      {"zero byte without a mark", std::string("text\0text", 9), 0, kNo, {}},
      {"high bytes are text", "caf\xc3\xa9 \xff\xfe!", 0, 0, {{kPlain, 90}}},
      {"mail on a later line", "Hello\nFrom: x", 0, 0, {{kMail, 90}}},
      {"saved page before mail", "From: <Saved by editor>", 0, 0, {{kWebArchive, 90}}},
      {"content location", "MIME\r\nContent-Location: file:///c:/a", 0, 0, {{kWebArchive, 90}}},
      {"drawing", "<?xml?><VisioDocument xmlns='x'>", 0, 0, {{kDrawing, 90}}},
      {"batch echo", "  @echo off\r\n", 0, 0, {{kBatch, 90}}},
      {"batch rem", "@REM nothing\r\n", 0, 0, {{kBatch, 90}}},
      {"vbs before html", "<html>\n  dim x\n</html>", 0, 0, {{kVbs, 90}}},
      {"createobject", "Set o = CreateObject (\"x\")", 0, 0, {{kVbs, 90}}},
      {"html", "<!DOCTYPE html><p>hi", 0, 0, {{kHtml, 90}}},
      {"a link is html", "see <A HREF=\"x\">", 0, 0, {{kHtml, 90}}},
      {"plain", "just some words", 0, 0, {{kPlain, 90}}},
      {"100 bytes, more follows", Padded("", 100), 1, kMore, {}},
      {"300 bytes, more follows", plain300, 1, kPartialOk, {{kPlain, 90}}},
      {"5000 bytes, more follows", Padded("", 5000), 1, 0, {{kPlain, 90}}},
      {"control byte before the more-data rule", "a\x01", 1, kMore, {}},
      {"control byte at 100 bytes", Padded("\x01", 100), 1, kNo, {}},
      // Only the first 4096 bytes are searched; the control test reads them all.
      {"pattern past 4096", Padded("", 4096) + "<html>", 0, 0, {{kPlain, 90}}},
      {"control byte past 4096", Padded("", 4096) + "\x02", 0, kNo, {}},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row name tells
  // which one failed.
  for (const Row& row : rows) {
    const AgentRun run = Run(row.data, row.more);
    EXPECT_EQ(run.code, row.code) << row.name;
    EXPECT_EQ(run.chain, row.chain) << row.name;
  }
}

// The third argument lists the wanted formats. The second case covers the byte-order mark, which
// returns early but has to pass the same filter.
TEST_F(TextAgentTest, ReportsOnlyWantedFormats) {
  EXPECT_EQ(Run("just some words", 0, {kHtml}).code, kNo);
  EXPECT_EQ(Run(Bytes({0xFF, 0xFE, 0x41, 0x00}), 0, {kHtml}).code, kNo);
  // A found pattern decides even when its format is not wanted: no fallback
  // to plain text.
  EXPECT_EQ(Run("<html><body>", 0, {kPlain}).code, kNo);
  EXPECT_EQ(Run("<html><body>", 0, {kHtml}).chain, (Chain{{kHtml, 90}}));
}

// With the allocator set to fail, the error has to reach the caller as itself. Turned into
// kNotMatched, it would look like a real answer about the data.
TEST_F(TextAgentTest, VerdictFailureIsPassedOn) {
  services_.allocator().fail_at(1);
  const AgentRun run = Run("just some words");
  EXPECT_TRUE(Failed(run.code));
  EXPECT_NE(run.code, kNo);
  EXPECT_TRUE(run.chain.empty());
}

// Position matters here: the last two rows carry VBScript and batch with subformat 1, so
// reordering the agent's table breaks this test.
TEST_F(TextAgentTest, AnnouncesItsDescriptors) {
  const std::span<const FormatDescriptor> table = testing::Announced(agent_.get());
  ASSERT_EQ(table.size(), 8u);
  EXPECT_EQ(table[0].formatId, kPlain);
  EXPECT_EQ(table[6].formatId, kVbs);
  EXPECT_EQ(table[6].subformat, 1u);
  EXPECT_EQ(table[7].formatId, kBatch);
  EXPECT_EQ(table[7].subformat, 1u);
}

// Most inputs sit close to the threshold of 4 points, so a changed weight or bonus shows up here.
// "@echo" reaches 2 + 2 = 4 and matches, while "echo" alone stops at 2. Two labels give 2 + 2 = 4,
// but a single apostrophe gives 2.
TEST_F(ScriptCommentAgentTest, AnswersPerTheRules) {
  // The "var" row starts with a newline on purpose: there the word scores 3 + 2 = 5, while at the
  // very first byte it gets no line bonus and stays at 3. The last row holds 16 bad bytes, enough
  // to pass both the minimum size and the limit of 10.
  const Row rows[] = {
      {"too short", "// short", 0, kNo, {}},
      {"too short, more", "// short", 1, kMore, {}},
      {"line comment at the first byte", "// comment\nvar x = 1;\n", 0, 0, {{kJs, 95}}},
      {"block comment", "/* a comment */\nx();", 0, 0, {{kJs, 95}}},
      {"comment after blank lines", "\n\n  \t// c\nmore text here", 0, 0, {{kJs, 95}}},
      {"slash not at a line start", "x = 1; // comment here\n", 0, kNo, {}},
      {"echo with the at-sign bonus", "@echo off\r\nset x=1\r\n", 0, 0, {{kBatch, 50}}},
      {"echo alone is too little", "echo off and on and on\r\n", 0, kNo, {}},
      {"rem line", "rem a remark line\r\n", 0, 0, {{kBatch, 50}}},
      {"label lines", ":start\r\n:loop\r\nrem x\r\n", 0, 0, {{kBatch, 50}}},
      {"vbs comment only", "' just a comment line\r\n", 0, kNo, {}},
      {"vbs comment only, more", "' just a comment line\r\n", 1, kMore, {}},
      {"vbs comment and dim", "' comment\r\ndim x\r\nx = 1\r\n", 0, 0, {{kVbs, 50}}},
      {"on error", "on error resume next\r\n", 0, 0, {{kVbs, 50}}},
      {"on e without rror", "on eagles wings we fly\r\n", 0, kNo, {}},
      {"var at a line start", "\nvar x = 1; y = 2;", 0, 0, {{kJs, 95}}},
      {"this dot", "this.x = 1; this.y = 2;", 0, 0, {{kJs, 95}}},
      {"partial below 512", "// comment\nvar x = 1;\n", 1, kPartialOk, {{kJs, 95}}},
      {"nothing scored", "the plain words of a letter", 0, kNo, {}},
      {"nothing scored, more", "the plain words of a letter", 1, kNo, {}},
      {"bad bytes give up", std::string(16, '\xff'), 0, kNo, {}},
  };
  for (const Row& row : rows) {
    const AgentRun run = Run(row.data, row.more);
    EXPECT_EQ(run.code, row.code) << row.name;
    EXPECT_EQ(run.chain, row.chain) << row.name;
  }
}

// Equal jsHits and vbsHits keep the candidate set last in the pass, with
// confidence 50: "new " (js 1, JavaScript, score 1), an apostrophe at a line
// start (vbs 1, VBScript, score 3), "on e" without "rror" (score 4); the next
// ordinary byte ends the pass.
TEST_F(ScriptCommentAgentTest, TiedHitsKeepTheLastCandidate) {
  // These 19 bytes clear the 16-byte minimum. A confidence of 95 here would mean that JavaScript
  // had won outright.
  const AgentRun run = Run("new x\n'on each day\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.chain, (Chain{{kVbs, 50}}));
}

// When the winner is not wanted the answer is no match; the agent does not offer another language
// instead.
TEST_F(ScriptCommentAgentTest, ReportsOnlyWantedFormats) {
  EXPECT_EQ(Run("// comment\nvar x = 1;\n", 0, {kVbs, kBatch}).code, kNo);
  EXPECT_EQ(Run("// comment\nvar x = 1;\n", 0, {kJs}).chain, (Chain{{kJs, 95}}));
}

}  // namespace
}  // namespace zun::format_recognizer
