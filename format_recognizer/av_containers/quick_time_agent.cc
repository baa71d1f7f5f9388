// ISO base media and QuickTime files: the top-level atoms, the major brand
// of "ftyp", and the signs of a QuickTime movie in "moov".
#include <algorithm>
#include <string_view>

#include "format_recognizer/av_containers/container_agents.h"

namespace zun::format_recognizer {
namespace {

// Decides among four formats by walking the top-level atoms from the start of the data. Judge
// reads each atom's size and type: a brand in "ftyp" goes through BrandFormat and settles the
// answer, while "wide", "pnot" or a telling "moov" settles it for QuickTime. Atoms that settle
// nothing are stepped over by their size, and "moov" and "mdat" leave a flag that makes the end of
// the walk ask for more data.
constexpr std::uint32_t kMp4 = 0x7FD4BBB7;
constexpr std::uint32_t k3gpp = 0xDB23212C;
constexpr std::uint32_t kF4v = 0xBD4D8B65;
constexpr std::uint32_t kQuickTime = 0xE857E01B;

constexpr FormatDescriptor kQuickTimeFormats[] = {
    {kMp4, 0, 12, 8192, 50, 100, 0},
    {k3gpp, 0, 12, 8192, 50, 100, 0},
    {kF4v, 0, 12, 8192, 50, 100, 0},
    {kQuickTime, 0, 12, 8192, 50, 100, 0},
};

constexpr std::uint32_t Tag(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

struct Brand {
  std::uint32_t brand;
  std::uint32_t format;
};
constexpr Brand kBrands[] = {
    {Tag("avc1"), kMp4},  {Tag("M4V "), kMp4},  {Tag("iso2"), kMp4},  {Tag("iso3"), kMp4},
    {Tag("isom"), kMp4},  {Tag("mp41"), kMp4},  {Tag("mp42"), kMp4},  {Tag("3g2a"), k3gpp},
    {Tag("3g2b"), k3gpp}, {Tag("3g2c"), k3gpp}, {Tag("3ge6"), k3gpp}, {Tag("3ge7"), k3gpp},
    {Tag("3gg6"), k3gpp}, {Tag("3gp4"), k3gpp}, {Tag("3gp5"), k3gpp}, {Tag("3gp6"), k3gpp},
    {Tag("3gs7"), k3gpp}, {Tag("f4v "), kF4v},  {Tag("qt  "), kQuickTime}, {Tag("mqt "), kQuickTime},
};

constexpr std::string_view kVideoHandler = "Apple Video Media Handler";

// A "moov" of a QuickTime movie: a compressed movie atom first, or the name
// of the video media handler.
bool ShowsQuickTimeMovie(std::span<const std::uint8_t> content) {
  // The first four bytes of the content are the child atom's size, so its type is compared at
  // bytes 4 to 7.
  if (content.size() >= 9 && std::equal(content.begin() + 4, content.begin() + 8, "cmov",
                                        [](std::uint8_t b, char c) { return b == std::uint8_t(c); }))
    return true;
  if (content.size() < 25) return false;
  return std::search(content.begin(), content.end(), kVideoHandler.begin(), kVideoHandler.end(),
                     [](std::uint8_t b, char c) { return b == std::uint8_t(c); }) != content.end();
}

}  // namespace

std::span<const FormatDescriptor> QuickTimeAgent::Descriptors() noexcept { return kQuickTimeFormats; }

std::uint32_t QuickTimeAgent::BrandFormat(std::uint32_t brand) noexcept {
  for (const Brand& row : kBrands)
    if (row.brand == brand) return row.format;
  return 0;
}

result_t QuickTimeAgent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  if (data.size() < 8) return media::ShortData(reporter.params());
  const std::size_t end = data.size();
  std::uint32_t atoms = 0;
  bool saw_movie_or_data = false;
  // The subtraction cannot wrap, because the position only advances by a size that fits in what is
  // left.
  for (std::size_t at = 0; end - at >= 8;) {
    std::uint32_t size32 = 0, type = 0;
    (void)data.PeekBe32At(at, size32), (void)data.PeekBe32At(at + 4, type);
    std::uint64_t size = size32;
    std::size_t header = 8;
    // A 32-bit size of 1 means that the real size follows the type as 64 bits, which makes the
    // header 16 bytes long.
    if (size32 == 1) {
      ByteReader large;
      if (!data.Sub(at + 8, 8, large)) break;
      (void)large.ReadBe64(size);
      header = 16;
    }
    const bool fits_32 = size <= 0xFFFFFFFFu;
    // This rejects size 0 as well, and it guarantees that subtracting the header from the size
    // below does not wrap.
    if (fits_32 && size < header) return results::kNotMatched;
    ++atoms;
    const std::size_t left = end - at;
    const bool whole = fits_32 && size <= left;

    if (type == Tag("pnot") || type == Tag("wide")) return reporter.ReportWanted(kQuickTime, 100);
    if (type == Tag("moov")) {
      if (whole && reporter.Wanted(kQuickTime) &&
          ShowsQuickTimeMovie(data.bytes().subspan(at + header, static_cast<std::size_t>(size) - header)))
        return reporter.Report(kQuickTime, 100);
      saw_movie_or_data = true;
    } else if (type == Tag("ftyp")) {
      // The declared size is tested, not what arrived: an "ftyp" of size 12 has 4 content bytes
      // and fails, even if more data follows.
      if (size - header < 8) return results::kNotMatched;
      std::uint32_t brand = 0;
      // The brand alone is needed, so an "ftyp" cut after its first 12 bytes is still decided.
      if (!data.PeekBe32At(at + header, brand)) return media::ShortData(reporter.params());
      const std::uint32_t format = BrandFormat(brand);
      return format ? reporter.ReportWanted(format, 100) : results::kNotMatched;
    } else if (type == Tag("mdat")) {
      // A movie's data first, larger than what came: its index is at the end.
      if (atoms == 1 && !whole && reporter.Wanted(kQuickTime)) {
        if (result_t r = reporter.Report(kQuickTime, 33); Failed(r)) return r;
        return kPartialOk;
      }
      saw_movie_or_data = true;
    }
    if (!whole) break;
    at += static_cast<std::size_t>(size);
  }
  // More data is requested only after a "moov" or "mdat"; a walk over other atoms alone ends
  // unmatched.
  return reporter.params().moreDataFollows && saw_movie_or_data ? results::kBufferTooSmall
                                                                : results::kNotMatched;
}

}  // namespace zun::format_recognizer
