// RealMedia: the chunks up to the last stream's "MDPR", or up to the first
// stream that is neither audio nor logical.
#include <algorithm>
#include <string_view>

#include "format_recognizer/av_containers/container_agents.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t kAudioOnly = 0x8C5D44E7;
constexpr std::uint32_t kWithVideo = 0xC30A37A5;

constexpr FormatDescriptor kRealMediaFormats[] = {
    {kAudioOnly, 1, 4, 4096, 50, 100, 0},
    {kWithVideo, 0, 4, 4096, 50, 100, 0},
};

// Before the number of streams in "PROP": nine u32 fields (rates, packet
// sizes and counts, duration, preroll, offsets).
constexpr std::size_t kPropertiesBeforeStreams = 36;
// Before the names in "MDPR": the stream number and seven u32 fields.
constexpr std::size_t kDescriptionBeforeNames = 30;

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin(),
                                                  [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

}  // namespace

std::span<const FormatDescriptor> RealMediaAgent::Descriptors() noexcept { return kRealMediaFormats; }

result_t RealMediaAgent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  if (data.size() < 4) return media::ShortData(reporter.params());
  if (!media::MatchesAt(data, 0, ".RMF")) return results::kNotMatched;

  bool saw_header = false, saw_properties = false, saw_other = false;
  std::uint32_t streams = 0, descriptions = 0;
  std::size_t at = 0;
  while (!(saw_header && saw_properties && descriptions >= streams)) {
    ByteReader chunk;
    if (!data.Sub(at, data.size() - at, chunk)) return media::ShortData(reporter.params());
    // Identifier, size, version.
    std::uint32_t size = 0;
    if (!chunk.Skip(4) || !chunk.ReadBe32(size) || !chunk.Skip(2)) return media::ShortData(reporter.params());
    bool stop = false;
    if (media::MatchesAt(data, at, ".RMF")) {
      saw_header = true;
    } else if (media::MatchesAt(data, at, "PROP")) {
      std::uint16_t count = 0;
      if (!chunk.Skip(kPropertiesBeforeStreams) || !chunk.ReadBe16(count) || !chunk.Skip(2)) return media::ShortData(reporter.params());
      streams = count;
      saw_properties = true;
    } else if (media::MatchesAt(data, at, "MDPR")) {
      std::uint8_t name_length = 0, type_length = 0;
      std::span<const std::uint8_t> mime;
      if (!chunk.Skip(kDescriptionBeforeNames) || !chunk.ReadU8(name_length) || !chunk.Skip(name_length) ||
          !chunk.ReadU8(type_length) || !chunk.ReadBytes(type_length, mime))
        return media::ShortData(reporter.params());
      ++descriptions;
      if (!StartsWith(mime, "audio/") && !StartsWith(mime, "logical-")) {
        saw_other = true;
        stop = true;
      }
    }
    if (size < chunk.offset()) return results::kNotMatched;
    at = media::ClampAdvance(at, data.size(), size);
    if (stop) break;
  }
  return reporter.ReportWanted(saw_other ? kWithVideo : kAudioOnly, 100);
}

}  // namespace zun::format_recognizer
