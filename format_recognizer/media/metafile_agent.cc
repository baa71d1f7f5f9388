// Windows metafiles (plain, or behind the placeable header) and enhanced
// metafiles: the header's fields and the first two records after it.
#include "format_recognizer/media/media_agents.h"

namespace zun::format_recognizer {
namespace {

// Tells plain, placeable and enhanced metafiles apart by their first four bytes and reports them
// all as one format. Judge picks the path: an enhanced header has its own check, while a placeable
// one is stepped over and joins the plain path. Both paths end in CountRecords, the only place
// that reports a match, so a good header alone is not enough.
constexpr std::uint32_t kMetafile = 0x392D588B;
constexpr FormatDescriptor kMetafileFormats[] = {{kMetafile, 0, 4, 512, 50, 100, 0}};

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::uint32_t kEmfSignature = 0x464D4520;   // " EMF"
constexpr std::uint32_t kEpsfSignature = 0x46535045;  // "EPSF"
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kEnhancedHeaderSize = 88;

// The records of a plain metafile: size in 16-bit words, then the function;
// of an enhanced one: the type, then the size in bytes.
struct RecordLayout {
  std::size_t header;
  std::size_t size_offset;
  std::uint64_t unit;
};
constexpr RecordLayout kPlainRecord{6, 0, 2};
constexpr RecordLayout kEnhancedRecord{8, 4, 1};

// Two record headers from `at`, each record covering at least its header.
result_t CountRecords(const ByteReader& data, std::size_t at, const RecordLayout& layout,
                      const media::Reporter& reporter) noexcept {
  for (int records = 0; records < 2; ++records) {
    // The first test keeps the subtraction from wrapping. Only the second record's header must be
    // present; its body may run past the data.
    if (at >= data.size() || data.size() - at < layout.header)
      return media::ShortData(reporter.params());
    std::uint32_t size = 0;
    (void)data.PeekLe32At(at + layout.size_offset, size);
    // Widened to 64 bits so that a large word count cannot wrap when doubled. A plain size of 3
    // gives 6 bytes, the smallest accepted; 2 gives 4 and is refused.
    const std::uint64_t bytes = std::uint64_t{size} * layout.unit;
    if (bytes < layout.header) return results::kNotMatched;
    at = media::ClampAdvance(at, data.size(), bytes);
  }
  return reporter.Report(kMetafile, 100);
}

result_t JudgePlain(const ByteReader& data, std::size_t at, const media::Reporter& reporter) noexcept {
  ByteReader header;
  if (!data.Sub(at, kHeaderSize, header)) return media::ShortData(reporter.params());
  std::uint16_t type = 0, header_words = 0, version = 0, objects = 0, parameters = 0;
  std::uint32_t file_words = 0, largest_record = 0;
  (void)(header.ReadLe16(type) && header.ReadLe16(header_words) && header.ReadLe16(version) &&
         header.ReadLe32(file_words) && header.ReadLe16(objects) &&
         header.ReadLe32(largest_record) && header.ReadLe16(parameters));
  if (type != 1 || header_words < 9 || (version != 0x0100 && version != 0x0300))
    return results::kNotMatched;
  // Every object after the first is taken as at least three words, the size of a bare record
  // header. Four objects give 9 words; with a 9-word header and a largest record of 5, the file
  // must claim more than 23. Zero objects are handled apart so the count does not wrap.
  const std::uint64_t object_words = 3 * std::uint64_t{objects ? objects - 1u : 0u};
  if (object_words + header_words + largest_record >= file_words || parameters != 0)
    return results::kNotMatched;
  // The check for at least 9 header words keeps this difference from wrapping: 9 words skip
  // nothing more, 12 skip 6 further bytes.
  const std::size_t records = media::ClampAdvance(at + kHeaderSize, data.size(),
                                                  std::uint64_t{header_words} * 2 - kHeaderSize);
  return CountRecords(data, records, kPlainRecord, reporter);
}

result_t JudgeEnhanced(const ByteReader& data, const media::Reporter& reporter) noexcept {
  if (data.size() < kEnhancedHeaderSize) return media::ShortData(reporter.params());
  std::uint32_t type = 0, size = 0, signature = 0, file_size = 0, records = 0;
  (void)data.PeekLe32At(0, type), (void)data.PeekLe32At(4, size);
  (void)data.PeekLe32At(40, signature), (void)data.PeekLe32At(48, file_size);
  (void)data.PeekLe32At(52, records);
  // Each record takes at least 8 bytes, so 100 records need a stated file size above 800.
  if (type != 1 || size < kEnhancedHeaderSize ||
      (signature != kEmfSignature && signature != kEpsfSignature) ||
      file_size <= 8 * std::uint64_t{records})
    return results::kNotMatched;
  return CountRecords(data, media::ClampAdvance(0, data.size(), size), kEnhancedRecord, reporter);
}

}  // namespace

std::span<const FormatDescriptor> MetafileAgent::Descriptors() noexcept { return kMetafileFormats; }

result_t MetafileAgent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  std::uint32_t first = 0;
  if (!data.PeekLe32At(0, first)) return media::ShortData(reporter.params());
  const bool enhanced = first == 1;
  const bool placeable = first == kPlaceableKey;
  // A plain header holds its type in the low word and its length in words in the high one, as in
  // 0x00090001. A zero high word makes the value exactly 1, which is the enhanced case.
  const bool plain = (first & 0xFFFF) == 1 && (first >> 16) != 0;
  if (!enhanced && !placeable && !plain) return results::kNotMatched;
  if (!reporter.Wanted(kMetafile)) return results::kNotMatched;
  if (enhanced) return JudgeEnhanced(data, reporter);
  if (plain) return JudgePlain(data, 0, reporter);

  if (data.size() < kPlaceableSize) return media::ShortData(reporter.params());
  std::uint16_t handle = 0;
  std::uint32_t reserved = 0;
  (void)data.PeekLe16At(4, handle), (void)data.PeekLe32At(16, reserved);
  if (handle != 0 || reserved != 0) return results::kNotMatched;
  return JudgePlain(data, kPlaceableSize, reporter);
}

}  // namespace zun::format_recognizer
