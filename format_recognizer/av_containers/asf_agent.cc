// ASF: the header object's objects, for a video or an audio stream in the
// stream properties, the codec list or the extended stream properties, also
// inside header extensions.
#include <array>
#include <string_view>
#include <vector>

#include "format_recognizer/av_containers/container_agents.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/std_allocator.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t kVideo = 0x1A8D5446;
constexpr std::uint32_t kAudioOnly = 0x7C2B193B;

constexpr FormatDescriptor kAsfFormats[] = {
    {kVideo, 0, 16, kWholeData, 50, 100, 0},
    {kAudioOnly, 0, 16, kWholeData, 50, 100, 0},
};

// A GUID as it lies in the file: the first three fields little-endian.
using Guid = std::array<std::uint8_t, 16>;
// The last eight octets are taken in written order and not reversed: 0x75B22630 becomes 30 26 B2
// 75, but 0xA6D9... starts with A6 D9.
constexpr Guid MakeGuid(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::uint64_t d) {
  Guid g{};
  for (int i = 0; i < 4; ++i) g[i] = std::uint8_t(a >> (8 * i));
  for (int i = 0; i < 2; ++i) g[4 + i] = std::uint8_t(b >> (8 * i));
  for (int i = 0; i < 2; ++i) g[6 + i] = std::uint8_t(c >> (8 * i));
  for (int i = 0; i < 8; ++i) g[8 + i] = std::uint8_t(d >> (8 * (7 - i)));
  return g;
}
constexpr Guid kHeaderObject = MakeGuid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6C);
constexpr Guid kStreamProperties = MakeGuid(0xB7DC0791, 0xA9B7, 0x11CF, 0x8EE600C00C205365);
constexpr Guid kVideoMedia = MakeGuid(0xBC19EFC0, 0x5B4D, 0x11CF, 0xA8FD00805F5C442B);
constexpr Guid kAudioMedia = MakeGuid(0xF8699E40, 0x5B4D, 0x11CF, 0xA8FD00805F5C442B);
constexpr Guid kHeaderExtension = MakeGuid(0x5FBF03B5, 0xA92E, 0x11CF, 0x8EE300C00C205365);
constexpr Guid kCodecList = MakeGuid(0x86D15240, 0x311D, 0x11D0, 0xA3A400A0C90348F6);
constexpr Guid kExtendedStreamProperties = MakeGuid(0x14E6A5CB, 0xC672, 0x4332, 0x8399A96952065B5A);

constexpr std::size_t kObjectHeader = 24;  // GUID, 64-bit size
// This and the sizes below count from the start of the object, so they include the 24 octets of
// its header.
constexpr std::size_t kHeaderObjectFixed = 30;
// The object header and the 16 octets of the stream type GUID behind it.
constexpr std::size_t kStreamPropertiesMinimum = 40;
constexpr std::size_t kHeaderExtensionFixed = 46;
constexpr std::size_t kCodecListFixed = 44;
constexpr std::size_t kExtendedFixed = 84;
constexpr std::size_t kEmbeddedStreamProperties = 78;

bool GuidAt(const ByteReader& data, std::size_t offset, const Guid& guid) {
  return media::MatchesAt(data, offset,
                          std::string_view(reinterpret_cast<const char*>(guid.data()), guid.size()));
}

// A stream properties object at `at` with at least 40 bytes: its stream type.
void NoteStreamType(const ByteReader& range, std::size_t at, std::uint32_t& format) {
  // Other stream types leave the format as it was. Audio overwrites it, which cannot lose a video
  // format because the callers return as soon as they have one.
  if (GuidAt(range, at + kObjectHeader, kVideoMedia)) format = kVideo;
  else if (GuidAt(range, at + kObjectHeader, kAudioMedia)) format = kAudioOnly;
}

// The codec entries from `entries` on: type, name, description, information.
result_t WalkCodecs(ByteReader entries, std::uint32_t count, std::uint32_t& format) {
  // The count comes from the file, but each entry takes at least 8 octets, so the loop ends with
  // the data at the latest.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint16_t type = 0, name = 0, description = 0, information = 0;
    // Name and description lengths count 16-bit units and are doubled; the length of the
    // information counts octets.
    if (!entries.ReadLe16(type) || !entries.ReadLe16(name) || !entries.Skip(std::size_t{name} * 2) ||
        !entries.ReadLe16(description) || !entries.Skip(std::size_t{description} * 2) ||
        !entries.ReadLe16(information) || !entries.Skip(information))
      return results::kBufferTooSmall;
    // Video settles the format at once, while audio is only noted, since a later entry may still
    // be video: types 2, 1 give kVideo.
    if (type == 1) {
      format = kVideo;
      return results::kOk;
    }
    if (type == 2) format = kAudioOnly;
  }
  // Tells the caller to go on with the next object, even when audio was noted in format.
  return results::kNotMatched;
}

// The extended stream properties' stream names and payload extension
// systems; false when they run out of the object.
bool SkipExtendedLists(ByteReader& object) {
  // Both counts lie in the last four octets of the fixed part. On success the object's read
  // position is left just behind the lists, where the caller looks for the embedded object.
  std::uint16_t names = 0, systems = 0;
  (void)object.PeekLe16At(80, names), (void)object.PeekLe16At(82, systems);
  if (!object.Seek(kExtendedFixed)) return false;
  for (std::uint16_t i = 0; i < names; ++i) {
    std::uint16_t length = 0;
    // Two octets, a 16-bit length and that many octets of name.
    if (!object.Skip(2) || !object.ReadLe16(length) || !object.Skip(length)) return false;
  }
  for (std::uint16_t i = 0; i < systems; ++i) {
    std::uint32_t length = 0;
    // Each system has 18 fixed octets, a 32-bit length and that many octets of data.
    if (!object.Skip(18) || !object.ReadLe32(length) || !object.Skip(length)) return false;
  }
  return true;
}

}  // namespace

std::span<const FormatDescriptor> AsfAgent::Descriptors() noexcept { return kAsfFormats; }

// Steps from object to object by their sizes and collects the answer in format, which nested walks
// share. Video returns at once, audio is kept while the walk goes on. Data that ends inside an
// object gives kBufferTooSmall, but format keeps what was found before.
result_t AsfAgent::WalkObjects(const ByteReader& range, std::uint32_t& format, int depth) noexcept {
  // Hostile data could nest header extensions as deep as it is long.
  if (depth > kMaxDepth) return results::kNotMatched;
  std::size_t at = 0;
  while (at < range.size()) {
    const std::size_t remaining = range.size() - at;
    if (remaining < kObjectHeader) return results::kBufferTooSmall;
    std::uint64_t size = 0;
    {
      ByteReader field;
      (void)range.Sub(at + 16, 8, field);
      (void)field.ReadLe64(size);
    }
    if (GuidAt(range, at, kStreamProperties)) {
      if (remaining < kStreamPropertiesMinimum) return results::kBufferTooSmall;
      NoteStreamType(range, at, format);
      // With audio the loop goes on, as a later stream may be video.
      if (format == kVideo) return results::kOk;
    } else if (GuidAt(range, at, kHeaderExtension)) {
      if (remaining < kHeaderExtensionFixed) return results::kBufferTooSmall;
      // The last four octets of the fixed part hold the length of the nested data.
      std::uint32_t data_size = 0;
      (void)range.PeekLe32At(at + 42, data_size);
      if (data_size != 0) {
        ByteReader nested;
        (void)range.Sub(at + kHeaderExtensionFixed,
                        std::min<std::size_t>(data_size, remaining - kHeaderExtensionFixed), nested);
        // An extension that yields nothing or is cut short does not end this walk. A nested walk
        // that reaches its end with a format set returns kOk, and that ends this one too.
        const result_t r = WalkObjects(nested, format, depth + 1);
        if (r != results::kNotMatched && r != results::kBufferTooSmall) return r;
      }
    } else if (GuidAt(range, at, kCodecList)) {
      if (remaining < kCodecListFixed) return results::kBufferTooSmall;
      std::uint32_t count = 0;
      (void)range.PeekLe32At(at + 40, count);
      if (count != 0) {
        // Entries stay within both the object and the data: with a size of 60 and 50 octets
        // remaining, 6 are left behind the fixed 44. If nothing is left, the reader stays empty.
        const std::size_t object_end = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining));
        ByteReader entries;
        if (object_end > kCodecListFixed) (void)range.Sub(at + kCodecListFixed, object_end - kCodecListFixed, entries);
        const result_t r = WalkCodecs(entries, count, format);
        if (r != results::kNotMatched && r != results::kBufferTooSmall) return r;
      }
    } else if (GuidAt(range, at, kExtendedStreamProperties)) {
      if (remaining < kExtendedFixed) return results::kBufferTooSmall;
      // Only the low 32 bits count for this object, also for the step to the next one: 0x100000060
      // is taken as 0x60.
      const std::uint64_t size32 = size & 0xFFFFFFFFu;
      const std::size_t object_size = static_cast<std::size_t>(std::min<std::uint64_t>(size32, remaining));
      // Leaves the loop and not the function, so audio found earlier still counts.
      if (object_size < kExtendedFixed) break;
      ByteReader object;
      (void)range.Sub(at, object_size, object);
      if (!SkipExtendedLists(object)) return results::kBufferTooSmall;
      // What follows the lists is the stream's own stream properties object.
      if (object.remaining() >= kEmbeddedStreamProperties && GuidAt(object, object.offset(), kStreamProperties)) {
        NoteStreamType(object, object.offset(), format);
        if (format == kVideo) return results::kOk;
      }
      // The object was cut to the data that is there, so nothing can follow it.
      if (size32 > remaining) break;
      at += object_size;
      // Passes by the check below, which judges the full 64-bit size.
      continue;
    }
    // A size below 24 could not be a whole object, and a size of 0 would keep the loop at the same
    // place for ever.
    if (size > remaining || size < kObjectHeader) break;
    at += static_cast<std::size_t>(size);
  }
  // Audio becomes the answer only here, after no object gave video.
  return format ? results::kOk : results::kNotMatched;
}

// Judges the data from its first octet. The GUID is compared as soon as 24 octets are there, so
// foreign data is turned down without asking for more.
result_t AsfAgent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  if (data.size() < kObjectHeader) return results::kBufferTooSmall;
  if (!GuidAt(data, 0, kHeaderObject)) return results::kNotMatched;
  if (data.size() < kHeaderObjectFixed) return results::kBufferTooSmall;
  std::uint32_t low = 0;
  (void)data.PeekLe32At(16, low);
  // Only the low half of the size is used, as a signed number: from 0x80000000 on it is negative,
  // the range to walk stays empty and the result is kNotMatched.
  const std::int64_t header_size = static_cast<std::int32_t>(low);
  const std::int64_t length = static_cast<std::int64_t>(data.size());
  ByteReader objects;
  // Stops at the end of the header or of the data, whichever comes first: 1000 octets of a
  // 5000-octet header leave 970 to walk.
  const std::int64_t walk_end = std::min(length, header_size);
  if (walk_end > static_cast<std::int64_t>(kHeaderObjectFixed))
    (void)data.Sub(kHeaderObjectFixed, static_cast<std::size_t>(walk_end) - kHeaderObjectFixed, objects);
  std::uint32_t format = 0;
  (void)WalkObjects(objects, format);

  const bool more = reporter.params().moreDataFollows != 0;
  // More data is asked for only if it can help: some must follow, and the header must reach beyond
  // what was seen.
  if (format == 0) return more && header_size > length ? results::kBufferTooSmall : results::kNotMatched;
  if (!reporter.Wanted(format)) return results::kNotMatched;
  const bool complete = header_size <= length;
  // Video is final once seen. Audio in an incomplete header is reported with 70 instead of 100,
  // because the unseen rest may still hold a video stream.
  if (result_t r = reporter.Report(format, format == kVideo || complete ? 100 : 70); Failed(r)) return r;
  return more && format == kAudioOnly && !complete ? kPartialOk : results::kOk;
}

// Reads the object header first to learn the size of the whole header object, then loads that much
// and leaves the decision to Judge.
result_t AsfAgent::Recognize(IIO* io, const AgentParams* params, IAgentVerdict** verdict) noexcept {
  if (!io || !params || !verdict) return results::kInvalidArgument;
  try {
    std::uint8_t head[kObjectHeader];
    std::uint32_t got = 0;
    if (Failed(media::ReadUpTo(io, head, kObjectHeader, got)) || got < kObjectHeader) return results::kNotMatched;
    std::uint64_t header_size = 0;
    ByteReader field(head + 16, 8);
    (void)field.ReadLe64(header_size);
    std::uint64_t io_size = 0;
    // Checked before the buffer is allocated: the header must hold more than its fixed part and
    // must fit into the stream.
    if (header_size <= kHeaderObjectFixed || Failed(io->GetSize(&io_size)) || io_size < header_size)
      return results::kNotMatched;
    // The size comes from the file, so the limit bounds the allocation. A header cut here looks
    // incomplete to Judge.
    const std::uint32_t total = static_cast<std::uint32_t>(std::min<std::uint64_t>(header_size, kIoLimit));
    std::vector<std::uint8_t, StdAllocator<std::uint8_t>> buffer(total, StdAllocator<std::uint8_t>(allocator()));
    // The first 24 octets were already consumed from the stream, so they are copied and the next
    // read supplies the rest.
    std::copy(head, head + kObjectHeader, buffer.begin());
    if (Failed(media::ReadUpTo(io, buffer.data() + kObjectHeader, total - kObjectHeader, got)) ||
        got != total - kObjectHeader)
      return results::kNotMatched;
    return Judge(ByteReader(buffer.data(), buffer.size()), media::Reporter(locator(), *params, verdict));
  } catch (...) {
    // The function is noexcept, so an exception from the allocation must become a result here; if
    // it escaped, the process would end.
    return ResultFromCaughtException(tracer(), "AsfAgent::Recognize: ");
  }
}

}  // namespace zun::format_recognizer
