#include "format_recognizer/script_syntax/script_syntax_agents.h"

#include <algorithm>

namespace zun::format_recognizer {
namespace syntax_parser {
namespace {

constexpr std::uint32_t kParsedAtMost = 2048;

std::uint32_t PlainScore(const SyntaxCounters& c) {
  return c.weakHits + 3 * c.mediumHits + 4 * c.strongHits;
}
std::uint32_t JavaScriptScore(const SyntaxCounters& c) {
  return c.weakHits + 3 * c.mediumHits + c.auxHits / 2 + 4 * c.strongHits;
}
std::uint32_t EightPerError(const SyntaxCounters& c) { return 8 * c.errors; }
std::uint32_t FourPerError(const SyntaxCounters& c) { return 4 * c.errors; }
std::uint32_t PerLine(const SyntaxCounters& c) { return 4 * (c.lines ? c.lines : 1); }
// Comments and strings are lines that prove little: they are taken off.
std::uint32_t PerLineOfCode(const SyntaxCounters& c) {
  const auto code_lines = static_cast<std::int32_t>(c.lines - c.auxHits);
  return 3 * (code_lines < 2 ? 1u : static_cast<std::uint32_t>(code_lines));
}

}  // namespace

const Scoring kVbsScoring{0x5a0f32fe, 7, &PlainScore, &EightPerError, &PerLine, 95, 90, &VbsLexer};
const Scoring kJavaScriptScoring{0x8940e804, 16, &JavaScriptScore, &EightPerError, &PerLineOfCode,
                                 95,         90, &EcmasLexer};
const Scoring kBatchScoring{0xf469ff32, 4, &PlainScore, &FourPerError, &PerLine, 75, 70, &CmdLexer};

Judgement Judge(const Scoring& scoring, const SyntaxCounters& counters, std::uint32_t parsed,
                bool more) noexcept {
  const std::uint32_t s = scoring.score(counters);
  const std::uint32_t p = scoring.penalty(counters);
  const bool prefix = more && parsed < kParsedAtMost;
  if (s > 0 && s >= p) {
    std::uint32_t k = (s - p) * 100 / scoring.divisor(counters);
    k = std::clamp<std::uint32_t>(k, 1, scoring.highestConfidence);
    return {prefix && k < scoring.partialBelow ? kPartialOk : results::kOk, k};
  }
  // Too little to judge (or a near miss of a prefix): ask for more.
  if (prefix && 2 * s > p) return {results::kBufferTooSmall, 0};
  if (p < 10) return {results::kBufferTooSmall, 0};
  return {results::kNotMatched, 0};
}

}  // namespace syntax_parser

result_t RecognizeScript(const syntax_parser::Scoring& scoring, IServiceLocator* locator,
                         ITracer* tracer, const std::uint8_t* begin, const std::uint8_t* end,
                         const AgentParams* params, IAgentVerdict** verdict) noexcept {
  if (!begin || !end || end < begin || !params || !verdict) return results::kInvalidArgument;
  const std::size_t n = static_cast<std::size_t>(end - begin);
  const bool more = params->moreDataFollows != 0;
  if (n < scoring.minimumSize) return more ? results::kBufferTooSmall : results::kNotMatched;
  const auto m = static_cast<std::uint32_t>(std::min<std::size_t>(n, 2048));

  syntax_parser::LexerTable table = scoring.lexer();
  table.tracer = InterfacePtr<ITracer>(tracer);
  syntax_parser::SyntaxCounters counters{};
  if (Failed(syntax_parser::SyntaxParserWrapper::ParseData(&counters, static_cast<std::int32_t>(m),
                                                           table, begin)))
    return results::kNotMatched;
  if (counters.foreign) return results::kNotMatched;

  const syntax_parser::Judgement judgement = Judge(scoring, counters, m, more);
  if (judgement.confidence == 0) return judgement.code;
  if (result_t r =
          CreateAgentVerdict(locator, nullptr, scoring.formatId, judgement.confidence, verdict);
      Failed(r))
    return r;
  return judgement.code;
}

}  // namespace zun::format_recognizer
