// Arbitrary bytes into the format recognizer. The first byte picks the road
// (0: one agent's Recognize with all its formats; 1: that agent's
// IIOFormatAgent on a memory IO, where it has one; 2: the root's RecognizeIO;
// 3: a session fed in portions), the second the agent (its number modulo
// 23) and the mode (bit 7: exact), the third the portion size of a session.
// Besides the sanitizers it checks that every answer is one of the
// contract's and that verdicts name only wanted formats.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "format_recognizer/core/format_recognizer.h"
#include "format_recognizer/placeholders/agent_table.h"
#include "format_recognizer/testing/recognizer_services.h"

namespace {

using namespace zun;
using namespace zun::format_recognizer;
namespace rt = zun::format_recognizer::testing;

void Require(bool condition) {
  if (!condition) std::abort();
}

struct Setup {
  Setup() {
    services.tracer().set_max_level(0);
    Require(CreateObject(services.locator(), root.Out(), AgentCreatorTable()) == 0);
    for (int exact = 0; exact < 2; ++exact) {
      RecognizerParams params{{kFormatAll}, static_cast<std::uint8_t>(exact)};
      Require(root->CreateIORecognizer(&params, io[exact].Out()) == 0);
      Require(root->CreateStreamRecognizer(&params, stream[exact].Out()) == 0);
    }
  }
  rt::RecognizerServices services;
  InterfacePtr<FormatRecognizer> root;
  InterfacePtr<IIORecognizer> io[2];
  InterfacePtr<IStreamRecognizer> stream[2];
};

// Checks the chain against the wanted formats and releases it.
void CheckVerdicts(result_t r, IAgentVerdict* head, const std::vector<std::uint32_t>& wanted) {
  if (r == 0 || r == kPartialOk) Require(head != nullptr);
  InterfacePtr<IAgentVerdict> at = InterfacePtr<IAgentVerdict>::Adopt(head);
  while (at) {
    std::uint32_t id = 0, confidence = 0;
    Require(at->GetFormatId(&id) == 0 && at->GetConfidence(&confidence) == 0);
    bool listed = false;
    for (std::uint32_t w : wanted) listed = listed || w == id;
    Require(listed && confidence <= 100);
    InterfacePtr<IAgentVerdict> next;
    Require(at->GetNext(next.Out()) == 0);
    at = std::move(next);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  if (size < 3) return 0;
  const std::uint8_t road = data[0] % 4;
  const std::uint32_t agent = (data[1] & 0x7F) % kAgentCount;
  const int exact = data[1] >> 7;
  const std::size_t portion = 1 + data[2] * 17;
  const std::uint8_t* begin = data + 3;
  const std::uint8_t* end = data + size;
  const AgentRecord& record = setup.root->agents()[agent];

  AgentParams params;
  params.formats = record.formats;
  params.exactMode = static_cast<std::uint8_t>(exact);
  params.moreDataFollows = data[2] & 1;
  switch (road) {
    case 0: {
      IAgentVerdict* head = nullptr;
      const result_t r = record.agent->Recognize(begin, end, &params, &head);
      Require(r == 0 || r == kPartialOk || r == results::kBufferTooSmall ||
              r == results::kNotMatched || r == results::kFalse);
      CheckVerdicts(r, head, params.formats);
      break;
    }
    case 1: {
      if (!record.ioAgent) break;
      auto io = rt::MakeMemoryIo(std::vector<std::uint8_t>(begin, end));
      params.moreDataFollows = 0;
      IAgentVerdict* head = nullptr;
      const result_t r = record.ioAgent->Recognize(io.get(), &params, &head);
      CheckVerdicts(r, head, params.formats);
      break;
    }
    case 2: {
      auto io = rt::MakeMemoryIo(std::vector<std::uint8_t>(begin, end));
      RecognitionInfo info;
      InterfacePtr<IRecognitionResult> result;
      const result_t r = setup.io[exact]->RecognizeIO(nullptr, io.get(), &info, result.Out());
      Require(r == 0 || r == results::kFalse);
      Require((r == 0) == (info.certainty != 0) && (r == 0) == static_cast<bool>(result));
      break;
    }
    default: {
      std::vector<IoProperty> properties;
      if (data[2] & 2) {
        properties.resize(1);
        properties[0].id = kIoPropertySize;
        properties[0].value = Variant::Of<variant_tags::kUInt64>(end - begin);
      }
      InterfacePtr<IStreamRecognitionSession> session;
      Require(setup.stream[exact]->CreateSession(&properties, session.Out()) == 0);
      RecognitionInfo info;
      for (const std::uint8_t* at = begin; at < end;) {
        const std::size_t n = std::min<std::size_t>(portion, end - at);
        const ConstByteRange range{at, at + n};
        const result_t r = session->ProcessPortion(&range, &info);
        Require(r == 0 || r == kPartialOk || r == results::kBufferTooSmall || r == results::kFalse);
        at += n;
      }
      break;
    }
  }
  return 0;
}
