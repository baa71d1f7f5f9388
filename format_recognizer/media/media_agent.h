// What the media and container agents share: the answers to short data, the
// reports, the bounded advance over a header field, the read of an IO that
// may deliver fewer bytes per call, and the object base that announces an
// agent's table and checks the call before the agent's own walk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "format_recognizer/core/agent.h"
#include "format_recognizer/placeholders/placeholder_agents.h"
#include "zun/rtl/byte_reader.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer::media {

// The answer when the data ends before the agent can decide.
inline result_t ShortData(const AgentParams& params) noexcept {
  return params.moreDataFollows ? results::kBufferTooSmall : results::kNotMatched;
}

// `position` moved forward by `count`, never beyond `end`.
inline std::size_t ClampAdvance(std::size_t position, std::size_t end, std::uint64_t count) noexcept {
  if (position >= end) return end;
  return position + static_cast<std::size_t>(std::min<std::uint64_t>(count, end - position));
}

// Whether the bytes at `offset` are the letters of `text`.
inline bool MatchesAt(const ByteReader& data, std::size_t offset, std::string_view text) noexcept {
  std::span<const std::uint8_t> bytes = data.bytes();
  if (offset > bytes.size() || text.size() > bytes.size() - offset) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (bytes[offset + i] != static_cast<std::uint8_t>(text[i])) return false;
  return true;
}

// The verdict slot of one call.
class Reporter {
 public:
  Reporter(IServiceLocator* locator, const AgentParams& params, IAgentVerdict** slot) noexcept
      : locator_(locator), params_(params), slot_(slot) {}

  const AgentParams& params() const noexcept { return params_; }
  bool Wanted(std::uint32_t format_id) const noexcept { return IsWanted(params_, format_id); }

  // The report's failure, or 0.
  result_t Report(std::uint32_t format_id, std::uint32_t confidence) const noexcept {
    return CreateAgentVerdict(locator_, nullptr, format_id, confidence, slot_);
  }
  // The data ended before the decision: a lower confidence while more data is
  // announced and the run is not exact.
  result_t Partial(std::uint32_t format_id, std::uint32_t confidence) const noexcept {
    if (!params_.moreDataFollows) return results::kNotMatched;
    if (params_.exactMode) return results::kBufferTooSmall;
    if (result_t r = Report(format_id, confidence); Failed(r)) return r;
    return kPartialOk;
  }
  // Reports a format only when the run wants it.
  result_t ReportWanted(std::uint32_t format_id, std::uint32_t confidence) const noexcept {
    return Wanted(format_id) ? Report(format_id, confidence) : results::kNotMatched;
  }

 private:
  IServiceLocator* locator_;
  const AgentParams& params_;
  IAgentVerdict** slot_;
};

// Up to `count` bytes from the IO into `buffer`, over as many reads as the IO
// needs. A read that fails after some bytes came ends the data there, as a
// packed stream fails its read at the end; one that fails first is the
// answer. An IO that claims more than it was asked for is broken.
inline result_t ReadUpTo(IIO* io, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) noexcept {
  got = 0;
  while (got < count) {
    std::uint32_t done = 0;
    const result_t r = io->Read(buffer + got, count - got, &done);
    if (Failed(r)) return got ? results::kOk : r;
    if (done > count - got) return results::kUnexpected;
    if (done == 0) break;
    got += done;
  }
  return results::kOk;
}

// The object of agent `Agent` with the extra interfaces `More`. The agent
// gives `static std::span<const FormatDescriptor> Descriptors()` and
// `result_t Judge(ByteReader data, const Reporter& reporter)`.
template <class Agent, class... More>
class MediaAgent : public ServiceObject<Agent, IFormatAgent, More...> {
 public:
  explicit MediaAgent(IServiceLocator* locator) : ServiceObject<Agent, IFormatAgent, More...>(locator) {}

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size, std::uint32_t* count,
                      const FormatDescriptor** table) noexcept override {
    return AnnounceFormats(Agent::Descriptors(), version, descriptor_size, count, table);
  }
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override {
    if (!params || !verdict || (begin == nullptr) != (end == nullptr) || end < begin)
      return results::kInvalidArgument;
    return static_cast<Agent*>(this)->Judge(ByteReader(begin, static_cast<std::size_t>(end - begin)),
                                            Reporter(this->locator(), *params, verdict));
  }
};

}  // namespace zun::format_recognizer::media
