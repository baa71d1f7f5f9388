// MPEG program streams: the pack start code 00 00 01 BA after the leading
// zeros, and a system header 00 00 01 BB where an MPEG-1 or MPEG-2 pack
// header ends.
#include "format_recognizer/media/media_agents.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t kProgramStream = 0xE2FE78F7;
constexpr FormatDescriptor kProgramStreamFormats[] = {{kProgramStream, 0, 4, kWholeData, 50, 100, 0}};

constexpr std::uint32_t kBlockSize = 512;
// The bytes from the candidate that the pack check looks at.
constexpr std::uint32_t kPackBytes = 18;
// Where the system header may start: after an MPEG-1 pack header, or up to
// seven bytes further for an MPEG-2 header's extra bytes.
constexpr std::size_t kSystemHeaderFrom = 10;
constexpr int kSystemHeaderPlaces = 8;

// `candidate` is the byte after the leading zeros of the pack start code.
result_t CheckPack(const ByteReader& data, std::size_t candidate, const media::Reporter& reporter) noexcept {
  const std::size_t end = data.size();
  if (candidate > end || end - candidate < 2) return media::ShortData(reporter.params());
  if (!media::MatchesAt(data, candidate, "\x01\xBA")) return results::kNotMatched;
  const bool more = reporter.params().moreDataFollows != 0;
  int looked = 0;
  for (std::size_t at = candidate + kSystemHeaderFrom; looked < kSystemHeaderPlaces && at < end; ++at, ++looked) {
    std::uint8_t b = 1;
    (void)data.PeekU8At(at, b);
    if (b != 0) continue;
    if (end - at < 4) {
      if (result_t r = reporter.Report(kProgramStream, 80); Failed(r)) return r;
      return more ? kPartialOk : results::kOk;
    }
    if (media::MatchesAt(data, at, std::string_view("\x00\x00\x01\xBB", 4)))
      return reporter.Report(kProgramStream, 100);
  }
  if (result_t r = reporter.Report(kProgramStream, 80); Failed(r)) return r;
  return !more || looked == kSystemHeaderPlaces ? results::kOk : kPartialOk;
}

}  // namespace

std::span<const FormatDescriptor> MpegProgramStreamAgent::Descriptors() noexcept {
  return kProgramStreamFormats;
}

result_t MpegProgramStreamAgent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  if (data.size() < 4) return results::kBufferTooSmall;
  std::span<const std::uint8_t> bytes = data.bytes();
  if (bytes[0] != 0 || bytes[1] != 0) return results::kNotMatched;
  std::size_t candidate = 2;
  while (candidate < bytes.size() && bytes[candidate] == 0) ++candidate;
  if (candidate == bytes.size()) return media::ShortData(reporter.params());
  return CheckPack(data, candidate, reporter);
}

result_t MpegProgramStreamAgent::Recognize(IIO* io, const AgentParams* params,
                                           IAgentVerdict** verdict) noexcept {
  if (!io || !params || !verdict) return results::kInvalidArgument;
  std::uint8_t block[kBlockSize + kPackBytes];
  // A stream of zeros is given up after kZeroLimit bytes rather than read to
  // its end.
  for (std::uint64_t streamed = 0; streamed < kZeroLimit; streamed += kBlockSize) {
    std::uint32_t got = 0;
    if (Failed(media::ReadUpTo(io, block, kBlockSize, got)) || got < 4)
      return results::kNotMatched;
    std::uint32_t candidate = 0;
    while (candidate < got && block[candidate] == 0) ++candidate;
    if (candidate == got) {
      if (got < kBlockSize) return results::kNotMatched;
      continue;
    }
    if (streamed + candidate < 2) return results::kNotMatched;
    std::uint32_t held = got;
    if (got - candidate < kPackBytes) {
      const std::uint32_t missing = kPackBytes - (got - candidate);
      std::uint32_t more = 0;
      if (Failed(media::ReadUpTo(io, block + got, missing, more)) || more != missing)
        return results::kNotMatched;
      held += more;
    }
    return CheckPack(ByteReader(block, held), candidate, media::Reporter(locator(), *params, verdict));
  }
  return results::kNotMatched;
}

}  // namespace zun::format_recognizer
