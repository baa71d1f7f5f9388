// MPEG audio layer III and ADTS: the first frame header, behind the tags
// that may precede it.
#include "format_recognizer/media/media_agents.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t kMpegAudio = 0x17936359;
constexpr std::uint32_t kAdts = 0x263BE8D9;

constexpr FormatDescriptor kMp3Formats[] = {
    {kMpegAudio, 0, 10, 8192, 50, 100, 0},
    {kAdts, 0, 10, 8192, 50, 100, 0},
};

// Zero padding after an ID3 tag is skipped this far at most.
constexpr std::size_t kPaddingLimit = 1024;

}  // namespace

std::span<const FormatDescriptor> Mp3Agent::Descriptors() noexcept { return kMp3Formats; }

bool Mp3Agent::CheckTags(const ByteReader& data, std::size_t& cursor, bool& had_id3) noexcept {
  const std::size_t end = data.size();
  // 64 bits: a "TAG" skip may point past the data, which fails below.
  std::uint64_t at = cursor;
  for (int tag = 0; tag < 3; ++tag) {
    if (at > end || end - at < 10) return false;
    const std::size_t here = static_cast<std::size_t>(at);
    if (media::MatchesAt(data, here, "TAG+")) {
      at += 227;
    } else if (media::MatchesAt(data, here, "TAG")) {
      at += 128;
    } else if (media::MatchesAt(data, here, "ID3")) {
      // The size is synchsafe: 7 bits of each byte, the first most significant.
      std::uint64_t size = 0;
      for (std::size_t i = 6; i < 10; ++i) {
        std::uint8_t b = 0;
        (void)data.PeekU8At(here + i, b);
        size = (size << 7) | (b & 0x7F);
      }
      std::size_t next = media::ClampAdvance(here + 6, end, size + 4);
      const std::size_t padding_end = media::ClampAdvance(next, end, kPaddingLimit);
      std::uint8_t b = 0;
      while (next < padding_end && data.PeekU8At(next, b) && b == 0) ++next;
      at = next;
      had_id3 = true;
    } else {
      break;
    }
  }
  if (at > end) return false;
  cursor = static_cast<std::size_t>(at);
  return true;
}

result_t Mp3Agent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  std::size_t cursor = 0;
  bool had_id3 = false;
  if (!CheckTags(data, cursor, had_id3)) return media::ShortData(reporter.params());
  const bool want_mpeg = reporter.Wanted(kMpegAudio);
  const bool want_adts = reporter.Wanted(kAdts);
  if (data.size() - cursor < 4) return media::ShortData(reporter.params());
  std::uint8_t b0 = 0, b1 = 0;
  (void)data.PeekU8At(cursor, b0), (void)data.PeekU8At(cursor + 1, b1);
  // Layer III of a valid MPEG version (bits 0x18 of 0x08 are reserved).
  if (want_mpeg && b0 == 0xFF && (b1 & 0xE0) == 0xE0 && (b1 & 0x18) != 0x08 && (b1 & 0x06) == 0x02)
    return reporter.Report(kMpegAudio, 100);
  if (want_adts && b0 == 0xFF && (b1 & 0xF0) == 0xF0 && (b1 & 0x06) == 0)
    return reporter.Report(kAdts, 100);
  if (want_mpeg && had_id3) return reporter.Report(kMpegAudio, 50);
  return results::kNotMatched;
}

}  // namespace zun::format_recognizer
