// ScriptCommentAgent (agent 22): tells JavaScript, VBScript and batch files
// apart in one cheap pass that scores comment markers at line starts and a
// fixed set of four-byte keywords, stopping as soon as the score settles.
#pragma once

#include <cstdint>
#include <span>

#include "format_recognizer/core/agent.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

class ScriptCommentAgent final : public ServiceObject<ScriptCommentAgent, IFormatAgent> {
 public:
  explicit ScriptCommentAgent(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size, std::uint32_t* count,
                      const FormatDescriptor** table) noexcept override;
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override;

  static std::span<const FormatDescriptor> Descriptors() noexcept;
};

}  // namespace zun::format_recognizer
