#include "platform/structured_storage/compound_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "zun/rtl/byte_reader.h"

namespace zun::platform {
namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kHeaderSize = 512;
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kEntrySize = 128;

}  // namespace

const char* StorageFailureName(StorageFailure failure) noexcept {
  switch (failure) {
    case StorageFailure::kNone: return "none";
    case StorageFailure::kOutOfRange: return "out of range";
    case StorageFailure::kReadError: return "read error";
    case StorageFailure::kCorrupt: return "corrupt";
    case StorageFailure::kLimit: return "limit";
  }
  return "unknown";
}

bool MemoryStorageSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept {
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  if (count != 0) std::memcpy(buffer, bytes_.data() + offset, count);
  return true;
}

IoStorageSource::IoStorageSource(IIO* io) noexcept : io_(io) {
  std::uint64_t size = 0;
  if (io_ && io_->GetSize(&size) == 0) {
    size_ = size;
    size_known_ = true;
  }
}

bool IoStorageSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept {
  if (!io_ || offset > size_ || count > size_ - offset) return false;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  if (io_->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), static_cast<std::int64_t>(offset),
                nullptr) != 0) {
    return false;
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (count != 0) {
    const std::uint32_t ask =
        static_cast<std::uint32_t>(std::min<std::size_t>(count, 0x40000000u));
    std::uint32_t done = 0;
    if (io_->Read(out, ask, &done) != 0 || done == 0 || done > ask) return false;
    out += done;
    count -= done;
  }
  return true;
}

bool CompoundFile::ReadSector(std::uint32_t sector, void* buffer) const noexcept {
  if (sector >= file_sectors_) return false;
  const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) << sector_shift_;
  return source_->ReadAt(offset, buffer, sector_size_);
}

StorageFailure CompoundFile::Chain(const std::vector<std::uint32_t>& table, std::uint32_t first,
                                   std::uint64_t count, bool to_end, std::vector<bool>& visited,
                                   std::vector<std::uint32_t>& out) {
  out.clear();
  std::uint32_t sector = first;
  // A sector met twice is a cycle, or two chains sharing sectors.
  while (to_end ? sector != kEndOfChain : out.size() < count) {
    if (sector >= table.size() || visited[sector]) return StorageFailure::kCorrupt;
    if (to_end && out.size() >= count) return StorageFailure::kCorrupt;
    visited[sector] = true;
    out.push_back(sector);
    sector = table[sector];
  }
  return StorageFailure::kNone;
}

StorageFailure CompoundFile::Open(StorageSource& source) {
  source_ = &source;
  StorageFailure failure = ReadHeader();
  if (failure == StorageFailure::kNone) failure = ReadAllocationTable();
  if (failure == StorageFailure::kNone) failure = ReadDirectory();
  if (failure == StorageFailure::kNone) failure = ReadMiniAllocationTable();
  if (failure == StorageFailure::kNone) failure = CheckStreamChains();
  fat_visited_.clear();
  fat_visited_.shrink_to_fit();
  if (failure != StorageFailure::kNone) {
    source_ = nullptr;
    header_difat_.clear();
    fat_.clear();
    mini_fat_.clear();
    mini_stream_.clear();
    entries_.clear();
    starts_.clear();
    chains_.clear();
  }
  return failure;
}

StorageFailure CompoundFile::ReadHeader() {
  const std::uint64_t size = source_->size();
  if (size < kHeaderSize) return size == 0 ? StorageFailure::kReadError : StorageFailure::kCorrupt;
  std::uint8_t header[kHeaderSize];
  if (!source_->ReadAt(0, header, kHeaderSize)) return StorageFailure::kReadError;
  if (std::memcmp(header, kSignature, sizeof kSignature) != 0) return StorageFailure::kCorrupt;
  ByteReader reader(header, kHeaderSize);
  std::uint16_t major = 0, byte_order = 0, shift = 0, mini_shift = 0;
  reader.PeekLe16At(26, major);
  reader.PeekLe16At(28, byte_order);
  reader.PeekLe16At(30, shift);
  reader.PeekLe16At(32, mini_shift);
  if (byte_order != 0xFFFE) return StorageFailure::kCorrupt;
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || mini_shift != 6) {
    return StorageFailure::kCorrupt;
  }
  sector_shift_ = shift;
  sector_size_ = 1u << shift;
  mini_sector_size_ = 1u << mini_shift;
  reader.PeekLe32At(44, fat_sectors_);
  reader.PeekLe32At(48, first_directory_);
  reader.PeekLe32At(56, mini_cutoff_);
  reader.PeekLe32At(60, first_mini_fat_);
  reader.PeekLe32At(64, mini_fat_sectors_);
  reader.PeekLe32At(68, first_difat_);
  reader.PeekLe32At(72, difat_sectors_);
  if (mini_cutoff_ != 4096) return StorageFailure::kCorrupt;
  // A version 4 file's header fills a whole 4096-byte sector.
  const std::uint64_t sectors = (size >> sector_shift_) - 1 + ((size & (sector_size_ - 1)) != 0);
  if (size < sector_size_) return StorageFailure::kCorrupt;
  // A last sector cut short still counts: its missing tail reads as a
  // failure when something asks for it.
  file_sectors_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, kMaxRegularSector));
  header_difat_.resize(kHeaderDifatEntries);
  for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i) reader.PeekLe32At(76 + 4 * i, header_difat_[i]);
  if (fat_sectors_ == 0 || fat_sectors_ > file_sectors_ || difat_sectors_ > file_sectors_ ||
      mini_fat_sectors_ > file_sectors_) {
    return StorageFailure::kCorrupt;
  }
  return StorageFailure::kNone;
}

StorageFailure CompoundFile::ReadAllocationTable() {
  // The sectors of the allocation table: the header's list, then the chain
  // of list sectors (each ending with the next one's index).
  std::vector<std::uint32_t> fat_list;
  fat_list.reserve(fat_sectors_);
  for (std::uint32_t i = 0; i < kHeaderDifatEntries && fat_list.size() < fat_sectors_; ++i) {
    fat_list.push_back(header_difat_[i]);
  }
  const std::uint32_t per_sector = sector_size_ / 4;
  std::vector<std::uint8_t> buffer(sector_size_);
  std::vector<bool> seen_difat(file_sectors_, false);
  std::uint32_t difat = first_difat_;
  for (std::uint32_t n = 0; fat_list.size() < fat_sectors_; ++n) {
    if (n >= difat_sectors_ || difat >= file_sectors_ || seen_difat[difat]) {
      return StorageFailure::kCorrupt;
    }
    seen_difat[difat] = true;
    if (!ReadSector(difat, buffer.data())) return StorageFailure::kReadError;
    ByteReader reader(buffer.data(), buffer.size());
    for (std::uint32_t i = 0; i + 1 < per_sector && fat_list.size() < fat_sectors_; ++i) {
      std::uint32_t value = 0;
      reader.PeekLe32At(4 * i, value);
      fat_list.push_back(value);
    }
    reader.PeekLe32At(4 * (per_sector - 1), difat);
  }
  fat_.assign(static_cast<std::size_t>(fat_sectors_) * per_sector, kFreeSector);
  std::vector<bool> seen_fat(file_sectors_, false);
  for (std::uint32_t i = 0; i < fat_sectors_; ++i) {
    const std::uint32_t sector = fat_list[i];
    if (sector >= file_sectors_ || seen_fat[sector]) return StorageFailure::kCorrupt;
    seen_fat[sector] = true;
    if (!ReadSector(sector, buffer.data())) return StorageFailure::kReadError;
    ByteReader reader(buffer.data(), buffer.size());
    for (std::uint32_t j = 0; j < per_sector; ++j) {
      reader.PeekLe32At(4 * j, fat_[static_cast<std::size_t>(i) * per_sector + j]);
    }
  }
  // Entries for sectors the file does not have are never followed.
  if (fat_.size() > file_sectors_) fat_.resize(file_sectors_);
  return StorageFailure::kNone;
}

StorageFailure CompoundFile::ReadMiniAllocationTable() {
  const StorageEntry& root = entries_[kRootEntry];
  if (root.size == 0) return StorageFailure::kNone;
  std::vector<std::uint32_t> chain;
  StorageFailure failure =
      Chain(fat_, first_mini_fat_, mini_fat_sectors_, true, fat_visited_, chain);
  if (failure != StorageFailure::kNone) return failure;
  const std::uint32_t per_sector = sector_size_ / 4;
  mini_fat_.assign(chain.size() * per_sector, kFreeSector);
  std::vector<std::uint8_t> buffer(sector_size_);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (!ReadSector(chain[i], buffer.data())) return StorageFailure::kReadError;
    ByteReader reader(buffer.data(), buffer.size());
    for (std::uint32_t j = 0; j < per_sector; ++j) reader.PeekLe32At(4 * j, mini_fat_[i * per_sector + j]);
  }
  // The mini sectors the mini stream holds.
  const std::uint64_t mini_sectors = mini_stream_.size() * (sector_size_ / mini_sector_size_);
  if (mini_fat_.size() > mini_sectors) mini_fat_.resize(mini_sectors);
  return StorageFailure::kNone;
}

StorageFailure CompoundFile::CheckStreamChains() {
  // Every stream's chain covers its size, and no two streams share a sector.
  std::vector<bool> mini_visited(mini_fat_.size(), false);
  chains_.assign(entries_.size(), {});
  for (std::size_t i = 1; i < entries_.size(); ++i) {
    const StorageEntry& entry = entries_[i];
    if (entry.type != StorageEntryType::kStream || entry.size == 0) continue;
    const bool mini = entry.size < mini_cutoff_;
    const std::uint32_t unit = mini ? mini_sector_size_ : sector_size_;
    const std::uint64_t needed = (entry.size + unit - 1) / unit;
    const StorageFailure failure = Chain(mini ? mini_fat_ : fat_, starts_[i], needed, false,
                                         mini ? mini_visited : fat_visited_, chains_[i]);
    if (failure != StorageFailure::kNone) return failure;
  }
  return StorageFailure::kNone;
}

StorageFailure CompoundFile::ReadDirectory() {
  std::vector<std::uint32_t> chain;
  fat_visited_.assign(fat_.size(), false);
  StorageFailure failure = Chain(fat_, first_directory_, file_sectors_, true, fat_visited_, chain);
  if (failure != StorageFailure::kNone) return failure;
  if (chain.empty()) return StorageFailure::kCorrupt;
  std::vector<std::uint8_t> directory(chain.size() * sector_size_);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (!ReadSector(chain[i], directory.data() + i * sector_size_)) return StorageFailure::kReadError;
  }
  const std::uint32_t count = static_cast<std::uint32_t>(directory.size() / kEntrySize);
  ByteReader all(directory.data(), directory.size());

  struct Raw {
    std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
    std::uint8_t type = 0;
  };
  auto read_raw = [&](std::uint32_t id, Raw& raw, StorageEntry& entry) -> StorageFailure {
    ByteReader e;
    all.Sub(static_cast<std::size_t>(id) * kEntrySize, kEntrySize, e);
    std::uint16_t name_bytes = 0;
    e.PeekLe16At(64, name_bytes);
    e.PeekU8At(66, raw.type);
    e.PeekLe32At(68, raw.left);
    e.PeekLe32At(72, raw.right);
    e.PeekLe32At(76, raw.child);
    e.PeekLe32At(116, raw.start);
    std::uint32_t low = 0, high = 0;
    e.PeekLe32At(120, low);
    e.PeekLe32At(124, high);
    // Version 3 files may leave garbage in the high half.
    raw.size = sector_shift_ == 9 ? low : (static_cast<std::uint64_t>(high) << 32 | low);
    if (raw.type != 1 && raw.type != 2 && raw.type != 5) return StorageFailure::kCorrupt;
    if (name_bytes < 2 || name_bytes > 64 || name_bytes % 2 != 0) return StorageFailure::kCorrupt;
    entry.name.clear();
    for (std::uint32_t i = 0; i + 1 < name_bytes / 2u; ++i) {
      std::uint16_t unit = 0;
      e.PeekLe16At(2 * i, unit);
      entry.name.push_back(static_cast<char16_t>(unit));
    }
    entry.type = static_cast<StorageEntryType>(raw.type);
    e.PeekLe32At(80, entry.clsid.data1);
    e.PeekLe16At(84, entry.clsid.data2);
    e.PeekLe16At(86, entry.clsid.data3);
    for (int i = 0; i < 8; ++i) e.PeekU8At(88 + i, entry.clsid.data4[i]);
    entry.size = raw.type == 2 || raw.type == 5 ? raw.size : 0;
    return StorageFailure::kNone;
  };

  std::vector<bool> visited(count, false);
  std::vector<Raw> raws;
  entries_.clear();
  raws.emplace_back();
  entries_.emplace_back();
  visited[0] = true;
  if ((failure = read_raw(0, raws[0], entries_[0])) != StorageFailure::kNone) return failure;
  if (raws[0].type != 5) return StorageFailure::kCorrupt;
  entries_[0].parent = kRootEntry;

  // Storages whose sibling trees are still to walk.
  std::vector<std::uint32_t> pending{kRootEntry};
  std::vector<std::pair<std::uint32_t, bool>> stack;  // directory id, left side done
  while (!pending.empty()) {
    const std::uint32_t storage = pending.back();
    pending.pop_back();
    const std::uint32_t first_child = raws[storage].child;
    if (first_child == kNoStream) continue;
    // In-order walk of the red-black tree: the children in name order.
    stack.clear();
    stack.emplace_back(first_child, false);
    while (!stack.empty()) {
      auto [id, left_done] = stack.back();
      stack.pop_back();
      if (!left_done) {
        if (id >= count || visited[id]) return StorageFailure::kCorrupt;
        visited[id] = true;
        stack.emplace_back(id, true);
        // The visited mark moves to the id itself; a left child is checked
        // when it is taken from the stack.
        std::uint32_t left = kNoStream;
        ByteReader e;
        all.Sub(static_cast<std::size_t>(id) * kEntrySize, kEntrySize, e);
        e.PeekLe32At(68, left);
        if (left != kNoStream) stack.emplace_back(left, false);
        continue;
      }
      Raw raw;
      StorageEntry entry;
      if ((failure = read_raw(id, raw, entry)) != StorageFailure::kNone) return failure;
      if (raw.type == 5) return StorageFailure::kCorrupt;
      const std::uint32_t index = static_cast<std::uint32_t>(entries_.size());
      entry.parent = storage;
      entry.depth = entries_[storage].depth + 1;
      if (raw.type == 1) {
        if (entry.depth > kMaxNestingDepth) return StorageFailure::kLimit;
        pending.push_back(index);
      }
      entries_[storage].children.push_back(index);
      entries_.push_back(std::move(entry));
      raws.push_back(raw);
      if (raw.right != kNoStream) stack.emplace_back(raw.right, false);
    }
  }

  // The mini stream is the root's chain; then every stream's chain must
  // cover its size (the mini table is read after this and checked there).
  const std::uint64_t max_mini = static_cast<std::uint64_t>(file_sectors_) * sector_size_;
  if (raws[0].size > max_mini) return StorageFailure::kCorrupt;
  const std::uint64_t root_sectors = (raws[0].size + sector_size_ - 1) / sector_size_;
  if (raws[0].size != 0) {
    failure = Chain(fat_, raws[0].start, root_sectors, false, fat_visited_, mini_stream_);
    if (failure != StorageFailure::kNone) return failure;
  }
  starts_.assign(entries_.size(), 0);
  for (std::size_t i = 1; i < entries_.size(); ++i) {
    starts_[i] = raws[i].start;
    if (entries_[i].type != StorageEntryType::kStream) continue;
    // A stream cannot hold more than the file.
    if (entries_[i].size > source_->size()) return StorageFailure::kCorrupt;
  }
  return StorageFailure::kNone;
}

StorageFailure CompoundFile::OpenStream(std::uint32_t index, StreamReader& out) const {
  out = StreamReader();
  if (!is_open() || index >= entries_.size() || entries_[index].type != StorageEntryType::kStream) {
    return StorageFailure::kOutOfRange;
  }
  out.file_ = this;
  out.size_ = entries_[index].size;
  out.mini_ = out.size_ < mini_cutoff_;
  out.sectors_ = &chains_[index];
  return StorageFailure::kNone;
}

StorageFailure CompoundFile::StreamReader::ReadAt(std::uint64_t offset, void* buffer,
                                                  std::size_t count,
                                                  std::size_t& done) const noexcept {
  done = 0;
  if (file_ == nullptr) return StorageFailure::kOutOfRange;
  if (offset >= size_ || count == 0) return StorageFailure::kNone;
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::uint32_t unit = mini_ ? file_->mini_sector_size_ : file_->sector_size_;
  while (done < count) {
    const std::uint64_t at = offset + done;
    std::size_t index = static_cast<std::size_t>(at / unit);
    const std::uint32_t within = static_cast<std::uint32_t>(at % unit);
    std::size_t length = std::min<std::size_t>(count - done, unit - within);
    std::uint64_t position;
    if (mini_) {
      // Mini sector -> its place in the mini stream -> the file.
      const std::uint64_t in_stream = static_cast<std::uint64_t>((*sectors_)[index]) * unit + within;
      const std::size_t big = static_cast<std::size_t>(in_stream / file_->sector_size_);
      if (big >= file_->mini_stream_.size()) return StorageFailure::kCorrupt;
      position = (static_cast<std::uint64_t>(file_->mini_stream_[big]) + 1) * file_->sector_size_ +
                 in_stream % file_->sector_size_;
    } else {
      position = (static_cast<std::uint64_t>((*sectors_)[index]) + 1) << file_->sector_shift_;
      position += within;
      // Neighbouring sectors are read in one go.
      while (done + length < count && index + 1 < sectors_->size() &&
             (*sectors_)[index + 1] == (*sectors_)[index] + 1) {
        ++index;
        length = std::min<std::size_t>(count - done, length + unit);
      }
    }
    if (!file_->source_->ReadAt(position, out + done, length)) return StorageFailure::kReadError;
    done += length;
  }
  return StorageFailure::kNone;
}

}  // namespace zun::platform
