// Three agents that tell binary formats by fixed structures at known offsets:
//   ExecutableAgent (agent 8)  "MZ" files: the kinds of PE image, read from
//                              the PE headers, section table and CLR header
//   CafeBabeAgent (agent 4)    CA FE BA BE: a class file or a multi-
//                              architecture executable, by the next word
//   DiscImageAgent (agent 19)  optical disc images, by the volume structure
//                              descriptor identifiers of sectors 16 and 17
#pragma once

#include <cstdint>
#include <span>

#include "format_recognizer/core/agent.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

class ExecutableAgent final : public ServiceObject<ExecutableAgent, IFormatAgent, IIOFormatAgent> {
 public:
  explicit ExecutableAgent(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                      std::uint32_t* count, const FormatDescriptor** table) noexcept override;
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override;
  result_t Recognize(IIO* io, const AgentParams* params, IAgentVerdict** verdict) noexcept override;

  static std::span<const FormatDescriptor> Descriptors() noexcept;
};

class CafeBabeAgent final : public ServiceObject<CafeBabeAgent, IFormatAgent> {
 public:
  explicit CafeBabeAgent(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                      std::uint32_t* count, const FormatDescriptor** table) noexcept override;
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override;

  static std::span<const FormatDescriptor> Descriptors() noexcept;
};

class DiscImageAgent final : public ServiceObject<DiscImageAgent, IFormatAgent, IIOFormatAgent> {
 public:
  explicit DiscImageAgent(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                      std::uint32_t* count, const FormatDescriptor** table) noexcept override;
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override;
  result_t Recognize(IIO* io, const AgentParams* params, IAgentVerdict** verdict) noexcept override;

  static std::span<const FormatDescriptor> Descriptors() noexcept;
  // "BEA01", "BOOT2", "CD001", "CDW02", "NSR02", "NSR03" or "TEA01".
  static bool CheckVolumeIdentifier(std::span<const std::uint8_t> identifier) noexcept;
};

}  // namespace zun::format_recognizer
