// SignatureAgent (agent 12): fixed byte signatures at fixed offsets near the
// start of the data, for 48 formats in 50 descriptors, through one walk of
// the signature graph.
#pragma once

#include <span>

#include "format_recognizer/core/agent.h"
#include "format_recognizer/signature/signature_scanner.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

class SignatureAgent final : public ServiceObject<SignatureAgent, IFormatAgent> {
 public:
  explicit SignatureAgent(IServiceLocator* locator);

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                      std::uint32_t* count, const FormatDescriptor** table) noexcept override;
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override;

  static std::span<const FormatDescriptor> Descriptors() noexcept;

 private:
  signature_scanner::SignatureScanner scanner_;
};

}  // namespace zun::format_recognizer
