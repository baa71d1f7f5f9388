#include "filesystem_services/source/file_version_info/version_resource.h"

#include <algorithm>
#include <set>

namespace zun::filesystem_services {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint16_t kVersionType = 16;
constexpr std::uint16_t kEnglish = 9;
// Type, name and language: the levels of the format.
constexpr int kTreeLevels = 3;

// Positioned reads that seek only when a read does not continue the last.
class ResourceReader {
 public:
  explicit ResourceReader(IIO* stream) : stream_(stream) {
    std::uint64_t size = 0;
    if (Succeeded(stream->GetSize(&size))) size_ = size;
  }

  result_t ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size) {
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
      return s.address <= address && address - s.address < s.size;
    };
    for (const Section& s : sections_) {
      if (inside(s)) return offset = std::uint64_t{address} - s.address + s.file_offset, true;
    }
    while (next_ < end_) {
      std::uint8_t h[40];
      if (Failed(reader_.ReadAt(next_, h, sizeof h))) return false;
      next_ += 40;
      const std::uint32_t virtual_size = Le32(h + 8);
      Section s{Le32(h + 12), virtual_size ? virtual_size : Le32(h + 16), Le32(h + 20)};
      sections_.push_back(s);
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

class ResourceTree {
 public:
  ResourceTree(ResourceReader& reader, SectionMap& sections, std::uint64_t base,
               std::uint16_t language)
      : reader_(reader), sections_(sections), base_(base), language_(language) {}

  // One directory; a failure below the top level is passed over by the
  // parent. Each directory is visited once, and no deeper than the format.
  result_t Walk(std::uint64_t directory, int level, Bytes& block) {
    if (level >= kTreeLevels || !visited_.insert(directory).second) return results::kInvalidSize;
    std::uint8_t header[16];
    if (result_t r = reader_.ReadAt(directory, header, sizeof header); Failed(r)) return r;
    const std::uint32_t count = std::uint32_t{Le16(header + 12)} + Le16(header + 14);
    bool taken = false;
    std::uint8_t data[16] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t entry[8];
      if (result_t r = reader_.ReadAt(directory + 16 + 8ull * i, entry, sizeof entry); Failed(r))
        return r;
      const std::uint32_t name = Le32(entry);
      const std::uint32_t offset = Le32(entry + 4);
      if (offset & 0x80000000u) {
        if (level == 0 && (name & 0xFFFF) != kVersionType) continue;
        const result_t r = Walk(base_ + (offset & 0x7FFFFFFFu), level + 1, block);
        if (r >= 0) return r;
        continue;
      }
      const std::uint16_t language = name & 0xFFFF;
      if (taken && (language & 0x3FF) != kEnglish && language != language_) continue;
      if (result_t r = reader_.ReadAt(base_ + offset, data, sizeof data); Failed(r)) return r;
      taken = true;
      if (language == language_) break;
    }
    const std::uint32_t address = Le32(data);
    const std::uint32_t size = Le32(data + 4);
    if (!taken || address == 0 || size == 0) return results::kInvalidSize;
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

result_t ReadPe(ResourceReader& reader, std::uint64_t h, std::uint16_t language, Bytes& block) {
  std::uint8_t file_header[20];
  if (result_t r = reader.ReadAt(h + 4, file_header, sizeof file_header); Failed(r)) return r;
  const std::uint16_t sections = Le16(file_header + 2);
  const std::uint16_t optional_size = Le16(file_header + 16);
  std::uint8_t headers[264];
  std::uint32_t length, directory;
  std::uint16_t magic;
  if (optional_size == 224) {
    length = 248, magic = 0x10B, directory = 136;
  } else if (optional_size == 240) {
    length = 264, magic = 0x20B, directory = 152;
  } else {
    return results::kInvalidSignature;
  }
  if (result_t r = reader.ReadAt(h, headers, length); Failed(r)) return r;
  const std::uint32_t resource_address = Le32(headers + directory);
  const std::uint32_t resource_size = Le32(headers + directory + 4);
  if (Le16(headers + 24) != magic || resource_address == 0 || resource_size == 0)
    return results::kInvalidSignature;
  const std::uint64_t table = h + 24 + optional_size;
  for (std::uint32_t i = 0; i < sections; ++i) {
    std::uint8_t s[40];
    if (result_t r = reader.ReadAt(table + 40ull * i, s, sizeof s); Failed(r)) return r;
    if (Le32(s + 12) != resource_address) continue;
    SectionMap map(reader, table, sections);
    ResourceTree tree(reader, map, Le32(s + 20), language);
    return tree.Walk(Le32(s + 20), 0, block);
  }
  block.clear();
  return results::kOk;  // no section starts at the resource directory
}

result_t ReadNe(ResourceReader& reader, std::uint64_t h, Bytes& block) {
  std::uint8_t header[64];
  if (result_t r = reader.ReadAt(h, header, sizeof header); Failed(r)) return r;
  const std::uint16_t table_offset = Le16(header + 36);
  if (table_offset < 64) return results::kInvalidSignature;
  std::uint64_t at = h + table_offset;
  std::uint8_t shift_bytes[2];
  if (result_t r = reader.ReadAt(at, shift_bytes, 2); Failed(r)) return r;
  const std::uint16_t shift = Le16(shift_bytes);
  at += 2;
  for (;;) {
    std::uint8_t type[8];
    if (result_t r = reader.ReadAt(at, type, sizeof type); Failed(r)) return r;
    at += 8;
    const std::uint16_t id = Le16(type);
    const std::uint16_t count = Le16(type + 2);
    if (id == 0) return results::kInvalidSignature;
    const bool version = (id & 0x8000) && (id & 0x7FFF) == kVersionType;
    for (std::uint16_t i = 0; i < count; ++i, at += 12) {
      std::uint8_t resource[12];
      if (result_t r = reader.ReadAt(at, resource, sizeof resource); Failed(r)) return r;
      const std::uint16_t length = Le16(resource + 2);
      if (!version || length == 0) continue;
      // Shifted in 64 bits; a shift that leaves no length below the limit is refused.
      if (shift > 24) return results::kInvalidSize;
      const std::uint64_t offset = std::uint64_t{Le16(resource)} << shift;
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
  if (Le16(dos) != 0x5A4D) return results::kInvalidSignature;
  const std::uint32_t h = Le32(dos + 60);
  if (h < 64) return results::kInvalidVersion;
  std::uint8_t signature[4];
  if (result_t r = reader.ReadAt(h, signature, sizeof signature); Failed(r)) return r;
  if (Le32(signature) == 0x00004550) {
    form = platform::VersionBlockForm::kWide;
    return ReadPe(reader, h, default_language, block);
  }
  if (Le16(signature) == 0x454E) {
    form = platform::VersionBlockForm::kNarrow;
    return ReadNe(reader, h, block);
  }
  return results::kInvalidSignature;
}

}  // namespace zun::filesystem_services
