/*
 * Recognize runs its checks in a fixed order, and each can end the call: size, byte-order mark,
 * control bytes, the wish for more data, then the patterns. Every positive answer goes through
 * ReportFormat, which applies the caller's wanted formats and creates the verdict. The helpers are
 * static and keep no state, so a repeated call with a longer buffer judges it afresh.
 */
#include "format_recognizer/text/text_agent.h"

#include <algorithm>
#include <string>

#include "format_recognizer/placeholders/placeholder_agents.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/module_data/text_patterns.h"

namespace zun::format_recognizer {
namespace {

// DetectByteOrderMark reads four bytes unchecked and relies on this minimum.
constexpr std::size_t kMinimumSize = 4;
constexpr std::size_t kSearchedBytes = 4096;
// Below this much data a run that can get more asks for it first.
constexpr std::size_t kWantedBeforeMatching = 256;
constexpr std::uint32_t kConfidence = 90;

constexpr FormatDescriptor kDescriptors[] = {
    {kPlainTextFormat, 0, 4, 4096, 100, 75, 0}, {0xf9558ca0, 0, 4, 4096, 100, 75, 0},
    {0x3b516e84, 0, 4, 4096, 100, 75, 0},       {0xbe515c02, 0, 4, 4096, 100, 75, 0},
    {0x6b292e1f, 0, 4, 4096, 100, 75, 0},       {0xe0919a60, 0, 4, 4096, 100, 75, 0},
    {0x5a0f32fe, 1, 4, 4096, 100, 75, 0},       {0xf469ff32, 1, 4, 4096, 100, 75, 0},
};

// An unwanted format is refused before any verdict is created. A failed creation is returned
// unchanged.
result_t ReportFormat(IServiceLocator* locator, const AgentParams& params, std::uint32_t format_id,
                      IAgentVerdict** verdict, bool partial) noexcept {
  if (!IsWanted(params, format_id)) return results::kNotMatched;
  if (result_t r = CreateAgentVerdict(locator, nullptr, format_id, kConfidence, verdict); Failed(r))
    return r;
  return partial ? kPartialOk : results::kOk;
}

}  // namespace

std::span<const FormatDescriptor> TextAgent::Descriptors() noexcept { return kDescriptors; }

result_t TextAgent::GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                               std::uint32_t* count, const FormatDescriptor** table) noexcept {
  return AnnounceFormats(kDescriptors, version, descriptor_size, count, table);
}

// UTF-32 LE begins with the UTF-16 LE mark, so the next two bytes decide: FF FE 41 00 is UTF-16,
// FF FE 00 00 is UTF-32.
TextAgent::ByteOrderMark TextAgent::DetectByteOrderMark(const std::uint8_t* b) noexcept {
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return ByteOrderMark::kUtf8;
  if (b[0] == 0xFE && b[1] == 0xFF) return ByteOrderMark::kUtf16Be;
  if (b[0] == 0xFF && b[1] == 0xFE)
    return b[2] == 0 && b[3] == 0 ? ByteOrderMark::kUtf32Le : ByteOrderMark::kUtf16Le;
  if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return ByteOrderMark::kUtf32Be;
  return ByteOrderMark::kNone;
}

// Tab, line feed, form feed and carriage return pass, and so does every byte from 0x20 up.
bool TextAgent::HasControlCharacters(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
  return std::any_of(begin, end, [](std::uint8_t c) {
    return c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0C && c != 0x0D;
  });
}

std::uint32_t TextAgent::MatchPatterns(const std::uint8_t* begin, const std::uint8_t* end) {
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(end - begin), kSearchedBytes);
  // The compiled patterns search std::string ranges; the copy is at most 4 KiB.
  const std::string text(reinterpret_cast<const char*>(begin), n);
  // match holds iterators into text, so text has to outlive it. The first matching row wins, which
  // makes the table order significant.
  boost::xpressive::smatch match;
  for (const TextPattern& row : TextAgentPatterns())
    if (boost::xpressive::regex_search(text, match, row.regex)) return row.format_id;
  return 0;
}

result_t TextAgent::Recognize(const std::uint8_t* begin, const std::uint8_t* end,
                              const AgentParams* params, IAgentVerdict** verdict) noexcept {
  if (!begin || !end || end < begin || !params || !verdict) return results::kInvalidArgument;
  // Copying the text and running the patterns can throw, and an exception leaving this noexcept
  // method would end the process.
  try {
    const std::size_t n = static_cast<std::size_t>(end - begin);
    const bool more = params->moreDataFollows != 0;
    if (n < kMinimumSize) return more ? results::kBufferTooSmall : results::kNotMatched;
    // UTF-16 and UTF-32 hold zero bytes by nature: the mark alone decides.
    if (const ByteOrderMark mark = DetectByteOrderMark(begin);
        mark != ByteOrderMark::kNone && mark != ByteOrderMark::kUtf8)
      return ReportFormat(locator(), *params, kPlainTextFormat, verdict, false);
    // This precedes the request for more data because further bytes cannot undo a control byte.
    if (HasControlCharacters(begin, end)) return results::kNotMatched;
    if (more && n < kWantedBeforeMatching) return results::kBufferTooSmall;
    std::uint32_t format_id = MatchPatterns(begin, end);
    if (format_id == 0) format_id = kPlainTextFormat;
    // Past 4096 bytes more data cannot change the pattern search, so the answer is no longer
    // partial: 300 bytes with more to come give kPartialOk, 5000 give kOk.
    return ReportFormat(locator(), *params, format_id, verdict, more && n < kSearchedBytes);
  } catch (...) {
    return ResultFromCaughtException(tracer(), "TextAgent::Recognize: ");
  }
}

}  // namespace zun::format_recognizer
