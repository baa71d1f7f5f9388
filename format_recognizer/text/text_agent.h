// TextAgent (agent 13): whether the data is text and, if so, which kind: a
// UTF-16 or UTF-32 byte-order mark makes it plain text at once, a control
// byte makes it no text, and otherwise the first row of the module's text
// pattern table found in the first 4096 bytes names the format (plain text
// when none is).
#pragma once

#include <cstdint>
#include <span>

#include "format_recognizer/core/agent.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

inline constexpr std::uint32_t kPlainTextFormat = 0xedc681b2;

class TextAgent final : public ServiceObject<TextAgent, IFormatAgent> {
 public:
  enum class ByteOrderMark { kNone, kUtf8, kUtf16Be, kUtf16Le, kUtf32Be, kUtf32Le };

  explicit TextAgent(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size, std::uint32_t* count,
                      const FormatDescriptor** table) noexcept override;
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override;

  static std::span<const FormatDescriptor> Descriptors() noexcept;
  // `bytes` holds at least four bytes.
  static ByteOrderMark DetectByteOrderMark(const std::uint8_t* bytes) noexcept;
  static bool HasControlCharacters(const std::uint8_t* begin, const std::uint8_t* end) noexcept;
  // The format of the first pattern found in the first 4096 bytes; 0 when none is.
  static std::uint32_t MatchPatterns(const std::uint8_t* begin, const std::uint8_t* end);
};

}  // namespace zun::format_recognizer
