// JPEG and FLV: a signature and one field of the first structure.
#include "format_recognizer/media/media_agents.h"

namespace zun::format_recognizer {
namespace {

// Decides whether bytes in memory are JPEG or FLV. Each Judge is called by the shared agent base
// once the arguments are checked; it settles short data before it looks at the signature, then
// tests one structural field and reports through the verdict slot. JPEG alone has a middle answer,
// for a first segment that runs past the data.
constexpr std::uint32_t kJpeg = 0xEA64948C;
constexpr std::uint32_t kFlv = 0xCF2F5C39;

constexpr FormatDescriptor kJpegFormats[] = {{kJpeg, 0, 6, 0x10004, 50, 100, 0}};
constexpr FormatDescriptor kFlvFormats[] = {{kFlv, 0, 9, 9, 0, 100, 0}};

}  // namespace

std::span<const FormatDescriptor> JpegAgent::Descriptors() noexcept { return kJpegFormats; }

result_t JpegAgent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  std::uint8_t b0 = 0, b1 = 0, b2 = 0;
  std::uint16_t length = 0;
  if (!data.PeekBe16At(4, length)) return media::ShortData(reporter.params());
  (void)data.PeekU8At(0, b0), (void)data.PeekU8At(1, b1), (void)data.PeekU8At(2, b2);
  if (b0 != 0xFF || b1 != 0xD8 || b2 != 0xFF) return results::kNotMatched;
  // The first segment must be followed by the next marker.
  if (data.size() < std::size_t{length} + 6) return reporter.Partial(kJpeg, 75);
  // The length counts its own two bytes at offset 4, so the next marker sits at length + 4: 16
  // puts it at 20, with 22 bytes demanded above.
  std::uint8_t marker = 0;
  (void)data.PeekU8At(std::size_t{length} + 4, marker);
  if (marker != 0xFF) return results::kNotMatched;
  return reporter.Report(kJpeg, 100);
}

std::span<const FormatDescriptor> FlvAgent::Descriptors() noexcept { return kFlvFormats; }

result_t FlvAgent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  std::uint8_t flags = 0;
  if (data.size() < 9) return media::ShortData(reporter.params());
  (void)data.PeekU8At(4, flags);
  if (!media::MatchesAt(data, 0, "FLV") || !(flags & 0x01)) return results::kNotMatched;
  return reporter.Report(kFlv, 100);
}

}  // namespace zun::format_recognizer
