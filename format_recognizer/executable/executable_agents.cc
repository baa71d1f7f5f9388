/*
 * Recognizes three families of binary files from fixed bytes at known offsets and hands back one
 * verdict or a chain of them. The PE path checks "MZ", wraps the data range or the stream in a
 * PeSource and lets one shared routine walk the headers, so both input modes follow the same
 * rules. The CA FE BA BE path needs eight bytes, and the disc path needs one identifier, with a
 * second one raising the confidence. Data that ends early goes through ShortDataAnswer, while a
 * stream that ends early is simply not matched.
 */
#include "format_recognizer/executable/executable_agents.h"

#include <array>
#include <cstring>
#include <string_view>

#include "format_recognizer/placeholders/placeholder_agents.h"
#include "zun/rtl/byte_reader.h"

namespace zun::format_recognizer {
namespace {

// These ids are what verdicts carry and what IsWanted is asked about; the tests repeat the values,
// so a change here has to be made there too.
constexpr std::uint32_t kMz = 0xF0033BAD;
constexpr std::uint32_t kPe = 0xEF620987;
constexpr std::uint32_t kPeNotDll = 0x721343EB;
constexpr std::uint32_t kPeApplication = 0xE0242A0C;
constexpr std::uint32_t kPeDll = 0x24A3462D;
constexpr std::uint32_t kClr = 0xC22C8445;
constexpr std::uint32_t kIlOnly = 0x71C08127;
constexpr std::uint32_t kIlLibrary = 0x42A68202;
constexpr std::uint32_t kResourceOnly = 0xD5E87558;
constexpr std::uint32_t kClassFile = 0xD716CC51;
constexpr std::uint32_t kFatImage = 0x51D5C2E0;
constexpr std::uint32_t kDiscImage = 0x19E63EC9;

constexpr FormatDescriptor kExecutableFormats[] = {
    {kMz, 0, 2, 4096, 50, 100, 0},          {kPe, 0, 2, 4096, 50, 100, 0},
    {kPeNotDll, 0, 2, 4096, 50, 100, 0},    {kPeApplication, 0, 2, 4096, 50, 100, 0},
    {kPeDll, 0, 2, 4096, 50, 100, 0},       {kClr, 0, 2, 4096, 50, 100, 0},
    {kIlOnly, 0, 2, kWholeData, 50, 100, 0}, {kIlLibrary, 0, 2, kWholeData, 50, 100, 0},
    {kResourceOnly, 0, 2, kWholeData, 50, 100, 0},
};
constexpr FormatDescriptor kCafeBabeFormats[] = {
    {kClassFile, 0, 4, 8, 0, 100, 0},
    {kFatImage, 1, 4, 8, 0, 100, 0},
};
// 0x8006 is 32774, the end of the five-byte identifier that starts at 32769.
constexpr FormatDescriptor kDiscImageFormats[] = {{kDiscImage, 0, 0x8006, kWholeData, 50, 100, 0}};

// The largest read of the PE examination: the optional header with its
// data directories (240 bytes) fits.
constexpr std::size_t kPeBuffer = 264;
// 64 bytes reach just past the four-byte field at 0x3C that locates the PE header.
constexpr std::size_t kDosHeader = 64;
constexpr std::size_t kPeHeader = 24;
// 70 bytes end right after the two-byte subsystem at offset 68, the last field read when no
// directories are needed.
constexpr std::size_t kOptionalHeaderShort = 70;
// The PE32+ layout is the longer one: its directories start at 112, and 16 entries of 8 bytes end
// at 240.
constexpr std::size_t kOptionalHeaderFull = 240;
constexpr std::size_t kSectionHeader = 40;
// Only the start of the CLR header is read: the four flag bytes at offset 16 end at 20.
constexpr std::size_t kClrHeader = 20;

// The file as the data range or as the IO, read at absolute offsets.
class PeSource {
 public:
  // Leaves io_ null, which is how ReadPeBytes tells data mode from stream mode.
  PeSource(const AgentParams& params, std::span<const std::uint8_t> data)
      : params_(params), data_(data) {}
  PeSource(const AgentParams& params, IIO* io) : params_(params), io_(io) {}

  // Exactly `count` bytes at `offset`; the offset and its end are 64-bit.
  result_t ReadPeBytes(std::uint64_t offset, std::size_t count, ByteReader& out) {
    if (!io_) {
      // The offset is compared first so that the subtraction cannot go below zero, and no sum of
      // offset and count is formed that could overflow.
      if (offset > data_.size() || count > data_.size() - offset) return ShortDataAnswer(params_);
      out = ByteReader(data_.subspan(static_cast<std::size_t>(offset), count));
      return results::kOk;
    }
    // Guards the fixed buffer: a new read larger than kPeBuffer fails here instead of writing past
    // the end.
    if (count > buffer_.size()) return results::kUnexpected;
    std::uint64_t position = 0;
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        Failed(io_->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin),
                         static_cast<std::int64_t>(offset), &position)) ||
        // A stream that takes the offset modulo 4 GiB lands elsewhere.
        position != offset ||
        ReadUpTo(io_, buffer_.data(), static_cast<std::uint32_t>(count)) != count)
      return results::kNotMatched;
    // The reader views buffer_, so the next stream read overwrites what it shows. Callers must
    // copy the fields out before they call again.
    out = ByteReader(buffer_.data(), count);
    return results::kOk;
  }

 private:
  // Borrowed, like the data and the stream: a PeSource must not outlive the Recognize call that
  // makes it.
  const AgentParams& params_;
  std::span<const std::uint8_t> data_;
  IIO* io_ = nullptr;
  std::array<std::uint8_t, kPeBuffer> buffer_{};
};

struct Directory {
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  bool any() const { return address != 0 || size != 0; }
};

// The answer for a file that starts with "MZ" but yields no PE verdict. It never joins a chain:
// kMz is reported alone, or the file is not matched if kMz is not wanted.
result_t MzFallback(IServiceLocator* locator, const AgentParams& params, IAgentVerdict** verdict) {
  if (!IsWanted(params, kMz)) return results::kNotMatched;
  return CreateAgentVerdict(locator, nullptr, kMz, kCertain, verdict);
}

// Expects the caller to have checked "MZ" already. Headers that contradict PE lead to MzFallback,
// but a failed read is returned as it is, because a cut-off image is not evidence of a plain DOS
// file.
result_t ExaminePe(IServiceLocator* locator, const AgentParams& params, PeSource& source,
                   IAgentVerdict** verdict) {
  ByteReader dos;
  // The guess can arise only in data mode, since a failed stream read gives kNotMatched and not
  // kBufferTooSmall. With 40 bytes, more to come and kPe wanted, the result is kPartialOk with kPe
  // at 75; exact mode gets the short-data result instead.
  if (result_t r = source.ReadPeBytes(0, kDosHeader, dos); Failed(r)) {
    // The start of an image that may be PE: a guess while more is coming.
    if (IsWanted(params, kPe) && r == results::kBufferTooSmall && !params.exactMode) {
      if (result_t c = CreateAgentVerdict(locator, nullptr, kPe, 75, verdict); Failed(c)) return c;
      return kPartialOk;
    }
    return r;
  }
  std::uint16_t relocations = 0, pe_offset = 0;
  dos.PeekLe16At(0x18, relocations);
  // Only the low 16 bits of the PE header's offset are taken.
  dos.PeekLe16At(0x3C, pe_offset);
  // A relocation table offset of 0 passes, as does 64 or more; 0x1C, for example, marks a DOS
  // file. A PE offset of 0x82 leaves a remainder of 2 and is also treated as DOS.
  if ((relocations >= 1 && relocations <= 63) || pe_offset % 4 != 0)
    return MzFallback(locator, params, verdict);

  ByteReader coff;
  if (result_t r = source.ReadPeBytes(pe_offset, kPeHeader, coff); Failed(r)) return r;
  std::uint32_t signature = 0;
  std::uint16_t sections = 0, optional_size = 0, characteristics = 0;
  coff.PeekLe32At(0, signature);
  coff.PeekLe16At(6, sections);
  coff.PeekLe16At(20, optional_size);
  coff.PeekLe16At(22, characteristics);
  if (signature != 0x00004550 || sections == 0 || optional_size < kOptionalHeaderShort)
    return MzFallback(locator, params, verdict);

  // Directories cost a longer read, so they are requested only for formats that depend on them. A
  // short prefix can then still settle the DLL and application questions.
  const bool need_directories = IsWanted(params, kResourceOnly) || IsWanted(params, kClr) ||
                                IsWanted(params, kIlOnly) || IsWanted(params, kIlLibrary);
  ByteReader optional;
  if (result_t r = source.ReadPeBytes(std::uint64_t{pe_offset} + kPeHeader,
                                      need_directories ? kOptionalHeaderFull : kOptionalHeaderShort,
                                      optional);
      Failed(r))
    return r;
  std::uint16_t magic = 0, subsystem = 0;
  std::uint32_t entry_point = 0;
  optional.PeekLe16At(0, magic);
  optional.PeekLe32At(16, entry_point);
  Directory exports, imports, tls, clr;
  // Another magic: no subsystem and no directories are read from it.
  if (magic == 0x10B || magic == 0x20B) {
    optional.PeekLe16At(68, subsystem);
    if (need_directories) {
      std::uint32_t count = 0;
      const std::size_t array = magic == 0x10B ? 96 : 112;
      optional.PeekLe32At(array - 4, count);
      // An entry counts only if the header's own count covers it; otherwise the directory stays
      // zero and reads as absent. The CLR entry, index 14, thus needs a count of at least 15.
      auto take = [&](std::uint32_t index, Directory& d) {
        if (count < index + 1) return;
        optional.PeekLe32At(array + 8 * index, d.address);
        optional.PeekLe32At(array + 8 * index + 4, d.size);
      };
      take(0, exports);
      take(1, imports);
      take(9, tls);
      take(14, clr);
    }
  }

  // The tests expect the chain in reverse order of adding: the kinds go in first and kPe last, so
  // kPe heads the result. Moving an add call changes the order callers see.
  VerdictChain chain(locator);
  auto add = [&](std::uint32_t id) -> result_t {
    return IsWanted(params, id) ? chain.Add(id, kCertain) : results::kOk;
  };
  if (IsWanted(params, kPeDll) || IsWanted(params, kPeNotDll) || IsWanted(params, kPeApplication)) {
    // The DLL flag excludes the other two kinds. Without it the image is kPeNotDll, and also
    // kPeApplication if it is marked executable and its subsystem is GUI (2), console (3) or POSIX
    // (7). A native image, subsystem 1, gets kPeNotDll alone.
    if (characteristics & 0x2000) {
      if (result_t r = add(kPeDll); Failed(r)) return r;
    } else {
      if ((characteristics & 0x0002) && (subsystem == 2 || subsystem == 3 || subsystem == 7))
        if (result_t r = add(kPeApplication); Failed(r)) return r;
      if (result_t r = add(kPeNotDll); Failed(r)) return r;
    }
  }
  // A directory smaller than 20 bytes could not hold the flags read below, so it counts as no CLR
  // header.
  const bool has_clr = clr.address != 0 && clr.size >= kClrHeader;
  if (has_clr)
    if (result_t r = add(kClr); Failed(r)) return r;
  // An entry point, exports, imports or TLS data each rule out a resource-only image before any
  // section is read.
  const bool has_code = entry_point != 0 || exports.any() || imports.any() || tls.any();
  const bool want_resource_only = IsWanted(params, kResourceOnly) && !has_code;
  const bool want_clr_flags = (IsWanted(params, kIlOnly) || IsWanted(params, kIlLibrary)) && has_clr;
  bool saw_code = false;
  // The section table is read only when an answer depends on it, so an image cut off inside the
  // table can still be recognized if it has an entry point and no CLR flags are wanted.
  if (want_resource_only || want_clr_flags) {
    // The table follows the optional header at its declared size, not at the size read above. With
    // the PE header at 0x80 and 224 optional bytes it starts at 0x80 + 24 + 224 = 0x178.
    const std::uint64_t table = std::uint64_t{pe_offset} + kPeHeader + optional_size;
    bool clr_known = false;
    std::int64_t clr_offset = 0;
    for (std::uint32_t i = 0; i < sections; ++i) {
      ByteReader section;
      if (result_t r = source.ReadPeBytes(table + kSectionHeader * i, kSectionHeader, section);
          Failed(r))
        return r;
      std::uint32_t virtual_size = 0, virtual_address = 0, raw = 0, flags = 0;
      section.PeekLe32At(8, virtual_size);
      section.PeekLe32At(12, virtual_address);
      section.PeekLe32At(20, raw);
      section.PeekLe32At(36, flags);
      // Finds the section whose address range holds the CLR header; the first match wins. With raw
      // data at 0x200, a section address of 0x1000 and a CLR address of 0x1008, the file offset is
      // 0x208. The end of the range is computed in 64 bits so that it cannot wrap.
      if (!clr_known && clr.address >= virtual_address &&
          clr.address < std::uint64_t{virtual_address} + virtual_size) {
        // 64-bit: a crafted table cannot wrap the offset into the data.
        clr_offset = std::int64_t{raw} - virtual_address + clr.address;
        clr_known = true;
      }
      // Either the contains-code flag or the executable flag is enough to count as code.
      if (flags & (0x00000020 | 0x20000000)) saw_code = true;
      // Two searches share the loop. Ruling out code takes every section, so the walk goes on
      // until code turns up; after that it stops once the CLR header is located or is not needed.
      if (want_resource_only && !saw_code) continue;
      if (!want_clr_flags || clr_known) break;
    }
    // If no section holds the CLR address, the IL verdicts are just left out and the rest of the
    // chain stands.
    if (clr_known && want_clr_flags) {
      if (clr_offset < 0) return results::kNotMatched;
      ByteReader header;
      if (result_t r = source.ReadPeBytes(static_cast<std::uint64_t>(clr_offset), kClrHeader, header);
          Failed(r))
        return r;
      std::uint32_t clr_flags = 0;
      header.PeekLe32At(16, clr_flags);
      // The two flags are independent: a value of 5 adds both verdicts.
      if (clr_flags & 0x1)
        if (result_t r = add(kIlOnly); Failed(r)) return r;
      if (clr_flags & 0x4)
        if (result_t r = add(kIlLibrary); Failed(r)) return r;
    }
  }
  // When kResourceOnly is wanted and has_code is false, the loop above has seen every section, so
  // a false saw_code is conclusive here. In other cases add drops the unwanted id.
  if (!has_code && !saw_code)
    if (result_t r = add(kResourceOnly); Failed(r)) return r;
  if (result_t r = add(kPe); Failed(r)) return r;
  // Reached with nothing in the chain when no wanted PE kind applies: a DLL examined for kMz alone
  // is reported as kMz.
  if (chain.empty()) return MzFallback(locator, params, verdict);
  return chain.HandTo(verdict);
}

// Each entry must be exactly kIdentifierSize long, and its first letter must be among those
// CheckVolumeIdentifier lets through.
constexpr std::string_view kVolumeIdentifiers[] = {"BEA01", "BOOT2", "CD001", "CDW02",
                                                   "NSR02", "NSR03", "TEA01"};
constexpr std::uint64_t kFirstIdentifier = 32769;   // sector 16 of 2048 bytes, byte 1
constexpr std::uint64_t kSecondIdentifier = 34817;  // sector 17
constexpr std::size_t kIdentifierSize = 5;

}  // namespace

std::span<const FormatDescriptor> ExecutableAgent::Descriptors() noexcept { return kExecutableFormats; }

result_t ExecutableAgent::GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                                     std::uint32_t* count, const FormatDescriptor** table) noexcept {
  return AnnounceFormats(kExecutableFormats, version, descriptor_size, count, table);
}

result_t ExecutableAgent::Recognize(const std::uint8_t* begin, const std::uint8_t* end,
                                    const AgentParams* params, IAgentVerdict** verdict) noexcept {
  if (!params || !verdict) return results::kInvalidArgument;
  try {
    // A null begin, or an end not after begin, becomes an empty range and so gets the short-data
    // answer.
    const std::span<const std::uint8_t> data(
        begin, begin && end > begin ? static_cast<std::size_t>(end - begin) : 0);
    if (data.size() < 2) return ShortDataAnswer(*params);
    if (data[0] != 'M' || data[1] != 'Z') return results::kNotMatched;
    PeSource source(*params, data);
    return ExaminePe(locator(), *params, source, verdict);
  } catch (...) {
    // The method is noexcept, so an exception that got past this point would end the process; it
    // is turned into a result code instead.
    return ResultFromCaughtException(tracer(), "ExecutableAgent::Recognize: ");
  }
}

result_t ExecutableAgent::Recognize(IIO* io, const AgentParams* params,
                                    IAgentVerdict** verdict) noexcept {
  if (!io || !params || !verdict) return results::kInvalidArgument;
  try {
    std::uint8_t first[2];
    // There is no seek before this read, so the stream has to arrive positioned at its start.
    // Later reads seek to absolute offsets.
    if (ReadUpTo(io, first, 2) != 2 || first[0] != 'M' || first[1] != 'Z') return results::kNotMatched;
    PeSource source(*params, io);
    return ExaminePe(locator(), *params, source, verdict);
  } catch (...) {
    return ResultFromCaughtException(tracer(), "ExecutableAgent::Recognize: ");
  }
}

std::span<const FormatDescriptor> CafeBabeAgent::Descriptors() noexcept { return kCafeBabeFormats; }

result_t CafeBabeAgent::GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                                   std::uint32_t* count, const FormatDescriptor** table) noexcept {
  return AnnounceFormats(kCafeBabeFormats, version, descriptor_size, count, table);
}

result_t CafeBabeAgent::Recognize(const std::uint8_t* begin, const std::uint8_t* end,
                                  const AgentParams* params, IAgentVerdict** verdict) noexcept {
  if (!params || !verdict) return results::kInvalidArgument;
  try {
    const ByteReader data(begin, begin && end > begin ? static_cast<std::size_t>(end - begin) : 0);
    std::uint32_t magic = 0, next = 0;
    // Both words are big-endian. Fewer than four bytes get the short-data answer whatever they
    // contain; a wrong magic is rejected without waiting for the second word.
    if (!data.PeekBe32At(0, magic)) return ShortDataAnswer(*params);
    if (magic != 0xCAFEBABE) return results::kNotMatched;
    if (!data.PeekBe32At(4, next)) return ShortDataAnswer(*params);
    // A class file's versions are above 20; an image's architecture count is not.
    const std::uint32_t format = next > 20 ? kClassFile : kFatImage;
    // The second word picks one format, with no fallback to the other: 20 means kFatImage and 50
    // means kClassFile, and if that one is not wanted the file is not matched.
    if (!IsWanted(*params, format)) return results::kNotMatched;
    return CreateAgentVerdict(locator(), nullptr, format, kCertain, verdict);
  } catch (...) {
    return ResultFromCaughtException(tracer(), "CafeBabeAgent::Recognize: ");
  }
}

std::span<const FormatDescriptor> DiscImageAgent::Descriptors() noexcept { return kDiscImageFormats; }

result_t DiscImageAgent::GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                                    std::uint32_t* count, const FormatDescriptor** table) noexcept {
  return AnnounceFormats(kDiscImageFormats, version, descriptor_size, count, table);
}

bool DiscImageAgent::CheckVolumeIdentifier(std::span<const std::uint8_t> identifier) noexcept {
  if (identifier.size() < kIdentifierSize) return false;
  const char first = static_cast<char>(identifier[0]);
  // A cheap rejection before the table is searched. The comparison is case-sensitive, so "cd001"
  // fails here.
  if (first != 'B' && first != 'C' && first != 'N' && first != 'T') return false;
  const std::string_view text(reinterpret_cast<const char*>(identifier.data()), kIdentifierSize);
  for (std::string_view known : kVolumeIdentifiers)
    if (text == known) return true;
  return false;
}

result_t DiscImageAgent::Recognize(const std::uint8_t* begin, const std::uint8_t* end,
                                   const AgentParams* params, IAgentVerdict** verdict) noexcept {
  if (!params || !verdict) return results::kInvalidArgument;
  try {
    const ByteReader data(begin, begin && end > begin ? static_cast<std::size_t>(end - begin) : 0);
    ByteReader first, second;
    if (!data.Sub(kFirstIdentifier, kIdentifierSize, first)) return ShortDataAnswer(*params);
    if (!CheckVolumeIdentifier(first.bytes())) return results::kNotMatched;
    // The first identifier already decides the format; the second only moves the confidence
    // between 90 and kCertain. A second one that is present but unknown gives 90 as a final
    // answer.
    if (data.Sub(kSecondIdentifier, kIdentifierSize, second)) {
      const std::uint32_t confidence = CheckVolumeIdentifier(second.bytes()) ? kCertain : 90;
      return CreateAgentVerdict(locator(), nullptr, kDiscImage, confidence, verdict);
    }
    if (result_t r = CreateAgentVerdict(locator(), nullptr, kDiscImage, 90, verdict); Failed(r))
      return r;
    // The data ended before sector 17, so the verdict at 90 is marked partial while more is
    // coming, which could still raise it.
    return params->moreDataFollows == 1 ? kPartialOk : results::kOk;
  } catch (...) {
    return ResultFromCaughtException(tracer(), "DiscImageAgent::Recognize: ");
  }
}

result_t DiscImageAgent::Recognize(IIO* io, const AgentParams* params,
                                   IAgentVerdict** verdict) noexcept {
  if (!io || !params || !verdict) return results::kInvalidArgument;
  try {
    std::uint8_t identifier[kIdentifierSize];
    std::uint64_t position = 0;
    // The reported position is checked as well as the result, so a stream that lands elsewhere is
    // not read as if it were at sector 16.
    if (Failed(io->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), kFirstIdentifier, &position)) ||
        position != kFirstIdentifier || ReadUpTo(io, identifier, kIdentifierSize) != kIdentifierSize ||
        !CheckVolumeIdentifier(identifier))
      return results::kNotMatched;
    std::uint32_t confidence = 90;
    // The five bytes just read leave the stream at 32774, and 2043 more reach 34817. A failure in
    // this step is not an error: the confidence stays at 90.
    if (Succeeded(io->Seek(static_cast<std::uint32_t>(SeekOrigin::kCurrent), 2043, &position)) &&
        position == kSecondIdentifier && ReadUpTo(io, identifier, kIdentifierSize) == kIdentifierSize &&
        CheckVolumeIdentifier(identifier))
      confidence = kCertain;
    return CreateAgentVerdict(locator(), nullptr, kDiscImage, confidence, verdict);
  } catch (...) {
    return ResultFromCaughtException(tracer(), "DiscImageAgent::Recognize: ");
  }
}

}  // namespace zun::format_recognizer
