/*
 * Walks ZIP local file headers from the first byte of the data and decides from entry names, and
 * the content of a few entries, which format to report. Recognize first reduces the wanted ids to
 * an Interest, then classifies each name and steps over the entry's data by the header's size or
 * by a data descriptor. A manifest, a leading mimetype entry or the content types can end the walk
 * with a verdict; plain ZIP is decided only afterwards, from flags the walk collected. Deflated
 * content types pass through InflateRaw before CheckContentTypes reads them. The state of the walk
 * is local to Recognize, so calls share only constant tables.
 */
#include "format_recognizer/zip/zip_container_agent.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "format_recognizer/placeholders/placeholder_agents.h"
#include "zun/rtl/byte_reader.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t kOoxml = 0x62F69FE6;
constexpr std::uint32_t kOoxmlMacro = 0x5595F36F;
constexpr std::uint32_t kJar = 0x00529C9A;
constexpr std::uint32_t kZip = 0x3AA3D4CE;
constexpr std::uint32_t kBinaryWorkbook = 0x84E7DB0D;
constexpr std::uint32_t kExcelAddIn = 0x6CACB64F;
constexpr std::uint32_t kSlideShow = 0xA90D508C;
constexpr std::uint32_t kSlideShowMacro = 0xC4D0B467;
constexpr std::uint32_t kXps = 0xD8CB0DC8;

// Per family: neither, template, macro, macro and template.
constexpr std::uint32_t kWordIds[] = {0x2BCE6658, 0x2E4DE2CE, 0x461382B3, 0x43900625};
// Indexed by the same variant number as the word processing ids, so the order of the four values
// must stay the same in all three tables.
constexpr std::uint32_t kSheetIds[] = {0x79852277, 0x36C4B4B0, 0x1458C69C, 0x5B19505B};
constexpr std::uint32_t kSlideIds[] = {0xE64CC64B, 0xF1362206, 0x8B9122A0, 0x9CEBC6ED};

struct OpenDocumentType {
  std::string_view mimetype;
  std::uint32_t formatId;
};
constexpr OpenDocumentType kOpenDocumentTypes[] = {
    {"application/vnd.oasis.opendocument.text", 0x7168FACB},
    {"application/vnd.oasis.opendocument.spreadsheet", 0xEF0C6F68},
    {"application/vnd.oasis.opendocument.presentation", 0x76053ED2},
    {"application/vnd.sun.xml.writer", 0x1B2AAC38},
};

constexpr FormatDescriptor Row(std::uint32_t id) { return {id, 0, 4, 0xC800, 50, 100, 0}; }
// Each id that Recognize can report has a row here. A new id also needs a branch in Interest, or
// asking for it alone would start no check.
constexpr FormatDescriptor kDescriptors[] = {
    Row(kOoxml),      Row(kOoxmlMacro), Row(kJar),        Row(kZip),        Row(0x2BCE6658),
    Row(0x2E4DE2CE),  Row(0x461382B3),  Row(0x43900625),  Row(0x79852277),  Row(0x1458C69C),
    Row(0x36C4B4B0),  Row(0x5B19505B),  Row(0x84E7DB0D),  Row(0x6CACB64F),  Row(0xE64CC64B),
    Row(0xF1362206),  Row(0x8B9122A0),  Row(0x9CEBC6ED),  Row(0xA90D508C),  Row(0xC4D0B467),
    Row(kXps),        Row(0x7168FACB),  Row(0xEF0C6F68),  Row(0x76053ED2),  Row(0x1B2AAC38),
};

// Signatures are compared as little-endian numbers: the bytes 'P', 'K', 3, 4 read as 0x04034B50.
constexpr std::uint32_t kLocalHeader = 0x04034B50;
constexpr std::uint32_t kDataDescriptor = 0x08074B50;
constexpr std::size_t kLocalHeaderSize = 30;
// Signature, CRC, compressed size and uncompressed size, four bytes each.
constexpr std::size_t kDataDescriptorSize = 16;

enum class Entry { kMetaInfDirectory, kManifest, kContentTypes, kRelationships, kMimetype, kOther };

// Folds ASCII letters only, so the result does not depend on the locale; other bytes must match
// exactly.
bool EqualsNoCase(std::string_view name, std::string_view literal) {
  if (name.size() != literal.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(name[i]) != lower(literal[i])) return false;
  }
  return true;
}

// Names are compared whole, except that relationships are known by their suffix:
// "META-INF/MANIFEST.MFX" and "x.rel" are both kOther. The first-character tests only spare
// needless comparisons.
Entry Classify(std::string_view name) {
  if (name.empty()) return Entry::kOther;
  const bool m = name[0] == 'M' || name[0] == 'm';
  if (m && EqualsNoCase(name, "META-INF/")) return Entry::kMetaInfDirectory;
  if (m && EqualsNoCase(name, "META-INF/MANIFEST.MF")) return Entry::kManifest;
  if (name[0] == '[' && EqualsNoCase(name, "[Content_Types].xml")) return Entry::kContentTypes;
  // The length test must come first: for a shorter name the subtraction would wrap and substr
  // would throw.
  if (name.size() >= 5 && EqualsNoCase(name.substr(name.size() - 5), ".rels"))
    return Entry::kRelationships;
  if (m && EqualsNoCase(name, "mimetype")) return Entry::kMimetype;
  return Entry::kOther;
}

// A view, not a copy: it is valid only as long as the bytes behind it.
std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool Contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

// The content types without their "<Default" elements, so that only the
// part-specific overrides are looked at.
std::string WithoutDefaults(std::string_view text) {
  std::string copy;
  copy.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t element = text.find("<Default", at);
    if (element == std::string_view::npos) {
      copy.append(text.substr(at));
      break;
    }
    copy.append(text.substr(at, element - at));
    const std::size_t close = text.find('>', element);
    // A "<Default" element that is never closed drops the rest of the text.
    if (close == std::string_view::npos) break;
    // Resumes at the '>' itself, which stays in the copy: "a<Default x/>b" becomes "a>b". The
    // position still moves forward each round, so the loop ends.
    at = close;
  }
  return copy;
}

// Which groups of formats the caller asked for, so that checks nobody wants are skipped. The flags
// are coarse: a set flag means at least one id of the group is wanted, and IsWanted still decides
// on the exact id before a verdict is made. An empty list leaves them all false.
struct Interest {
  explicit Interest(const AgentParams& params) {
    for (std::uint32_t id : params.formats) {
      if (std::find(std::begin(kWordIds), std::end(kWordIds), id) != std::end(kWordIds) ||
          std::find(std::begin(kSheetIds), std::end(kSheetIds), id) != std::end(kSheetIds) ||
          std::find(std::begin(kSlideIds), std::end(kSlideIds), id) != std::end(kSlideIds) ||
          id == kBinaryWorkbook || id == kExcelAddIn || id == kSlideShow || id == kSlideShowMacro)
        document = true;
      else if (id == kOoxml || id == kOoxmlMacro || id == kXps)
        package = true;
      else if (id == kJar)
        jar = true;
      else if (id == kZip)
        zip = true;
      else
        for (const OpenDocumentType& type : kOpenDocumentTypes)
          if (id == type.formatId) openDocument = true;
    }
  }
  bool document = false;
  bool package = false;
  bool jar = false;
  bool zip = false;
  bool openDocument = false;
};


// 0 with verdicts in the slot, kNotMatched without, or the failure of a report.
result_t CheckContentTypes(IServiceLocator* locator, const AgentParams& params,
                           const Interest& interest, std::string_view text, IAgentVerdict** slot) {
  // The specific verdict is added before the generic one, and the tests expect the generic one to
  // come first in the finished chain. An early return on a failed Add leaves the slot unwritten
  // here.
  VerdictChain chain(locator);
  if (!Contains(text, "application/vnd.openxmlformats-officedocument")) {
    if (interest.package && Contains(text, "application/vnd.ms-package.xps") &&
        IsWanted(params, kXps))
      if (result_t r = chain.Add(kXps, kCertain); Failed(r)) return r;
  } else {
    // Searched in the whole text, defaults included, whereas "template" below counts only in the
    // overrides. A default naming both beside a plain word processing override therefore gives
    // variant 2, macro without template.
    const bool macro = Contains(text, "macroEnabled");
    if (interest.document) {
      const std::string overrides = WithoutDefaults(text);
      // Bit 0 is template and bit 1 is macro: a macro-enabled template gives 1 + 2 = 3, which for
      // word processing picks 0x43900625. The search is case-sensitive.
      const std::size_t variant = (Contains(overrides, "template") ? 1 : 0) + (macro ? 2 : 0);
      std::uint32_t specific = 0;
      // The order decides when several families appear: word processing wins over spreadsheets,
      // and those over presentations. The binary workbook must be tested before the general
      // spreadsheet type, since such a package can carry both strings.
      if (Contains(overrides, "application/vnd.openxmlformats-officedocument.wordprocessingml"))
        specific = kWordIds[variant];
      else if (Contains(text, "application/vnd.ms-excel.sheet.binary"))
        specific = kBinaryWorkbook;
      else if (Contains(overrides, "application/vnd.openxmlformats-officedocument.spreadsheetml"))
        specific = Contains(overrides, "application/vnd.ms-excel.addin") ? kExcelAddIn
                                                                           : kSheetIds[variant];
      else if (Contains(overrides, "application/vnd.openxmlformats-officedocument.presentationml"))
        specific = Contains(overrides, "slideshow") ? (macro ? kSlideShowMacro : kSlideShow)
                                                    : kSlideIds[variant];
      // Zero means none of the three families was found; the package can then still get its
      // generic verdict.
      if (specific && IsWanted(params, specific))
        if (result_t r = chain.Add(specific, kCertain); Failed(r)) return r;
    }
    if (interest.package) {
      const std::uint32_t generic = macro ? kOoxmlMacro : kOoxml;
      if (IsWanted(params, generic))
        if (result_t r = chain.Add(generic, kCertain); Failed(r)) return r;
    }
  }
  return chain.HandTo(slot);
}

// The content must equal a listed type exactly, so one extra character, even a trailing newline,
// is no match.
result_t CheckOpenDocument(IServiceLocator* locator, const AgentParams& params,
                           std::string_view content, IAgentVerdict** slot) {
  for (const OpenDocumentType& type : kOpenDocumentTypes)
    if (content == type.mimetype && IsWanted(params, type.formatId))
      return CreateAgentVerdict(locator, nullptr, type.formatId, kCertain, slot);
  return results::kNotMatched;
}

}  // namespace

namespace zip_agent {

// Empty input succeeds with empty output, so a caller that needs text must test for that itself.
// On failure `out` may hold partial text, but never more than kInflateLimit bytes.
bool InflateRaw(std::span<const std::uint8_t> compressed, std::vector<std::uint8_t>& out) {
  out.clear();
  if (compressed.empty()) return true;
  z_stream stream{};
  // Negative window bits select raw deflate data without a zlib header or checksum, which is how
  // ZIP stores it.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  // Starts with room for twice the input and doubles when full: 1000 bytes of input give 2000,
  // 4000 and so on to 32000, then 32768. The 64-bit product cannot wrap where size_t has 32 bits.
  out.resize(std::min<std::uint64_t>(2 * static_cast<std::uint64_t>(compressed.size()), kInflateLimit));
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int code;
  for (;;) {
    code = inflate(&stream, Z_NO_FLUSH);
    // Only Z_OK with a full buffer calls for more room. Stream end, an error or output space left
    // over ends the loop.
    if (code != Z_OK || stream.avail_out != 0) break;
    if (out.size() >= kInflateLimit) break;
    const std::size_t produced = out.size();
    out.resize(std::min(2 * produced, kInflateLimit));
    // Resizing may move the buffer, so the output pointer is set again, just behind the bytes
    // already produced.
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(out.size() - produced);
  }
  // Output of exactly the limit is accepted if zlib has reported the stream's end; a full buffer
  // without that report counts as cut off.
  const bool full = code == Z_OK && stream.avail_out == 0 && out.size() >= kInflateLimit;
  out.resize(stream.total_out);
  inflateEnd(&stream);
  // All the entry's data must have been taken in; text cut at the limit is
  // not the whole content types and is not judged.
  return stream.avail_in == 0 && !full;
}

}  // namespace zip_agent

std::span<const FormatDescriptor> ZipContainerAgent::Descriptors() noexcept { return kDescriptors; }

result_t ZipContainerAgent::GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                                       std::uint32_t* count,
                                       const FormatDescriptor** table) noexcept {
  return AnnounceFormats(kDescriptors, version, descriptor_size, count, table);
}

result_t ZipContainerAgent::Recognize(const std::uint8_t* begin, const std::uint8_t* end,
                                      const AgentParams* params, IAgentVerdict** verdict) noexcept {
  if (!params || !verdict) return results::kInvalidArgument;
  try {
    // A null start or an end not after it gives an empty reader, which the size test below answers
    // as short data.
    const ByteReader data(begin, begin && end > begin ? static_cast<std::size_t>(end - begin) : 0);
    const std::size_t size = data.size();
    if (size < 4) return ShortDataAnswer(*params);
    std::uint32_t signature = 0;
    // The data must begin with a local header. An archive without entries starts with a different
    // record and is not matched.
    if (!data.PeekLe32At(0, signature) || signature != kLocalHeader) return results::kNotMatched;
    const Interest interest(*params);

    std::size_t entries = 0;
    bool sawMetaInfDirectory = false, sawPackageParts = false, sawMimetype = false;
    bool reachedOtherRecord = false, plainZip = true;
    std::vector<std::uint8_t> inflated;
    std::size_t cursor = 0;
    while (cursor < size) {
      ByteReader header;
      if (!data.Sub(cursor, kLocalHeaderSize, header)) break;
      std::uint16_t flags = 0, method = 0, name_length = 0, extra_length = 0;
      std::uint32_t compressed = 0;
      header.PeekLe32At(0, signature);
      header.PeekLe16At(6, flags);
      header.PeekLe16At(8, method);
      header.PeekLe32At(18, compressed);
      header.PeekLe16At(26, name_length);
      header.PeekLe16At(28, extra_length);
      // Any other "PK" record, such as the central directory (0x02014B50, upper half 0x0201),
      // shows that the run of entries is over. That later prevents a request for more data.
      reachedOtherRecord = (signature & 0xFFFF) == 0x4B50 && (signature >> 16) != 0x0403;
      if (signature != kLocalHeader) break;

      const std::size_t name_at = cursor + kLocalHeaderSize;
      ByteReader name;
      // A name cut off by the end of the data leaves its entry uncounted.
      if (!data.Sub(name_at, name_length, name)) break;
      const Entry category = Classify(AsText(name.bytes()));
      switch (category) {
        case Entry::kMetaInfDirectory: sawMetaInfDirectory = true; break;
        // The name alone settles it, so the manifest's data need not be present. Plain ZIP is
        // ruled out even when the Java archive is not wanted.
        case Entry::kManifest:
          plainZip = false;
          if (interest.jar) return CreateAgentVerdict(locator(), nullptr, kJar, kCertain, verdict);
          break;
        case Entry::kContentTypes:
          plainZip = false;
          sawPackageParts = true;
          break;
        // Relationships alone do not rule out plain ZIP; they only raise the amount of data waited
        // for at the end.
        case Entry::kRelationships: sawPackageParts = true; break;
        case Entry::kMimetype: sawMimetype = true; break;
        case Entry::kOther: break;
      }
      // Counted once the name is complete, before the data is checked: an archive cut inside its
      // first entry's data can still be reported as plain ZIP.
      ++entries;
      const std::size_t extra_at = name_at + name_length;
      // Sub has already proved that the name lies within the data, so this subtraction cannot
      // wrap; the test in turn keeps data_at within the data.
      if (size - extra_at < extra_length) break;
      const std::size_t data_at = extra_at + extra_length;

      // Without bit 3 the sizes are in the header; with it they follow the
      // data in a descriptor, found by its signature and its size matching
      // the distance walked.
      std::uint64_t content_size = compressed;
      if (!(flags & 0x0008)) {
        if (size - data_at < content_size) break;
        cursor = data_at + compressed;
      } else {
        // Stays so when no descriptor is found: the walk then ends after this entry, whose content
        // is taken to have the header's size.
        cursor = size;
        for (std::size_t at = data_at; size - at >= kDataDescriptorSize; ++at) {
          std::uint32_t mark = 0, descriptor_size = 0;
          std::uint8_t first = 0;
          // The field at offset 8 is the compressed size. With data starting at 60, a signature at
          // 160 counts only if that field says 100, so the same four bytes occurring inside the
          // data are normally passed over.
          if (!data.PeekU8At(at, first) || first != 'P' || !data.PeekLe32At(at, mark) || mark != kDataDescriptor ||
              !data.PeekLe32At(at + 8, descriptor_size) || descriptor_size != at - data_at)
            continue;
          content_size = descriptor_size;
          cursor = at + kDataDescriptorSize;
          break;
        }
      }
      // Content said to run past the data is not there to be examined.
      if (content_size > size - data_at) continue;
      ByteReader content;
      data.Sub(data_at, static_cast<std::size_t>(content_size), content);

      const bool packageWanted = interest.package || interest.document;
      if (!packageWanted || category != Entry::kContentTypes) {
        // The entry is already counted, so 1 means it is the first. A mimetype entry that is
        // deflated, comes later or has an extra field is treated like any other name.
        if (category == Entry::kMimetype && entries == 1 && method == 0 && extra_length == 0) {
          // Cleared before the text is looked at: an unknown type in such an entry is not reported
          // as plain ZIP either.
          plainZip = false;
          if (interest.openDocument) {
            const result_t r = CheckOpenDocument(locator(), *params, AsText(content.bytes()), verdict);
            if (r != results::kNotMatched) return r;
          }
        }
      } else {
        result_t r = results::kNotMatched;
        if (method == 0)
          r = CheckContentTypes(locator(), *params, interest, AsText(content.bytes()), verdict);
        else if (method == 8 && zip_agent::InflateRaw(content.bytes(), inflated) && !inflated.empty())
          r = CheckContentTypes(locator(), *params, interest, AsText(inflated), verdict);
        // A verdict or a failure ends the walk. Without a match it goes on, and a later manifest
        // can still make this a Java archive.
        if (r != results::kNotMatched) return r;
      }
    }

    // Asks for more data before settling for plain ZIP, because a later entry could still show a
    // package. With 9000 bytes an ordinary archive is decided, while one with a ".rels" entry
    // waits until 16384.
    if (!reachedOtherRecord && params->moreDataFollows == 1) {
      if (entries == 0) return results::kBufferTooSmall;
      if ((sawMetaInfDirectory || sawPackageParts || (sawMimetype && entries < 2)) && size < 16384)
        return results::kBufferTooSmall;
      if (size < 8192) return results::kBufferTooSmall;
    }
    if (entries && interest.zip && plainZip)
      return CreateAgentVerdict(locator(), nullptr, kZip, kCertain, verdict);
    return results::kNotMatched;
  } catch (...) {
    // The buffers and strings above can throw on allocation, and an exception leaving this
    // noexcept method would terminate the process.
    return ResultFromCaughtException(tracer(), "ZipContainerAgent::Recognize: ");
  }
}

}  // namespace zun::format_recognizer
