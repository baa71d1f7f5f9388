/*
 * Reports formats whose fixed byte signatures match the data. The descriptor table is computed at
 * compile time from the same signature list, and GetFormats hands out a pointer to it. Recognize
 * runs the scanner, drops the formats the caller doesn't want and puts a verdict for each
 * remaining one in front of the chain in *verdict. That pointer is read before it is written, so
 * the caller must initialise it.
 */
#include "format_recognizer/signature/signature_agent.h"

#include "format_recognizer/signature/signatures.h"

namespace zun::format_recognizer {
namespace {

constexpr auto kDescriptors = signature_scanner::builder::BuildDescriptors<
    signature_scanner::kDescriptorCount>(signature_scanner::kSignatures);

}  // namespace

SignatureAgent::SignatureAgent(IServiceLocator* locator)
    : ServiceObject(locator), scanner_(&signature_scanner::ShippedSignatureData(), tracer()) {}

std::span<const FormatDescriptor> SignatureAgent::Descriptors() noexcept { return kDescriptors; }

result_t SignatureAgent::GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                                    std::uint32_t* count, const FormatDescriptor** table) noexcept {
  if (!version || !descriptor_size || !count || !table) return results::kInvalidArgument;
  *version = kAgentContractVersion;
  *descriptor_size = kDescriptorSize;
  *count = static_cast<std::uint32_t>(kDescriptors.size());
  *table = kDescriptors.data();
  return results::kOk;
}

result_t SignatureAgent::Recognize(const std::uint8_t* begin, const std::uint8_t* end,
                                   const AgentParams* params, IAgentVerdict** verdict) noexcept {
  if (!params || !verdict) return results::kInvalidArgument;
  try {
    signature_scanner::ScanResults found;
    const result_t scan = scanner_.RecognizeFormat(found, begin, end);
    result_t code;
    if (scan == results::kOk) {
      if (found.empty()) return results::kNotMatched;
      code = results::kOk;
    } else if (scan == signature_scanner::kMorePathsPending) {
      // Paths ran past the end of the data; that matters only if more data can still come.
      if (found.empty()) return params->moreDataFollows ? results::kBufferTooSmall : results::kNotMatched;
      code = params->moreDataFollows ? kPartialOk : results::kOk;
    } else {
      return scan;
    }
    bool reported = false;
    for (const auto& [format_id, confidence] : found) {
      if (!IsWanted(*params, format_id)) continue;
      IAgentVerdict* previous = *verdict;
      if (result_t r = CreateAgentVerdict(locator(), previous, format_id, confidence, verdict);
          Failed(r))
        return r;
      if (previous) previous->Release();
      reported = true;
    }
    // Something matched but nothing wanted. After a partial scan a longer path may still lead to a
    // wanted format, so more data is asked for.
    if (!reported) return code == kPartialOk ? results::kBufferTooSmall : results::kNotMatched;
    return code;
  } catch (...) {
    // The method is noexcept, so an exception that got out would end the process.
    return ResultFromCaughtException(tracer(), "SignatureAgent::Recognize: ");
  }
}

}  // namespace zun::format_recognizer
