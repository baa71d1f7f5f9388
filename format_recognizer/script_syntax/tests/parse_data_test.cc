// The parse driver over the three languages: the counter vectors of each
// language's scanner and grammar, the parser's ends (accepted, abandoned,
// out of stack) with their counts kept, and the driver's failures with
// their trace line.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "format_recognizer/script_syntax/parser_support.h"
#include "format_recognizer/script_syntax/syntax_parser.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::format_recognizer::syntax_parser {
namespace {

// lines, strongHits, mediumHits, weakHits, auxHits, errors, foreign
using Vector = std::array<std::uint32_t, 7>;

Vector ToVector(const SyntaxCounters& c) {
  return {c.lines, c.strongHits, c.mediumHits, c.weakHits, c.auxHits, c.errors, c.foreign};
}

Vector Parse(const LexerTable& table, std::string_view text) {
  SyntaxCounters counters{};
  EXPECT_EQ(SyntaxParserWrapper::ParseData(&counters, static_cast<std::int32_t>(text.size()), table,
                                           reinterpret_cast<const std::uint8_t*>(text.data())),
            0);
  return ToVector(counters);
}

// The parser's own result, with the counts it left.
int ParseResult(const LexerTable& table, std::string_view text, SyntaxCounters* counters) {
  ScannerHandle scanner = nullptr;
  EXPECT_EQ(table.init(&scanner), 0);
  EXPECT_NE(table.scanBytes(text.data(), static_cast<int>(text.size()), scanner), nullptr);
  table.setLineNumber(0, scanner);
  const int result = table.parse(scanner, counters);
  counters->lines = static_cast<std::uint32_t>(table.getLineNumber(scanner));
  table.destroy(scanner);
  return result;
}

struct Case {
  std::string text;
  Vector counters;
};

void ExpectVectors(const LexerTable& table, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Parse(table, c.text), c.counters) << "text: " << c.text;
}

TEST(EcmasParse, CounterVectors) {
  ExpectVectors(
      EcmasLexer(),
      {
          {"x = 1\ny = 2;\n", {1, 0, 0, 0, 0, 0, 0}},
          {"var s = 'ab\ncd';\n", {1, 0, 0, 0, 0, 1, 0}},
          {"BREAK;\n", {1, 1, 0, 0, 0, 0, 0}},
          {"/* a\r\nb*/ x;\n", {2, 1, 0, 0, 2, 0, 0}},
          {"x = 1;\x1c y;\n", {0, 1, 0, 0, 0, 0, 1}},
          {"x = '\x1c';\n", {1, 1, 0, 0, 1, 0, 0}},
          {"x = 1; \xc3\xa9\n", {1, 1, 0, 0, 0, 2, 0}},
          {"a === b;\n", {1, 1, 1, 0, 0, 0, 0}},
          {"var a = 1;\nfunction f(x) { if (x === 1) { return x; } return 0; }\nvar r = /ab+c/g;\n",
           {3, 5, 2, 3, 0, 0, 0}},
          {"var o = {a: 1, b: 'x',};\n", {1, 1, 2, 0, 1, 0, 0}},
          {"// note\r\nx.hasOwnProperty('a');\n", {2, 1, 1, 0, 2, 0, 0}},
          {std::string("x = 1;\n\0y = 2;\n", 15), {1, 1, 0, 0, 0, 0, 1}},
      });
}

// Lines end in CR LF.
TEST(VbsParse, CounterVectors) {
  ExpectVectors(VbsLexer(),
                {
                    {"Option Explicit\r\nDim x, y\r\nx = 1\r\nIf x = 1 Then\r\n  MsgBox "
                     "\"Hello\"\r\nEnd If\r\n"
                     "Sub Foo(ByVal a)\r\n  WScript.Echo a\r\nEnd Sub\r\nFoo 2\r\n",
                     {10, 3, 7, 1, 4, 0, 0}},
                    {"Class Foo\r\n"
                     "  Private m\r\n"
                     "  Public Property Get X()\r\n"
                     "    X = m\r\n"
                     "  End Property\r\n"
                     "  Public Function Bar(ByRef a, b)\r\n"
                     "    Bar = a\r\n"
                     "  End Function\r\n"
                     "End Class\r\n"
                     "Set o = New Foo\r\n"
                     "For i = 1 To 10 Step 2\r\n"
                     "  Select Case i\r\n"
                     "    Case 1, 3\r\n"
                     "      WScript.Echo \"odd\"\r\n"
                     "    Case Else\r\n"
                     "      Exit For\r\n"
                     "  End Select\r\n"
                     "Next\r\n"
                     "For Each k In arr: x = k: Next\r\n"
                     "Do While i < 20\r\n"
                     "  i = i + 1\r\n"
                     "Loop\r\n"
                     "With o\r\n"
                     "  .Bar 1, 2\r\n"
                     "End With\r\n"
                     "On Error Resume Next\r\n",
                     {26, 11, 9, 11, 7, 0, 0}},
                    {"If x Then y = 1\r\nIf x Then y = 1\r\n", {2, 1, 0, 2, 2, 0, 0}},
                    {"' note\r\nx = 1.5\r\n", {2, 0, 0, 0, 1, 0, 0}},
                    {"REM note\r\nx = 1.5\r\n", {2, 0, 0, 1, 1, 0, 0}},
                    {"x = \"abc\r\ny = 2\r\n", {2, 0, 0, 0, 1, 2, 0}},
                    {"x = = 2\r\ny = 3\r\n", {2, 0, 0, 0, 1, 1, 0}},
                    {"x = 1 : If x Then y = 1\r\n", {1, 0, 0, 0, 1, 1, 0}},
                    {"x = 1\r\nIf x Then y = 1\r\n", {2, 1, 0, 1, 2, 0, 0}},
                    {"Sub A\r\nx = 1 : If x Then y = 1\r\nEnd Sub\r\n", {3, 2, 2, 1, 2, 0, 0}},
                    {"If x Then : y = 1\r\nz = 2\r\nEnd If\r\n", {3, 1, 1, 1, 2, 0, 0}},
                    {"If x Then : y = 1\r\nz = 2\r\n", {2, 0, 0, 1, 2, 0, 0}},
                    {"If x Then\r\nElseIf y Then\r\nz = 1\r\nEnd If\r\n", {4, 0, 0, 1, 1, 2, 0}},
                    {"Sub A(b) : x = 1 : End Sub\r\n", {1, 0, 1, 0, 0, 1, 0}},
                    {"Sub A(b) x = 1 : End Sub\r\n", {1, 1, 2, 0, 1, 0, 0}},
                    {"Sub A : x = 1 : End Sub\r\n", {1, 1, 2, 0, 1, 0, 0}},
                    {"Sub A :\r\nx = 1\r\nEnd Sub\r\n", {3, 1, 2, 0, 1, 0, 0}},
                    // Colons before a line end are an error outside procedure heads; the
                    // stray Next on the next line is absorbed with it.
                    {"For i = 1 To 2 :\r\nNext\r\n", {2, 0, 0, 1, 0, 1, 0}},
                    {"Dim a:\r\n", {1, 1, 1, 0, 0, 1, 0}},
                    {"Dim a\r\n", {1, 1, 1, 0, 0, 0, 0}},
                    {"msgbox vbCrLf\r\n", {1, 0, 1, 0, 1, 0, 0}},
                    {"x = a[1]\r\n", {1, 0, 0, 0, 1, 2, 0}},
                    {"x = 1\r\n\x1cy = 2\r\n", {1, 0, 0, 0, 1, 0, 1}},
                    {"x = 1 ; y\r\n", {1, 0, 0, 0, 0, 1, 0}},
                    {"x = 1 _\r\n  + 2\r\n", {2, 0, 0, 0, 1, 0, 0}},
                });
}

TEST(CmdParse, CounterVectors) {
  ExpectVectors(CmdLexer(),
                {
                    {"@echo off\r\n", {1, 0, 1, 1, 0, 0, 0}},
                    {"dir|more\n", {1, 0, 0, 0, 1, 0, 0}},
                    {"dir | more\n", {1, 1, 0, 2, 0, 0, 0}},
                    {"call setup.bat\n", {1, 1, 1, 0, 0, 0, 0}},
                    {"copy \"%src%\" b\n", {1, 1, 1, 0, 0, 0, 0}},
                    {"copy \"%src% x\" b\n", {1, 1, 0, 0, 0, 0, 0}},
                    {"copy \"abc\n", {1, 0, 0, 0, 0, 2, 0}},
                    {"if exist a.txt (echo yes) else (echo no)\n", {1, 0, 0, 2, 0, 0, 0}},
                    {"if errorlevel 1 goto err\n", {1, 2, 1, 0, 0, 0, 0}},
                    {"remark\n", {1, 0, 0, 0, 1, 0, 0}},
                    {"rem remark\n", {1, 0, 0, 1, 0, 0, 0}},
                    {"123\n", {1, 0, 0, 0, 1, 0, 0}},
                    {"123a x\n", {1, 0, 0, 0, 1, 0, 0}},
                    // Line feeds only in rules that cannot match one: none counted.
                    {"echo a", {0, 0, 0, 1, 0, 0, 0}},
                    {"setlocal enabledelayedexpansion\nipconfig /all\n", {2, 1, 2, 1, 0, 0, 0}},
                    {"copy \"open", {0, 0, 0, 0, 0, 1, 0}},
                    {std::string("dir\0\x01x\n", 7), {1, 0, 0, 1, 0, 0, 0}},
                });
}

// The command words come from one list: a word of each table, counted or not.
TEST(CmdParse, CommandWordsOfTheList) {
  ExpectVectors(CmdLexer(), {
                                {"regedt32\n", {1, 0, 1, 1, 0, 0, 0}},
                                {"ftype\n", {1, 0, 0, 1, 0, 0, 0}},
                                {"python x.py\n", {1, 1, 1, 0, 0, 0, 0}},
                                {"xcopy a b\n", {1, 1, 0, 0, 0, 0, 0}},
                                {"goto xcopy\n", {1, 1, 0, 0, 0, 0, 0}},
                                {"path\n", {1, 0, 0, 1, 0, 0, 0}},
                            });
}

// An error at the very end, while the parser still recovers inside a
// regular-expression literal, abandons the parse; the counts stay.
TEST(EcmasParse, ErrorAtTheEndWhileRecoveringAborts) {
  SyntaxCounters counters{};
  EXPECT_EQ(ParseResult(EcmasLexer(), "var a = 1;\nx = /ab", &counters), 1);
  EXPECT_EQ(ToVector(counters), (Vector{1, 1, 0, 0, 0, 0, 0}));
}

// The stacks start with 200 entries and double up to 10000: 500 levels of
// parentheses are accepted, 10001 exhaust them, and the counts stay.
TEST(EcmasParse, StacksGrowToTheirBound) {
  const auto nested = [](int depth) {
    return "var a = 1;\nx = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";\n";
  };
  SyntaxCounters counters{};
  EXPECT_EQ(ParseResult(EcmasLexer(), nested(500), &counters), 0);
  EXPECT_EQ(ToVector(counters), (Vector{2, 2, 0, 0, 0, 0, 0}));
  counters = {};
  EXPECT_EQ(ParseResult(EcmasLexer(), nested(10001), &counters), 2);
  EXPECT_EQ(ToVector(counters), (Vector{1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Parse(EcmasLexer(), nested(10001)), (Vector{1, 1, 0, 0, 0, 0, 0}));
}

TEST(ParseData, EmptyRangeIsNeverScanned) {
  LexerTable table = EcmasLexer();
  table.init = [](ScannerHandle*) -> int {
    ADD_FAILURE() << "scanned";
    return 1;
  };
  SyntaxCounters counters{};
  EXPECT_EQ(SyntaxParserWrapper::ParseData(&counters, 0, table, nullptr), 0);
  EXPECT_EQ(SyntaxParserWrapper::ParseData(&counters, -1, table, nullptr), 0);
  EXPECT_EQ(ToVector(counters), Vector{});
}

class ParseDataFailure : public ::testing::Test {
 protected:
  ParseDataFailure() : table_(EcmasLexer()) { table_.tracer = InterfacePtr<ITracer>(&tracer_); }
  result_t Run(std::string_view text) {
    return SyntaxParserWrapper::ParseData(&counters_, static_cast<std::int32_t>(text.size()),
                                          table_,
                                          reinterpret_cast<const std::uint8_t*>(text.data()));
  }
  std::string Line(const char* message) {
    return std::string("format_recognizer::syntax_parser::SyntaxParserWrapper::ParseData: ") +
           message + ", res=-2147483573";
  }

  zun::testing::TestTracer tracer_;
  LexerTable table_;
  SyntaxCounters counters_{};
};

TEST_F(ParseDataFailure, ScannerThatCannotBeMade) {
  table_.init = [](ScannerHandle*) { return 1; };
  EXPECT_EQ(Run("x;"), results::kUnspecified);
  EXPECT_EQ(tracer_.last(), Line("Cannot initialize lexer"));
}

TEST_F(ParseDataFailure, BufferThatCannotBeSet) {
  table_.scanBytes = [](const char*, int, ScannerHandle) -> void* { return nullptr; };
  EXPECT_EQ(Run("x;"), results::kUnspecified);
  EXPECT_EQ(tracer_.last(), Line("Cannot set buffer to lexer"));
}

// A scanner's fatal error (here its allocation refused: a length no run can
// have) throws instead of ending the process; the driver answers and traces.
TEST_F(ParseDataFailure, ScannerFatalErrorIsCaught) {
  table_.scanBytes = [](const char* data, int, ScannerHandle scanner) {
    return EcmasLexer().scanBytes(data, -5, scanner);
  };
  EXPECT_EQ(Run("x;"), results::kUnspecified);
  EXPECT_EQ(tracer_.last(), Line("out of dynamic memory in yy_scan_bytes()"));
}

// A scanner that throws inside the parse: the parser's call of it ends the
// input instead, so the parser frees its stacks, and the exception is
// thrown again after the parse, once.
TEST_F(ParseDataFailure, ScannerFailureInsideTheParseOutlivesIt) {
  table_.parse = [](ScannerHandle scanner, SyntaxCounters*) -> int {
    int value = 0;
    const auto lex = [](int*, void*) -> int { throw ScannerError("jammed"); };
    if (GuardedLex<int>(lex, &value, scanner) != 0) return 1;
    ThrowPendingScannerFailure();
    return 0;
  };
  EXPECT_EQ(Run("x;"), results::kUnspecified);
  EXPECT_EQ(tracer_.last(), Line("jammed"));
  EXPECT_FALSE(PendingScannerFailure().error);
}

TEST_F(ParseDataFailure, ExceptionWithoutMessage) {
  table_.parse = [](ScannerHandle, SyntaxCounters*) -> int { throw 1; };
  EXPECT_EQ(Run("x;"), results::kUnspecified);
  EXPECT_EQ(tracer_.last(), Line("(null)"));
}

TEST_F(ParseDataFailure, NothingIsTracedOnSuccess) {
  EXPECT_EQ(Run("x;"), 0);
  EXPECT_TRUE(tracer_.lines().empty());
}

}  // namespace
}  // namespace zun::format_recognizer::syntax_parser
