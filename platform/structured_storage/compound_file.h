// The compound-file reader: a read-only view of a structured-storage file
// (the format of installer databases and other documents) over a `zun::IIO`
// or bytes in memory.
//
// The file is outside input. Open checks the header, the allocation table
// (every sector index against the file's sector count, every chain against
// the sectors it already visited), the directory and its tree: the tree is
// walked iteratively, each entry reached once, storages at most
// kMaxNestingDepth deep, and a stream's size must fit in its chain. Nothing
// is allocated beyond what the file holds. After a successful Open every
// entry is known and every later read stays within its chain.
//
// Failures come by kind; each user maps them to its own codes.
//
// A CompoundFile is used by one thread at a time; a stream reader keeps the
// file it came from alive only as long as the caller does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zun/rtl/guid.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/interface_ptr.h"

namespace zun::platform {

enum class StorageFailure : std::uint32_t {
  kNone = 0,
  // An entry index or a read offset the file does not have.
  kOutOfRange,
  // The source could not be read (seek, read or size failed, or it ended
  // before a sector the header promised).
  kReadError,
  // The bytes are not a consistent compound file.
  kCorrupt,
  // The file is consistent but beyond what the reader accepts (nesting).
  kLimit,
};

const char* StorageFailureName(StorageFailure failure) noexcept;

enum class StorageEntryType : std::uint8_t { kStorage = 1, kStream = 2, kRoot = 5 };

struct StorageEntry {
  std::u16string name;  // UTF-16 code units as stored, without the terminator
  StorageEntryType type = StorageEntryType::kStream;
  Guid clsid{};
  std::uint64_t size = 0;        // streams only
  std::uint32_t parent = 0;      // entry index of the storage holding it (root: itself)
  std::uint32_t depth = 0;       // root 0, its children 1, ...
  std::vector<std::uint32_t> children;  // storages and the root: their entries, in tree order
};

// Where a compound file's bytes come from: a stream (read by position) or
// memory. The source must outlive the file.
class StorageSource {
 public:
  virtual ~StorageSource() = default;
  virtual std::uint64_t size() const noexcept = 0;
  // Exactly `count` bytes at `offset`; false otherwise.
  virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept = 0;
};

// Over bytes in memory (not copied).
class MemoryStorageSource final : public StorageSource {
 public:
  explicit MemoryStorageSource(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}
  std::uint64_t size() const noexcept override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Over a stream: its size is taken once, at construction (a failed query is
// a size of 0, which Open refuses as a read error); every read seeks.
class IoStorageSource final : public StorageSource {
 public:
  explicit IoStorageSource(IIO* io) noexcept;
  std::uint64_t size() const noexcept override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept override;
  bool size_known() const noexcept { return size_known_; }

 private:
  InterfacePtr<IIO> io_;
  std::uint64_t size_ = 0;
  bool size_known_ = false;
};

class CompoundFile {
 public:
  static constexpr std::uint32_t kMaxNestingDepth = 32;
  static constexpr std::uint32_t kRootEntry = 0;

  CompoundFile() = default;
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // Reads and checks the whole structure. On failure the object stays empty.
  StorageFailure Open(StorageSource& source);

  bool is_open() const noexcept { return source_ != nullptr; }
  std::uint32_t entry_count() const noexcept { return static_cast<std::uint32_t>(entries_.size()); }
  // Only the entries reached from the root are kept; index 0 is the root.
  const StorageEntry* entry(std::uint32_t index) const noexcept {
    return index < entries_.size() ? &entries_[index] : nullptr;
  }

  // A stream's bytes, read by offset.
  class StreamReader {
   public:
    std::uint64_t size() const noexcept { return size_; }
    // Up to `count` bytes at `offset` (fewer at the end; 0 past it) into
    // `buffer`; `done` is how many.
    StorageFailure ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                          std::size_t& done) const noexcept;

   private:
    friend class CompoundFile;
    const CompoundFile* file_ = nullptr;
    bool mini_ = false;
    std::uint64_t size_ = 0;
    const std::vector<std::uint32_t>* sectors_ = nullptr;  // the chain, in order
  };

  // kOutOfRange for an index that is no stream.
  StorageFailure OpenStream(std::uint32_t index, StreamReader& out) const;

 private:
  StorageFailure ReadHeader();
  StorageFailure ReadAllocationTable();
  StorageFailure ReadMiniAllocationTable();
  StorageFailure ReadDirectory();
  StorageFailure CheckStreamChains();
  // The chain starting at `first` through `table`: each index within the
  // table and not in `visited` (then marked). With `to_end` it must end
  // within `count` sectors; otherwise its first `count` sectors are taken
  // and it must have that many.
  static StorageFailure Chain(const std::vector<std::uint32_t>& table, std::uint32_t first,
                              std::uint64_t count, bool to_end, std::vector<bool>& visited,
                              std::vector<std::uint32_t>& out);
  bool ReadSector(std::uint32_t sector, void* buffer) const noexcept;

  StorageSource* source_ = nullptr;
  std::uint32_t sector_shift_ = 9;
  std::uint32_t sector_size_ = 512;
  std::uint32_t mini_sector_size_ = 64;
  std::uint32_t mini_cutoff_ = 4096;
  std::uint32_t file_sectors_ = 0;  // whole sectors after the header
  std::uint32_t first_directory_ = 0;
  std::uint32_t first_mini_fat_ = 0;
  std::uint32_t mini_fat_sectors_ = 0;
  std::uint32_t first_difat_ = 0;
  std::uint32_t difat_sectors_ = 0;
  std::uint32_t fat_sectors_ = 0;
  std::vector<std::uint32_t> header_difat_;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<std::uint32_t> mini_stream_;  // the root's chain: the mini sectors' home
  std::vector<StorageEntry> entries_;
  std::vector<bool> fat_visited_;                    // while opening
  std::vector<std::uint32_t> starts_;                // each entry's first sector
  std::vector<std::vector<std::uint32_t>> chains_;   // each stream's sectors
};

}  // namespace zun::platform
