// Arbitrary bytes into the media and container agents, by agent number, in
// data mode (with and without more data announced, exact and not) and, for
// the agents that read an IO, over a memory IO that delivers short reads.
// Besides the sanitizers it checks that an agent answers one of the agent
// codes, leaves a verdict exactly when it recognized, and reads no more
// than 1 MiB and a pack header's few bytes from an IO. ZUN_FUZZ_AGENTS lists
// the agent numbers the target reaches.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "format_recognizer/placeholders/agent_table.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"

namespace {

using namespace zun;
using namespace zun::format_recognizer;

constexpr std::uint32_t kAgents[] = {ZUN_FUZZ_AGENTS};
constexpr std::uint64_t kIoReadLimit = 0x100000 + 18;

void Require(bool condition) {
  if (!condition) std::abort();
}

void Check(result_t code, IAgentVerdict* verdict) {
  const bool recognized = code == results::kOk || code == kPartialOk;
  Require(recognized || code == results::kNotMatched || code == results::kBufferTooSmall);
  Require(recognized == (verdict != nullptr));
  if (verdict) verdict->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zun::testing::TestLocator locator;
  if (size < 1) return 0;
  const std::uint32_t number = kAgents[data[0] % std::size(kAgents)];
  const bool io_mode = data[0] & 0x80;
  ++data, --size;
  InterfacePtr<IFormatAgent> agent = InterfacePtr<IFormatAgent>::Adopt(AgentCreatorTable()[number](&locator));
  Require(agent != nullptr);
  std::uint16_t version = 0, stride = 0;
  std::uint32_t count = 0;
  const FormatDescriptor* table = nullptr;
  Require(agent->GetFormats(&version, &stride, &count, &table) == 0);
  AgentParams params;
  for (std::uint32_t i = 0; i < count; ++i) params.formats.push_back(table[i].formatId);

  InterfacePtr<IIOFormatAgent> io_agent;
  if (io_mode && Succeeded(agent->QueryInterface(IIOFormatAgent::kIid, io_agent.OutVoid()))) {
    // Reads of 1 to 700 bytes; the stream is never moved back, so its
    // position is what the agent read.
    auto io = InterfacePtr<zun::testing::TestStream>::Adopt(
        new zun::testing::TestStream(std::vector<std::uint8_t>(data, data + size)));
    io->ShortReads(static_cast<std::uint32_t>(size), 700);
    IAgentVerdict* verdict = nullptr;
    Check(io_agent->Recognize(io.get(), &params, &verdict), verdict);
    Require(io->position() <= kIoReadLimit);
    return 0;
  }
  for (std::uint8_t mode = 0; mode < 4; ++mode) {
    params.moreDataFollows = mode & 1;
    params.exactMode = mode >> 1;
    IAgentVerdict* verdict = nullptr;
    Check(agent->Recognize(data, data + size, &params, &verdict), verdict);
  }
  return 0;
}
