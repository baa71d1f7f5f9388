// RIFF: the form type at offset 8 and the chunks that must open it.
#include "format_recognizer/media/media_agents.h"

namespace zun::format_recognizer {
namespace {

// Recognizes three RIFF forms by the type at offset 8 and the chunk names that follow it. Judge
// refuses data without the signature as soon as four bytes are there, then tries each form only if
// the run wants it. A form that matches decides the answer, so the later ones are not tried.
constexpr std::uint32_t kAvi = 0xF745BD92;
constexpr std::uint32_t kWave = 0x534DD3F0;
constexpr std::uint32_t kCdda = 0xB6C6A9DE;

constexpr FormatDescriptor kRiffFormats[] = {
    {kAvi, 0, 4, 32, 0, 100, 0},
    {kWave, 0, 4, 32, 0, 100, 0},
    {kCdda, 0, 4, 32, 0, 100, 0},
};

// WAVE and CDDA open with their "fmt " chunk.
result_t JudgeFmtForm(const ByteReader& data, const media::Reporter& reporter, std::uint32_t format) {
  // Judge has already matched the form type, so 12 to 15 bytes earn a partial verdict instead of
  // the plain short-data answer.
  if (data.size() < 16) return reporter.Partial(format, 75);
  if (!media::MatchesAt(data, 12, "fmt ")) return results::kNotMatched;
  return reporter.Report(format, 100);
}

}  // namespace

std::span<const FormatDescriptor> RiffAgent::Descriptors() noexcept { return kRiffFormats; }

result_t RiffAgent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  if (data.size() < 4) return media::ShortData(reporter.params());
  if (!media::MatchesAt(data, 0, "RIFF")) return results::kNotMatched;
  if (data.size() < 12) return media::ShortData(reporter.params());
  if (reporter.params().formats.empty()) return results::kNotMatched;

  if (reporter.Wanted(kWave) && media::MatchesAt(data, 8, "WAVE"))
    return JudgeFmtForm(data, reporter, kWave);
  if (reporter.Wanted(kAvi) && media::MatchesAt(data, 8, "AVI ")) {
    if (data.size() < 32) return reporter.Partial(kAvi, 75);
    // The gaps at 16 and 28 are the chunk sizes, which are not checked; the last one ends at byte
    // 32, the length demanded above.
    if (!media::MatchesAt(data, 12, "LIST") || !media::MatchesAt(data, 20, "hdrl") ||
        !media::MatchesAt(data, 24, "avih"))
      return results::kNotMatched;
    return reporter.Report(kAvi, 100);
  }
  if (reporter.Wanted(kCdda) && media::MatchesAt(data, 8, "CDDA"))
    return JudgeFmtForm(data, reporter, kCdda);
  return results::kNotMatched;
}

}  // namespace zun::format_recognizer
