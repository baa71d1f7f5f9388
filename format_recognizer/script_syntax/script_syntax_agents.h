// The script syntax agents: VbsAgent (agent 21), ScriptSyntaxAgent (agent 1,
// JavaScript) and ScriptSyntaxAgent2 (agent 20, batch files). Each runs its
// language's scanner and parser over the first 2048 bytes and weighs what
// the grammar recognised against the errors it met.
#pragma once

#include <cstdint>
#include <span>

#include "format_recognizer/core/agent.h"
#include "format_recognizer/script_syntax/syntax_parser.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

namespace syntax_parser {

// What one agent makes of a parse's counters.
struct Scoring {
  std::uint32_t formatId;
  std::uint32_t minimumSize;
  std::uint32_t (*score)(const SyntaxCounters&);
  std::uint32_t (*penalty)(const SyntaxCounters&);
  std::uint32_t (*divisor)(const SyntaxCounters&);
  std::uint32_t highestConfidence;
  std::uint32_t partialBelow;  // a verdict below this from a prefix is partial
  const LexerTable& (*lexer)() noexcept;
};

struct Judgement {
  result_t code;             // the agent's answer when no verdict fails to be made
  std::uint32_t confidence;  // 0: no verdict
};

// `parsed` bytes were parsed of a prefix when `more` is set.
Judgement Judge(const Scoring& scoring, const SyntaxCounters& counters, std::uint32_t parsed,
                bool more) noexcept;

extern const Scoring kVbsScoring;
extern const Scoring kJavaScriptScoring;
extern const Scoring kBatchScoring;

}  // namespace syntax_parser

template <const syntax_parser::Scoring& kScoring, const FormatDescriptor& kDescriptor>
class ScriptSyntaxAgentOf final
    : public ServiceObject<ScriptSyntaxAgentOf<kScoring, kDescriptor>, IFormatAgent> {
 public:
  explicit ScriptSyntaxAgentOf(IServiceLocator* locator)
      : ServiceObject<ScriptSyntaxAgentOf, IFormatAgent>(locator) {}

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size, std::uint32_t* count,
                      const FormatDescriptor** table) noexcept override;
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override;

  static std::span<const FormatDescriptor> Descriptors() noexcept { return {&kDescriptor, 1}; }
};

// Runs one scoring's language over the data (shared by the three agents).
result_t RecognizeScript(const syntax_parser::Scoring& scoring, IServiceLocator* locator,
                         ITracer* tracer, const std::uint8_t* begin, const std::uint8_t* end,
                         const AgentParams* params, IAgentVerdict** verdict) noexcept;

inline constexpr FormatDescriptor kVbsDescriptor{0x5a0f32fe, 0, 7, 2048, 100, 75, 0};
inline constexpr FormatDescriptor kJavaScriptDescriptor{0x8940e804, 0, 16, 2048, 100, 75, 0};
inline constexpr FormatDescriptor kBatchDescriptor{0xf469ff32, 0, 4, 2048, 100, 75, 0};

using VbsAgent = ScriptSyntaxAgentOf<syntax_parser::kVbsScoring, kVbsDescriptor>;
using ScriptSyntaxAgent =
    ScriptSyntaxAgentOf<syntax_parser::kJavaScriptScoring, kJavaScriptDescriptor>;
using ScriptSyntaxAgent2 = ScriptSyntaxAgentOf<syntax_parser::kBatchScoring, kBatchDescriptor>;

template <const syntax_parser::Scoring& kScoring, const FormatDescriptor& kDescriptor>
result_t ScriptSyntaxAgentOf<kScoring, kDescriptor>::GetFormats(
    std::uint16_t* version, std::uint16_t* descriptor_size, std::uint32_t* count,
    const FormatDescriptor** table) noexcept {
  if (!version || !descriptor_size || !count || !table) return results::kInvalidArgument;
  *version = kAgentContractVersion;
  *descriptor_size = kDescriptorSize;
  *count = 1;
  *table = &kDescriptor;
  return results::kOk;
}

template <const syntax_parser::Scoring& kScoring, const FormatDescriptor& kDescriptor>
result_t ScriptSyntaxAgentOf<kScoring, kDescriptor>::Recognize(const std::uint8_t* begin,
                                                               const std::uint8_t* end,
                                                               const AgentParams* params,
                                                               IAgentVerdict** verdict) noexcept {
  return RecognizeScript(kScoring, this->locator(), this->tracer(), begin, end, params, verdict);
}

}  // namespace zun::format_recognizer
