// OfficeContainerAgent (agent 0): cabinet files ("MSCF"), and the packages
// that are cabinets underneath, told by the names of the first files: a note
// package (first file ".one" or ".onetoc2"), a signed database package (one
// folder, one ".accdb" or ".accde" file, a signedData block right after the
// cabinet) and a form template (a ".xsf" among the first seven files).
#pragma once

#include <cstdint>
#include <span>

#include "format_recognizer/core/agent.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

class OfficeContainerAgent final
    : public ServiceObject<OfficeContainerAgent, IFormatAgent, IIOFormatAgent> {
 public:
  explicit OfficeContainerAgent(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                      std::uint32_t* count, const FormatDescriptor** table) noexcept override;
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override;
  result_t Recognize(IIO* io, const AgentParams* params, IAgentVerdict** verdict) noexcept override;

  static std::span<const FormatDescriptor> Descriptors() noexcept;
};

}  // namespace zun::format_recognizer
