// Matroska: the DocType of the EBML header, then the track entries of the
// segment's Tracks, for a video track or audio tracks only.
#include "format_recognizer/av_containers/container_agents.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t kVideo = 0x8C3B251F;
constexpr std::uint32_t kAudioOnly = 0x3BC0981B;

constexpr FormatDescriptor kMatroskaFormats[] = {
    {kVideo, 0, 4, 8192, 50, 100, 0},
    {kAudioOnly, 0, 4, 8192, 50, 100, 0},
};

constexpr std::uint32_t kDocTypePath[] = {0x0A45DFA3, 0x0282};     // EBML header, DocType
constexpr std::uint32_t kTracksPath[] = {0x08538067, 0x0654AE6B};  // Segment, Tracks
constexpr std::uint64_t kTrackEntry = 0x2E;
constexpr std::uint64_t kVideoSettings = 0x60;
constexpr std::uint64_t kAudioSettings = 0x61;

// The next element of `range`: its id and its content, which must fit in 32
// bits and in the range.
bool ReadElement(ByteReader& range, std::uint64_t& id, ByteReader& content) noexcept {
  std::uint64_t size = 0;
  if (!MatroskaAgent::ReadVarInt(range, id) || !MatroskaAgent::ReadVarInt(range, size)) return false;
  return size <= 0xFFFFFFFFu && range.ReadSub(static_cast<std::size_t>(size), content);
}

struct Tracks {
  bool video = false;
  bool audio = false;
};

// The track entries of Tracks and, inside each, its Video or Audio settings.
bool ScanTracks(ByteReader tracks, Tracks& found) noexcept {
  while (!tracks.AtEnd()) {
    std::uint64_t id = 0;
    ByteReader entry;
    if (!ReadElement(tracks, id, entry)) return false;
    if (id != kTrackEntry) continue;
    while (!entry.AtEnd()) {
      ByteReader child_content;
      std::uint64_t child = 0;
      if (!ReadElement(entry, child, child_content)) return false;
      if (child == kVideoSettings) found.video = true;
      if (child == kAudioSettings) found.audio = true;
    }
  }
  return true;
}

}  // namespace

std::span<const FormatDescriptor> MatroskaAgent::Descriptors() noexcept { return kMatroskaFormats; }

bool MatroskaAgent::ReadVarInt(ByteReader& reader, std::uint64_t& value) noexcept {
  std::uint8_t first = 0;
  if (!reader.PeekU8At(reader.offset(), first) || first == 0) return false;
  int length = 1;
  while (!(first & (0x80 >> (length - 1)))) ++length;
  if (!reader.Has(static_cast<std::size_t>(length))) return false;
  std::uint8_t b = 0;
  (void)reader.ReadU8(b);
  std::uint64_t v = b & (0xFFu >> length);
  for (int i = 1; i < length; ++i) {
    (void)reader.ReadU8(b);
    v = v << 8 | b;
  }
  value = v;
  return true;
}

MatroskaAgent::Search MatroskaAgent::FindElement(std::span<const std::uint32_t> path, const ByteReader& range,
                                                 ByteReader& content) noexcept {
  ByteReader walk = range;
  // Each path id narrows the range to one element's content, so the search
  // never nests deeper than the path.
  while (!path.empty() && !walk.AtEnd()) {
    std::uint64_t id = 0, size = 0;
    if (!ReadVarInt(walk, id) || !ReadVarInt(walk, size)) return Search::kFailed;
    const std::size_t left = walk.remaining();
    const bool fits = size <= 0xFFFFFFFFu && size <= left;
    if (id == path.front()) {
      if (path.size() == 1) {
        if (!fits) return Search::kFailed;
        (void)walk.ReadSub(static_cast<std::size_t>(size), content);
        return Search::kFound;
      }
      // A size beyond the range (a segment of unknown size, or a cut file)
      // is searched up to the range's end.
      ByteReader inner;
      (void)walk.ReadSub(size <= 0xFFFFFFFFu ? static_cast<std::size_t>(std::min<std::uint64_t>(size, left)) : left,
                         inner);
      walk = inner;
      path = path.subspan(1);
      continue;
    }
    (void)walk.Skip(fits ? static_cast<std::size_t>(size) : left);
  }
  return Search::kNotFound;
}

result_t MatroskaAgent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  if (data.size() < 4) return media::ShortData(reporter.params());
  if (!media::MatchesAt(data, 0, "\x1A\x45\xDF\xA3")) return results::kNotMatched;
  const bool want_video = reporter.Wanted(kVideo);
  const bool want_audio = reporter.Wanted(kAudioOnly);
  if (!want_video && !want_audio) return results::kNotMatched;

  ByteReader doc_type;
  if (FindElement(kDocTypePath, data, doc_type) != Search::kFound || doc_type.size() == 0)
    return media::ShortData(reporter.params());
  if (doc_type.size() != 8 || !media::MatchesAt(doc_type, 0, "matroska")) return results::kNotMatched;

  ByteReader tracks;
  if (FindElement(kTracksPath, data, tracks) == Search::kFound && tracks.size() != 0) {
    Tracks found;
    if (!ScanTracks(tracks, found)) return results::kNotMatched;
    if (found.audio && !found.video) return want_audio ? reporter.Report(kAudioOnly, 100) : results::kNotMatched;
    return want_video ? reporter.Report(kVideo, 100) : results::kNotMatched;
  }
  if (!reporter.params().moreDataFollows) return results::kNotMatched;
  if (reporter.params().exactMode) return results::kBufferTooSmall;
  if (result_t r = reporter.Report(want_video ? kVideo : kAudioOnly, 66); Failed(r)) return r;
  return kPartialOk;
}

}  // namespace zun::format_recognizer
