/*
 * Recognizes compound files by an eight-byte signature and then by the names in their directory,
 * which tell Word, Excel, PowerPoint, mail, drawing and installer files apart. Both Recognize
 * overloads check the signature and the header, set up a SectorReader over memory or over a
 * stream, and run ClassifyStreams on it. That walks the directory sectors, using Read for the
 * bytes of a sector and Next for the following one in the chain. It yields a format, zero when no
 * name told one, and a status, and Decide turns the two into verdicts or a result code.
 */
#include "format_recognizer/compound_file/compound_file_agent.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "format_recognizer/placeholders/placeholder_agents.h"

namespace zun::format_recognizer {

using platform::StorageFailure;

namespace {

constexpr std::uint32_t kCompoundFile = 0xBCB116DA;
constexpr std::uint32_t kWordDocument = 0x7556BAE4;
constexpr std::uint32_t kWordTemplate = 0xF6853F23;
constexpr std::uint32_t kWorkbook = 0x56F0A357;
constexpr std::uint32_t kPresentation = 0x20F03A11;
constexpr std::uint32_t kEscher = 0xA9537B05;
constexpr std::uint32_t kMailMessage = 0xF3D1EBED;
constexpr std::uint32_t kDrawing = 0x7AABF6C6;
constexpr std::uint32_t kInstaller = 0xE4C7A405;

constexpr FormatDescriptor Row(std::uint32_t id) { return {id, 0, 8, kWholeData, 50, 100, 0}; }
constexpr FormatDescriptor kDescriptors[] = {
    Row(kCompoundFile), Row(kWordDocument), Row(kWordTemplate), Row(kWorkbook), Row(kPresentation),
    Row(kEscher),       Row(kMailMessage),  Row(kDrawing),      Row(kInstaller),
};

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint8_t kOldSignature[8] = {0x0E, 0x11, 0xFC, 0x0D, 0xD0, 0xCF, 0x11, 0xE0};
// Sector numbers from here up are markers, such as the end of a chain, and not places in the file.
constexpr std::uint32_t kFirstSpecialSector = 0xFFFFFFFC;
// The header lists the first 109 sectors of the allocation table from offset 0x4C; 76 + 4 * 109 =
// 512, the end of the header.
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::size_t kEntrySize = 128;
constexpr std::uint64_t kLargeData = 1048576;

bool HasSignature(std::span<const std::uint8_t> first) {
  return first.size() >= 8 && (std::memcmp(first.data(), kSignature, 8) == 0 ||
                               std::memcmp(first.data(), kOldSignature, 8) == 0);
}

result_t StatusOf(StorageFailure failure) {
  switch (failure) {
    case StorageFailure::kNone: return results::kOk;
    // Past the data (or the file) and failed reads: more data could tell.
    case StorageFailure::kOutOfRange:
    case StorageFailure::kReadError: return results::kBufferTooSmall;
    // More data cannot mend a broken structure or a spent budget, so these two end as not matched.
    case StorageFailure::kCorrupt:
    case StorageFailure::kLimit: break;
  }
  return results::kNotMatched;
}

// The names that tell a format, each with its terminating zero character
// but "__substg", which begins the names of a message's property streams.
struct TellingName {
  std::u16string_view name;
  bool terminated;
  std::uint32_t format;
};
constexpr TellingName kTellingNames[] = {
    {u"WordDocument", true, kWordDocument}, {u"Book", true, kWorkbook},
    {u"Workbook", true, kWorkbook},         {u"PowerPoint Document", true, kPresentation},
    {u"Escher", true, kEscher},             {u"__substg", false, kMailMessage},
    {u"VisioDocument", true, kDrawing},
};

// Comparing the terminating zero as well keeps "Book" from matching a longer name such as
// "Bookmarks". "__substg" is compared without it and so matches as a prefix.
bool NameIs(const ByteReader& entry, const TellingName& telling) {
  const std::size_t units = telling.name.size() + (telling.terminated ? 1 : 0);
  for (std::size_t i = 0; i < units; ++i) {
    std::uint16_t unit = 0;
    const char16_t want = i < telling.name.size() ? telling.name[i] : u'\0';
    if (!entry.PeekLe16At(2 * i, unit) || unit != want) return false;
  }
  return true;
}

// Installer databases store their table names compressed into characters
// 0x3800 to 0x4840.
bool IsInstallerName(const ByteReader& entry) {
  std::uint16_t name_size = 0;
  entry.PeekLe16At(0x40, name_size);
  // The size counts bytes and includes the terminating zero, so 4 is a name of one character.
  if (name_size < 4) return false;
  std::size_t units = 0;
  // The name field holds 32 units, 64 bytes, and ends where its size is stored at 0x40. A single
  // character outside the range rejects the name.
  for (std::size_t i = 0; i < 32; ++i, ++units) {
    std::uint16_t unit = 0;
    entry.PeekLe16At(2 * i, unit);
    if (unit == 0) break;
    if (unit < 0x3800 || unit > 0x4840) return false;
  }
  return units > 0;
}


result_t Decide(IServiceLocator* locator, const AgentParams& params, std::uint32_t format,
                result_t status, bool large, IAgentVerdict** verdict) {
  VerdictChain chain(locator);
  if (format) {
    if (IsWanted(params, format)) {
      // An installer guess may rest on one or two names when the data ended before the third, so
      // it gets 90 instead of certainty.
      const std::uint32_t confidence =
          format == kInstaller && status == results::kBufferTooSmall ? 90 : kCertain;
      if (result_t r = chain.Add(format, confidence); Failed(r)) return r;
    }
    // For these formats the general compound file entry is added after the specific one. It is
    // added even if the caller did not want the specific format.
    const bool office = format == kWordDocument || format == kWordTemplate ||
                        format == kWorkbook || format == kPresentation || format == kEscher;
    if (office && IsWanted(params, kCompoundFile))
      if (result_t r = chain.Add(kCompoundFile, kCertain); Failed(r)) return r;
  } else {
    // Without a telling name, asking for more data makes sense only if the data ran short and the
    // caller says that more follows.
    if (params.moreDataFollows != 1 || status != results::kBufferTooSmall) return results::kNotMatched;
    if (!large) return results::kBufferTooSmall;
    // A megabyte of a compound file whose directory lies further on.
    if (IsWanted(params, kInstaller))
      if (result_t r = chain.Add(kInstaller, 40); Failed(r)) return r;
    if (IsWanted(params, kCompoundFile))
      if (result_t r = chain.Add(kCompoundFile, 45); Failed(r)) return r;
  }
  return chain.HandTo(verdict);
}

}  // namespace

namespace compound_file_agent {

SectorReader::SectorReader(std::span<const std::uint8_t> data) noexcept
    : data_(data), header_(data.first(std::min(data.size(), kHeaderSize))) {
  header_.PeekLe16At(0x1E, shift_);
}

// The header is copied into the block cache at offset 0, and header_ points at that copy, not at
// the caller's array. Read cannot replace it: with the shift of at least 9 that ClassifyStreams
// demands, sector offsets start at 512.
SectorReader::SectorReader(platform::StorageSource& source, std::uint64_t base,
                           std::span<const std::uint8_t, kHeaderSize> header)
    : source_(&source), base_(base) {
  auto& block = blocks_[0];
  block.assign(header.begin(), header.end());
  header_ = ByteReader(block.data(), block.size());
  header_.PeekLe16At(0x1E, shift_);
}

StorageFailure SectorReader::Read(std::uint32_t sector, ByteReader& out) {
  // The header takes the place before sector 0, hence the + 1: with shift 9, sector 0 starts at
  // 512 and sector 3 at 2048. Widening first keeps sector 0xFFFFFFFF from wrapping round to offset
  // 0.
  const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) << shift_;
  if (!source_) {
    if (offset >= data_.size()) return StorageFailure::kOutOfRange;
    // In memory the view runs to the end of the data, so it can be longer or shorter than a
    // sector. Callers check the size they need.
    out = ByteReader(data_.subspan(static_cast<std::size_t>(offset)));
    return StorageFailure::kNone;
  }
  // Finds the last cached block that starts at or before the offset; it serves the request if the
  // offset falls inside it.
  auto at = blocks_.upper_bound(offset);
  if (at != blocks_.begin()) {
    --at;
    if (offset - at->first < at->second.size()) {
      out = ByteReader(at->second.data() + (offset - at->first), at->second.size() - (offset - at->first));
      return StorageFailure::kNone;
    }
  }
  const std::uint32_t size = sector_size();
  // Limits the total bytes cached from a stream, however long the chains in the file are.
  if (cached_ + size > kSectorBudget) return StorageFailure::kLimit;
  // The first test guards the subtraction in the second, which would wrap round if the sector
  // started past the end.
  if (base_ + offset > source_->size() || size > source_->size() - (base_ + offset))
    return StorageFailure::kOutOfRange;
  std::vector<std::uint8_t> block(size);
  if (!source_->ReadAt(base_ + offset, block.data(), size)) return StorageFailure::kReadError;
  cached_ += size;
  auto& stored = blocks_[offset];
  stored = std::move(block);
  out = ByteReader(stored.data(), stored.size());
  return StorageFailure::kNone;
}

// Looks up the successor of a sector in the allocation table, an array of 32-bit numbers spread
// over sectors of its own. With 512-byte sectors each holds 128 numbers, so the entry of sector
// 300 is slot 44 of table sector 2.
StorageFailure SectorReader::Next(std::uint32_t sector, std::uint32_t& next) {
  const std::uint32_t per_sector = sector_size() / 4;
  if (sector >= kFirstSpecialSector) return StorageFailure::kCorrupt;
  std::uint32_t fat_index = sector / per_sector;
  const std::uint32_t slot = sector % per_sector;
  std::uint32_t fat_sector = 0;
  ByteReader range;
  if (fat_index < kHeaderDifatEntries) {
    header_.PeekLe32At(0x4C + 4 * fat_index, fat_sector);
  } else {
    fat_index -= kHeaderDifatEntries;
    std::uint32_t difat = 0;
    header_.PeekLe32At(0x44, difat);
    std::unordered_set<std::uint32_t> seen;
    seen.max_load_factor(1.0f);
    for (;;) {
      // A sector met twice means the list loops, and without this check the walk might not end.
      if (!seen.insert(difat).second) return StorageFailure::kCorrupt;
      if (StorageFailure f = Read(difat, range); f != StorageFailure::kNone) return f;
      // Each of these sectors holds table sector numbers and, in its last four bytes, the link to
      // the next one. With 512-byte sectors that is 127 numbers: table sector 300 becomes 191
      // after the header's 109, then entry 64 of the second list sector.
      if (fat_index < per_sector - 1) break;
      if (range.size() < sector_size()) return StorageFailure::kOutOfRange;
      fat_index -= per_sector - 1;
      range.PeekLe32At(4 * (per_sector - 1), difat);
    }
    if (!range.PeekLe32At(4 * static_cast<std::size_t>(fat_index), fat_sector))
      return StorageFailure::kOutOfRange;
  }
  if (StorageFailure f = Read(fat_sector, range); f != StorageFailure::kNone) return f;
  if (!range.PeekLe32At(4 * static_cast<std::size_t>(slot), next)) return StorageFailure::kOutOfRange;
  return StorageFailure::kNone;
}

// The format can be set even when the result is not kOk, for instance when an installer name was
// seen before the data ran out. Callers must look at both.
result_t ClassifyStreams(SectorReader& reader, std::uint32_t& format) {
  format = 0;
  // The shift first: the sector size is only defined for a valid one.
  if (reader.sector_shift() < 9 || reader.sector_shift() > 14) return results::kNotMatched;
  const std::uint32_t sector_size = reader.sector_size();
  std::uint32_t sector = 0, mini_cutoff = 0;
  reader.header().PeekLe32At(0x30, sector);
  reader.header().PeekLe32At(0x38, mini_cutoff);
  std::unordered_set<std::uint32_t> visited;
  visited.max_load_factor(1.0f);
  visited.insert(sector);
  int installer_names = 0;
  while (sector < kFirstSpecialSector) {
    ByteReader directory;
    if (StorageFailure f = reader.Read(sector, directory); f != StorageFailure::kNone)
      return StatusOf(f);
    if (directory.size() < sector_size) return results::kBufferTooSmall;
    for (std::size_t i = 0; i < sector_size / kEntrySize; ++i) {
      ByteReader entry;
      directory.Sub(i * kEntrySize, kEntrySize, entry);
      if (IsInstallerName(entry)) {
        // One or two such names already set the format, and the third settles it. Until then a
        // telling name in a later entry replaces it.
        format = kInstaller;
        if (++installer_names == 3) return results::kOk;
        continue;
      }
      const auto telling = std::find_if(std::begin(kTellingNames), std::end(kTellingNames),
                                        [&](const TellingName& t) { return NameIs(entry, t); });
      if (telling == std::end(kTellingNames)) continue;
      format = telling->format;
      if (format != kWordDocument) return results::kOk;
      std::uint8_t type = 0;
      std::uint32_t start = 0, size = 0;
      entry.PeekU8At(0x42, type);
      entry.PeekLe32At(0x74, start);
      entry.PeekLe32At(0x78, size);
      // Only a stream (type 2) has a document header to read. One smaller than the cutoff lies in
      // the mini stream, where the start is not an ordinary sector number, so the format stays a
      // plain Word document.
      if (type != 2 || size < mini_cutoff) return results::kOk;
      // The document header's template flag: bit 0 of its byte 10.
      ByteReader stream;
      // On a failure here the format remains kWordDocument, and Decide still reports it.
      if (StorageFailure f = reader.Read(start, stream); f != StorageFailure::kNone)
        return StatusOf(f);
      std::uint8_t flags = 0;
      if (stream.size() < 32 || !stream.PeekU8At(10, flags)) return results::kUnexpected;
      if (flags & 1) format = kWordTemplate;
      return results::kOk;
    }
    std::uint32_t next = 0;
    if (StorageFailure f = reader.Next(sector, next); f != StorageFailure::kNone) return StatusOf(f);
    // A chain that returns to a visited sector ends the walk, which keeps a looping directory from
    // running forever.
    if (!visited.insert(next).second) break;
    sector = next;
  }
  return results::kNotMatched;
}

}  // namespace compound_file_agent

std::span<const FormatDescriptor> CompoundFileAgent::Descriptors() noexcept { return kDescriptors; }

result_t CompoundFileAgent::GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                                       std::uint32_t* count,
                                       const FormatDescriptor** table) noexcept {
  return AnnounceFormats(kDescriptors, version, descriptor_size, count, table);
}

result_t CompoundFileAgent::Recognize(const std::uint8_t* begin, const std::uint8_t* end,
                                      const AgentParams* params, IAgentVerdict** verdict) noexcept {
  if (!params || !verdict) return results::kInvalidArgument;
  try {
    // A null or reversed range becomes empty data and so counts as too small.
    const std::span<const std::uint8_t> data(
        begin, begin && end > begin ? static_cast<std::size_t>(end - begin) : 0);
    if (data.size() < 8) return results::kBufferTooSmall;
    if (!HasSignature(data)) return results::kNotMatched;
    // Eight bytes are enough to say no, so more data is requested only once the signature fits.
    if (data.size() < compound_file_agent::SectorReader::kHeaderSize) return results::kBufferTooSmall;
    compound_file_agent::SectorReader reader(data);
    std::uint32_t format = 0;
    const result_t status = compound_file_agent::ClassifyStreams(reader, format);
    return Decide(locator(), *params, format, status, data.size() >= kLargeData, verdict);
  } catch (...) {
    return ResultFromCaughtException(tracer(), "CompoundFileAgent::Recognize: ");
  }
}

result_t CompoundFileAgent::Recognize(IIO* io, const AgentParams* params,
                                      IAgentVerdict** verdict) noexcept {
  if (!io || !params || !verdict) return results::kInvalidArgument;
  try {
    std::uint64_t base = 0, size = 0;
    // The compound file starts at the stream's current position, and the reader adds this base to
    // its offsets.
    if (Failed(io->GetPosition(&base))) return results::kNotMatched;
    std::uint8_t header[compound_file_agent::SectorReader::kHeaderSize];
    if (ReadUpTo(io, header, 8) != 8 || !HasSignature(std::span(header, 8))) return results::kNotMatched;
    // Checking size < base first keeps the subtraction from wrapping round.
    if (Failed(io->GetSize(&size)) || size < base || size - base < sizeof header)
      return results::kNotMatched;
    if (ReadUpTo(io, header + 8, sizeof header - 8) != sizeof header - 8) return results::kNotMatched;
    platform::IoStorageSource source(io);
    compound_file_agent::SectorReader reader(source, base, std::span(header));
    std::uint32_t format = 0;
    const result_t status = compound_file_agent::ClassifyStreams(reader, format);
    // A stream is never treated as large, so without a telling name the answer is a result code
    // and not a low-confidence guess.
    return Decide(locator(), *params, format, status, false, verdict);
  } catch (...) {
    return ResultFromCaughtException(tracer(), "CompoundFileAgent::Recognize: ");
  }
}

}  // namespace zun::format_recognizer
