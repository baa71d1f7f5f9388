// The text and script agents and the script parse driver over any bytes.
// The first byte chooses: an agent (by its number in the recognizer's
// table: 1, 13, 20, 21, 22) with or without more data following, or the
// three languages' parse driver over the rest. The driver answers 0 or
// "unspecified"; an agent one of its codes, with a verdict exactly when it
// answers 0 or "partial".
#include <cstddef>
#include <cstdint>

#include "format_recognizer/script_syntax/script_syntax_agents.h"
#include "format_recognizer/text/script_comment_agent.h"
#include "format_recognizer/text/text_agent.h"
#include "zun/rtl/testing/test_services.h"

namespace {

using namespace zun;
using namespace zun::format_recognizer;

struct Agents {
  Agents() {
    agents[0] = CreateAgent<ScriptSyntaxAgent>(&locator);
    agents[1] = CreateAgent<TextAgent>(&locator);
    agents[2] = CreateAgent<ScriptSyntaxAgent2>(&locator);
    agents[3] = CreateAgent<VbsAgent>(&locator);
    agents[4] = CreateAgent<ScriptCommentAgent>(&locator);
    for (IFormatAgent* agent : agents)
      if (!agent) __builtin_trap();
  }
  zun::testing::TestLocator locator;
  IFormatAgent* agents[5];
};

void CheckAgent(IFormatAgent* agent, const std::uint8_t* data, std::size_t size, bool more) {
  std::uint16_t version, stride;
  std::uint32_t count;
  const FormatDescriptor* table;
  if (agent->GetFormats(&version, &stride, &count, &table) != 0) __builtin_trap();
  AgentParams params;
  for (std::uint32_t i = 0; i < count; ++i) params.formats.push_back(table[i].formatId);
  params.moreDataFollows = more ? 1 : 0;
  IAgentVerdict* verdict = nullptr;
  const result_t r = agent->Recognize(data, data + size, &params, &verdict);
  const bool reported = r == results::kOk || r == kPartialOk;
  if (!reported && r != results::kBufferTooSmall && r != results::kNotMatched) __builtin_trap();
  if (reported != (verdict != nullptr)) __builtin_trap();
  if (verdict) verdict->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Agents agents;
  if (size == 0) return 0;
  const std::uint8_t mode = data[0] % 11;
  ++data;
  --size;
  if (mode < 10) {
    CheckAgent(agents.agents[mode / 2], data, size, mode % 2 == 1);
    return 0;
  }
  using namespace syntax_parser;
  for (const LexerTable* table : {&VbsLexer(), &EcmasLexer(), &CmdLexer()}) {
    SyntaxCounters counters{};
    const result_t r =
        SyntaxParserWrapper::ParseData(&counters, static_cast<std::int32_t>(size), *table, data);
    if (r != 0 && r != results::kUnspecified) __builtin_trap();
  }
  return 0;
}
