/*
 * Finds the version resource of a PE or NE image and copies it to the front of a zero-filled
 * block. ReadVersionResource checks the DOS header and picks ReadPe or ReadNe by the signature it
 * leads to. For PE, ResourceTree walks from the resource section to one language's data and
 * SectionMap turns its address into a file offset; the NE table gives file offsets itself. Reads
 * share one ResourceReader that remembers the stream's position, so nothing else may move the
 * stream during the call.
 */
#include "filesystem_services/source/file_version_info/version_resource.h"

#include <algorithm>
#include <set>

#include "zun/rtl/byte_reader.h"

namespace zun::filesystem_services {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kVersionType = 16;
// The primary language, the low ten bits of an id: 0x0409 and 0x0809 both give 9.
constexpr std::uint16_t kEnglish = 9;
// Type, name and language: the levels of the format.
constexpr int kTreeLevels = 3;

// Positioned reads that seek only when a read does not continue the last.
class ResourceReader {
 public:
  // If the stream does not tell its size, size_ stays at the maximum and SizeBlock's test against
  // it passes; a short read then shows data that is not there.
  explicit ResourceReader(IIO* stream) : stream_(stream) {
    std::uint64_t size = 0;
    if (Succeeded(stream->GetSize(&size))) size_ = size;
  }

  result_t ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size) {
    // The first read seeks even to offset 0, since the caller's stream may stand anywhere.
    if (!known_ || position_ != offset) {
      if (result_t r = stream_->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin),
                                     static_cast<std::int64_t>(offset), nullptr);
          Failed(r))
        return r;
    }
    known_ = true;
    position_ = offset;
    std::uint32_t got = 0;
    if (result_t r = stream_->Read(buffer, size, &got); Failed(r)) return r;
    // Advances by what was read, not by what was asked, so the position stays right after a short
    // read too.
    position_ += got;
    return got == size ? results::kOk : results::kInvalidSize;
  }

  // The stream's size, or none when it does not tell.
  std::uint64_t size_or_max() const { return size_; }

 private:
  IIO* stream_;
  std::uint64_t position_ = 0;
  bool known_ = false;
  std::uint64_t size_ = UINT64_MAX;
};

// Version data beyond the stream or the limit is refused before any buffer
// is sized to it.
result_t SizeBlock(const ResourceReader& reader, std::uint64_t size, Bytes& block) {
  if (size == 0 || size > kMaxVersionData || size > reader.size_or_max())
    return results::kInvalidSize;
  // The data fills the first third at most and zeros follow: 100 bytes get a block of 2048, 1000
  // bytes one of 3000. Load wants twice the claimed length plus 4, which this covers for a claim
  // no larger than the data.
  block.assign(std::max<std::uint64_t>(3 * size, 2048), 0);
  return results::kOk;
}

// The sections read so far, for turning addresses into file offsets.
class SectionMap {
 public:
  SectionMap(ResourceReader& reader, std::uint64_t table, std::uint32_t count)
      : reader_(reader), next_(table), end_(table + 40ull * count) {}

  // The file offset of `address`, or none.
  bool ToFileOffset(std::uint32_t address, std::uint64_t& offset) {
    auto inside = [&](const Section& s) {
      // The first comparison keeps the unsigned subtraction from wrapping, and comparing the
      // difference avoids a sum of address and size that could overflow.
      return s.address <= address && address - s.address < s.size;
    };
    for (const Section& s : sections_) {
      if (inside(s)) return offset = std::uint64_t{address} - s.address + s.file_offset, true;
    }
    // Headers are read only as far as needed. next_ never goes back, so a later lookup starts with
    // the sections already kept.
    while (next_ < end_) {
      std::uint8_t h[40];
      if (Failed(reader_.ReadAt(next_, h, sizeof h))) return false;
      next_ += 40;
      // After the name: the size in memory, the address, the size in the
      // file and the offset there.
      ByteReader header(h, sizeof h);
      std::uint32_t virtual_size = 0, start = 0, raw_size = 0, file_offset = 0;
      if (!header.Skip(8) || !header.ReadLe32(virtual_size) || !header.ReadLe32(start) ||
          !header.ReadLe32(raw_size) || !header.ReadLe32(file_offset))
        return false;
      // A section that gives no size in memory is measured by its size in the file.
      Section s{start, virtual_size ? virtual_size : raw_size, file_offset};
      sections_.push_back(s);
      // Address 0x1100 in a section that starts at 0x1000 with file offset 0x200 gives 0x300.
      if (inside(s)) return offset = std::uint64_t{address} - s.address + s.file_offset, true;
    }
    return false;
  }

 private:
  struct Section {
    std::uint32_t address, size, file_offset;
  };
  ResourceReader& reader_;
  std::vector<Section> sections_;
  std::uint64_t next_;
  std::uint64_t end_;
};

// Searches the resource directories depth first for version data in the best language. Offsets in
// the entries count from base_, but the data's own address is an image address and needs the
// SectionMap.
class ResourceTree {
 public:
  ResourceTree(ResourceReader& reader, SectionMap& sections, std::uint64_t base,
               std::uint16_t language)
      : reader_(reader), sections_(sections), base_(base), language_(language) {}

  // One directory; a failure below the top level is passed over by the
  // parent. Each directory is visited once, and no deeper than the format.
  result_t Walk(std::uint64_t directory, int level, Bytes& block) {
    // The directory is marked before it is read, so one that leads back to itself ends here
    // instead of recursing.
    if (level >= kTreeLevels || !visited_.insert(directory).second) return results::kInvalidSize;
    std::uint8_t header[16];
    if (result_t r = reader_.ReadAt(directory, header, sizeof header); Failed(r)) return r;
    // The named entries, then the numbered ones.
    ByteReader counts(header, sizeof header);
    std::uint16_t named = 0, numbered = 0;
    if (!counts.Skip(12) || !counts.ReadLe16(named) || !counts.ReadLe16(numbered))
      return results::kInvalidSize;
    const std::uint32_t count = std::uint32_t{named} + numbered;
    bool taken = false;
    // Zeroed because the fields are parsed after the loop even when no leaf was taken.
    std::uint8_t data[16] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t entry[8];
      if (result_t r = reader_.ReadAt(directory + 16 + 8ull * i, entry, sizeof entry); Failed(r))
        return r;
      ByteReader fields(entry, sizeof entry);
      std::uint32_t name = 0, offset = 0;
      if (!fields.ReadLe32(name) || !fields.ReadLe32(offset)) return results::kInvalidSize;
      // The high bit tells a subdirectory from a data entry; the other 31 bits are the offset.
      if (offset & 0x80000000u) {
        if (level == 0 && (name & 0xFFFF) != kVersionType) continue;
        const result_t r = Walk(base_ + (offset & 0x7FFFFFFFu), level + 1, block);
        // The first subdirectory that yields data ends the search. After a failure the next entry
        // is tried.
        if (r >= 0) return r;
        continue;
      }
      const std::uint16_t language = name & 0xFFFF;
      // The first leaf is taken whatever its language. Later ones replace it only if they are
      // English or the wanted language, and the wanted one ends the loop.
      if (taken && (language & 0x3FF) != kEnglish && language != language_) continue;
      if (result_t r = reader_.ReadAt(base_ + offset, data, sizeof data); Failed(r)) return r;
      taken = true;
      if (language == language_) break;
    }
    ByteReader fields(data, sizeof data);
    std::uint32_t address = 0, size = 0;
    // A directory whose subdirectories all failed also arrives here, with taken still false.
    if (!fields.ReadLe32(address) || !fields.ReadLe32(size) || !taken || address == 0 || size == 0)
      return results::kInvalidSize;
    if (result_t r = SizeBlock(reader_, size, block); Failed(r)) return r;
    std::uint64_t file_offset = 0;
    if (!sections_.ToFileOffset(address, file_offset)) return results::kInvalidSignature;
    if (Failed(reader_.ReadAt(file_offset, block.data(), size))) return results::kInvalidSignature;
    return results::kOk;
  }

 private:
  ResourceReader& reader_;
  SectionMap& sections_;
  std::uint64_t base_;
  std::uint16_t language_;
  std::set<std::uint64_t> visited_;
};

// h is the file offset of the signature, held in 64 bits so that adding to it does not wrap. The
// file header follows 4 bytes later.
result_t ReadPe(ResourceReader& reader, std::uint64_t h, std::uint16_t language, Bytes& block) {
  std::uint8_t file_header[20];
  if (result_t r = reader.ReadAt(h + 4, file_header, sizeof file_header); Failed(r)) return r;
  const ByteReader file_fields(file_header, sizeof file_header);
  std::uint16_t sections = 0, optional_size = 0;
  if (!file_fields.PeekLe16At(2, sections) || !file_fields.PeekLe16At(16, optional_size))
    return results::kInvalidSignature;
  std::uint8_t headers[264];
  std::uint32_t length, directory;
  std::uint16_t magic;
  // The optional header's size tells the 32-bit layout from the 64-bit one. length is 24 plus that
  // size, so 240 gives 264, just the size of the headers buffer; other sizes are refused.
  if (optional_size == 224) {
    length = 248, magic = 0x10B, directory = 136;
  } else if (optional_size == 240) {
    length = 264, magic = 0x20B, directory = 152;
  } else {
    return results::kInvalidSignature;
  }
  if (result_t r = reader.ReadAt(h, headers, length); Failed(r)) return r;
  const ByteReader fields(headers, length);
  std::uint16_t read_magic = 0;
  std::uint32_t resource_address = 0, resource_size = 0;
  // The magic must agree with the layout chosen by size, otherwise the directory offset would
  // point at the wrong field.
  if (!fields.PeekLe16At(24, read_magic) || !fields.PeekLe32At(directory, resource_address) ||
      !fields.PeekLe32At(directory + 4, resource_size) || read_magic != magic ||
      resource_address == 0 || resource_size == 0)
    return results::kInvalidSignature;
  const std::uint64_t table = h + 24 + optional_size;
  for (std::uint32_t i = 0; i < sections; ++i) {
    std::uint8_t s[40];
    if (result_t r = reader.ReadAt(table + 40ull * i, s, sizeof s); Failed(r)) return r;
    const ByteReader section(s, sizeof s);
    std::uint32_t address = 0, file_offset = 0;
    if (!section.PeekLe32At(12, address) || !section.PeekLe32At(20, file_offset))
      return results::kInvalidSignature;
    // Only a section that starts exactly at the resource directory counts, so file_offset is also
    // the offset of the top directory.
    if (address != resource_address) continue;
    // The map starts again at the first header, because the data may lie in another section than
    // the directory.
    SectionMap map(reader, table, sections);
    ResourceTree tree(reader, map, file_offset, language);
    return tree.Walk(file_offset, 0, block);
  }
  // Success with an empty block; Load answers kNotFound for it.
  block.clear();
  return results::kOk;  // no section starts at the resource directory
}

result_t ReadNe(ResourceReader& reader, std::uint64_t h, Bytes& block) {
  std::uint8_t header[64];
  if (result_t r = reader.ReadAt(h, header, sizeof header); Failed(r)) return r;
  std::uint16_t table_offset = 0;
  // The table's offset counts from h, and one below 64 would fall inside the header just read.
  if (!ByteReader(header, sizeof header).PeekLe16At(36, table_offset) || table_offset < 64)
    return results::kInvalidSignature;
  std::uint64_t at = h + table_offset;
  std::uint8_t shift_bytes[2];
  if (result_t r = reader.ReadAt(at, shift_bytes, 2); Failed(r)) return r;
  std::uint16_t shift = 0;
  if (!ByteReader(shift_bytes, sizeof shift_bytes).ReadLe16(shift)) return results::kInvalidSize;
  at += 2;
  // Ends with the version data, with the zero id that closes the table, or with a read past the
  // stream's end.
  for (;;) {
    std::uint8_t type[8];
    if (result_t r = reader.ReadAt(at, type, sizeof type); Failed(r)) return r;
    at += 8;
    ByteReader type_fields(type, sizeof type);
    std::uint16_t id = 0, count = 0;
    if (!type_fields.ReadLe16(id) || !type_fields.ReadLe16(count) || id == 0)
      return results::kInvalidSignature;
    // The high bit marks a numbered type, so the version type appears as 0x8010.
    const bool version = (id & 0x8000) && (id & 0x7FFF) == kVersionType;
    // Entries of other types are read too and passed over, 12 bytes each, to reach the next type.
    for (std::uint16_t i = 0; i < count; ++i, at += 12) {
      std::uint8_t resource[12];
      if (result_t r = reader.ReadAt(at, resource, sizeof resource); Failed(r)) return r;
      // In units of the shift: where the data starts and how long it is.
      ByteReader fields(resource, sizeof resource);
      std::uint16_t start = 0, length = 0;
      if (!fields.ReadLe16(start) || !fields.ReadLe16(length)) return results::kInvalidSize;
      if (!version || length == 0) continue;
      // Shifted in 64 bits; a shift that leaves no length below the limit is refused.
      if (shift > 24) return results::kInvalidSize;
      // With a shift of 4, a start of 0x20 and a length of 0x10 mean 256 bytes at offset 512.
      const std::uint64_t offset = std::uint64_t{start} << shift;
      const std::uint64_t size = std::uint64_t{length} << shift;
      if (result_t r = SizeBlock(reader, size, block); Failed(r)) return r;
      if (Failed(reader.ReadAt(offset, block.data(), static_cast<std::uint32_t>(size))))
        return results::kInvalidSignature;
      return results::kOk;
    }
  }
}

}  // namespace

result_t ReadVersionResource(IIO* stream, std::uint16_t default_language, Bytes& block,
                             platform::VersionBlockForm& form) {
  ResourceReader reader(stream);
  std::uint8_t dos[64];
  if (result_t r = reader.ReadAt(0, dos, sizeof dos); Failed(r)) return r;
  const ByteReader dos_fields(dos, sizeof dos);
  std::uint16_t dos_magic = 0;
  std::uint32_t h = 0;
  if (!dos_fields.PeekLe16At(0, dos_magic) || dos_magic != 0x5A4D) return results::kInvalidSignature;
  // h is where the new header starts; it may follow the 64-byte DOS header directly but not
  // overlap it.
  if (!dos_fields.PeekLe32At(60, h) || h < 64) return results::kInvalidVersion;
  std::uint8_t signature[4];
  if (result_t r = reader.ReadAt(h, signature, sizeof signature); Failed(r)) return r;
  const ByteReader signature_fields(signature, sizeof signature);
  std::uint32_t pe = 0;
  std::uint16_t ne = 0;
  // PE is told by four bytes, the letters and two zeros, NE by its two letters alone. form is set
  // before the block is read, so it tells the format even when the reading fails.
  if (signature_fields.PeekLe32At(0, pe) && pe == 0x00004550) {
    form = platform::VersionBlockForm::kWide;
    return ReadPe(reader, h, default_language, block);
  }
  if (signature_fields.PeekLe16At(0, ne) && ne == 0x454E) {
    form = platform::VersionBlockForm::kNarrow;
    return ReadNe(reader, h, block);
  }
  return results::kInvalidSignature;
}

}  // namespace zun::filesystem_services
