// The agents whose recognition has not landed yet. Each announces its real
// descriptor table, so that the format index and its join with the registry
// are whole, and answers every run with "not matched" (0x8000004a). The
// agents that read the data themselves also answer IIOFormatAgent.
#pragma once

#include <span>

#include "format_recognizer/core/agent.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

inline result_t AnnounceFormats(std::span<const FormatDescriptor> table, std::uint16_t* version,
                                std::uint16_t* descriptor_size, std::uint32_t* count,
                                const FormatDescriptor** out) noexcept {
  if (!version || !descriptor_size || !count || !out) return results::kInvalidArgument;
  *version = kAgentContractVersion;
  *descriptor_size = kDescriptorSize;
  *count = static_cast<std::uint32_t>(table.size());
  *out = table.data();
  return results::kOk;
}

template <const auto& kTable>
class PlaceholderAgent final : public ServiceObject<PlaceholderAgent<kTable>, IFormatAgent> {
 public:
  explicit PlaceholderAgent(IServiceLocator* locator)
      : ServiceObject<PlaceholderAgent<kTable>, IFormatAgent>(locator) {}
  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size, std::uint32_t* count,
                      const FormatDescriptor** table) noexcept override {
    return AnnounceFormats(kTable, version, descriptor_size, count, table);
  }
  result_t Recognize(const std::uint8_t*, const std::uint8_t*, const AgentParams*,
                     IAgentVerdict**) noexcept override {
    return results::kNotMatched;
  }
};

template <const auto& kTable>
class PlaceholderIoAgent final
    : public ServiceObject<PlaceholderIoAgent<kTable>, IFormatAgent, IIOFormatAgent> {
 public:
  explicit PlaceholderIoAgent(IServiceLocator* locator)
      : ServiceObject<PlaceholderIoAgent<kTable>, IFormatAgent, IIOFormatAgent>(locator) {}
  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size, std::uint32_t* count,
                      const FormatDescriptor** table) noexcept override {
    return AnnounceFormats(kTable, version, descriptor_size, count, table);
  }
  result_t Recognize(const std::uint8_t*, const std::uint8_t*, const AgentParams*,
                     IAgentVerdict**) noexcept override {
    return results::kNotMatched;
  }
  result_t Recognize(IIO*, const AgentParams*, IAgentVerdict**) noexcept override {
    return results::kNotMatched;
  }
};

}  // namespace zun::format_recognizer
