// ZipContainerAgent (agent 15): ZIP archives and the packages built on them
// (Office Open XML documents, XPS, OpenDocument, OpenOffice text, Java
// archives), told apart by a walk over the local file headers at the start
// of the data and the content of a "[Content_Types].xml" entry (inflated
// when deflated) or of a leading stored "mimetype" entry. A data agent only.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "format_recognizer/core/agent.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

class ZipContainerAgent final : public ServiceObject<ZipContainerAgent, IFormatAgent> {
 public:
  explicit ZipContainerAgent(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                      std::uint32_t* count, const FormatDescriptor** table) noexcept override;
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override;

  static std::span<const FormatDescriptor> Descriptors() noexcept;
};

namespace zip_agent {

// The inflated text of a deflated entry, at most this many bytes.
inline constexpr std::size_t kInflateLimit = 32768;

// Raw deflate data inflated into `out`; false when the input was not all
// consumed or the output would pass the limit.
bool InflateRaw(std::span<const std::uint8_t> compressed, std::vector<std::uint8_t>& out);

}  // namespace zip_agent

}  // namespace zun::format_recognizer
