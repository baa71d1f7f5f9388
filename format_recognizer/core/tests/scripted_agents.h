// Agents whose descriptors and answers a test sets, in a creator table of
// up to eight slots. Every run is recorded.
#pragma once

#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "format_recognizer/core/agent.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer::testing {

struct AgentCall {
  std::size_t size;  // bytes handed over; for an IO run, what the agent read
  std::uint8_t moreDataFollows;
  std::uint8_t exactMode;
  std::vector<std::uint32_t> formats;
  bool throughIo;
};

// What one run answers: a code and the verdicts to leave, (format,
// confidence), the first made first (so the last is the chain's head).
struct Answer {
  result_t code = results::kNotMatched;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> verdicts;
};

struct Script {
  std::vector<FormatDescriptor> formats;
  std::uint16_t stride = 20;  // the descriptor size announced
  result_t formatsResult = 0;
  bool readsIo = false;  // answers IIOFormatAgent
  bool fails = false;    // the creator yields nothing
  std::function<Answer(std::span<const std::uint8_t> data, const AgentParams&)> answer;
  std::vector<AgentCall> calls;
};

inline Script g_scripts[8];

// The shared body of both agent classes.
template <int N>
class ScriptBody {
 public:
  ScriptBody() {
    const Script& s = g_scripts[N];
    table_.resize(s.formats.size() * s.stride + 1);
    for (std::size_t i = 0; i < s.formats.size(); ++i)
      std::memcpy(table_.data() + i * s.stride, &s.formats[i], sizeof(FormatDescriptor));
  }
  result_t Formats(std::uint16_t* version, std::uint16_t* size, std::uint32_t* count,
                   const FormatDescriptor** table) const {
    const Script& s = g_scripts[N];
    *version = 256;
    *size = s.stride;
    *count = static_cast<std::uint32_t>(s.formats.size());
    *table = reinterpret_cast<const FormatDescriptor*>(table_.data());
    return s.formatsResult;
  }
  result_t Run(IServiceLocator* locator, std::span<const std::uint8_t> data, const AgentParams& p,
               bool through_io, IAgentVerdict** slot) const {
    Script& s = g_scripts[N];
    s.calls.push_back({data.size(), p.moreDataFollows, p.exactMode, p.formats, through_io});
    if (!s.answer) return results::kNotMatched;
    const Answer a = s.answer(data, p);
    for (const auto& [format, confidence] : a.verdicts) {
      IAgentVerdict* previous = *slot;
      if (result_t r = CreateAgentVerdict(locator, previous, format, confidence, slot); Failed(r))
        return r;
      if (previous) previous->Release();
    }
    return a.code;
  }
  result_t RunIo(IServiceLocator* locator, IIO* io, const AgentParams& p,
                 IAgentVerdict** slot) const {
    std::uint8_t head[64] = {};
    std::uint32_t done = 0;
    (void)io->Read(head, sizeof head, &done);
    return Run(locator, {head, done}, p, true, slot);
  }

 private:
  std::vector<std::uint8_t> table_;
};

template <int N>
class ScriptedAgent final : public ServiceObject<ScriptedAgent<N>, IFormatAgent> {
 public:
  explicit ScriptedAgent(IServiceLocator* l) : ServiceObject<ScriptedAgent<N>, IFormatAgent>(l) {}
  result_t GetFormats(std::uint16_t* v, std::uint16_t* s, std::uint32_t* c,
                      const FormatDescriptor** t) noexcept override {
    return body_.Formats(v, s, c, t);
  }
  result_t Recognize(const std::uint8_t* b, const std::uint8_t* e, const AgentParams* p,
                     IAgentVerdict** slot) noexcept override {
    return body_.Run(this->locator(), {b, e}, *p, false, slot);
  }

 private:
  ScriptBody<N> body_;
};

template <int N>
class ScriptedIoAgent final
    : public ServiceObject<ScriptedIoAgent<N>, IFormatAgent, IIOFormatAgent> {
 public:
  explicit ScriptedIoAgent(IServiceLocator* l)
      : ServiceObject<ScriptedIoAgent<N>, IFormatAgent, IIOFormatAgent>(l) {}
  result_t GetFormats(std::uint16_t* v, std::uint16_t* s, std::uint32_t* c,
                      const FormatDescriptor** t) noexcept override {
    return body_.Formats(v, s, c, t);
  }
  result_t Recognize(const std::uint8_t* b, const std::uint8_t* e, const AgentParams* p,
                     IAgentVerdict** slot) noexcept override {
    return body_.Run(this->locator(), {b, e}, *p, false, slot);
  }
  result_t Recognize(IIO* io, const AgentParams* p, IAgentVerdict** slot) noexcept override {
    return body_.RunIo(this->locator(), io, *p, slot);
  }

 private:
  ScriptBody<N> body_;
};

template <int N>
IFormatAgent* CreateScripted(IServiceLocator* locator) {
  if (g_scripts[N].fails) return nullptr;
  if (g_scripts[N].readsIo) return CreateAgent<ScriptedIoAgent<N>>(locator);
  return CreateAgent<ScriptedAgent<N>>(locator);
}

inline constexpr AgentCreator kScriptedCreators[] = {
    &CreateScripted<0>, &CreateScripted<1>, &CreateScripted<2>, &CreateScripted<3>,
    &CreateScripted<4>, &CreateScripted<5>, &CreateScripted<6>, &CreateScripted<7>,
};

// The first `count` scripted agents as a creator table; clears every script.
inline std::span<const AgentCreator> ScriptedTable(std::size_t count) {
  return {kScriptedCreators, count};
}
inline void ResetScripts() {
  for (Script& s : g_scripts) s = Script{};
}

// A descriptor: format, subformat, minimum, wanted, cost, accuracy.
inline FormatDescriptor D(std::uint32_t format, std::uint32_t subformat, std::uint32_t minimum,
                          std::uint32_t wanted, std::uint8_t cost, std::uint8_t accuracy) {
  return {format, subformat, minimum, wanted, cost, accuracy, 0};
}

}  // namespace zun::format_recognizer::testing
