// CachedSourceImpl: a sector cache in front of a stream, with memory blocks
// granted by the memory cache manager. Created only by the manager's
// CreateCachedSource.
//
// Every access to the sectors, the size and the blocks runs under the
// source's lock (that of its SourceState). The source asks the manager for
// blocks while holding it; a source reclaiming memory from this one only
// tries the lock, and when it is busy this source gives the promised blocks
// back itself at the end of its operation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zun/rtl/object.h"
#include "zun/source/system/cache/sector_table.h"
#include "zun/system/memory_cache.h"

namespace zun {

class MemoryCacheManagerImpl;

namespace cache {
class SourceState;
}

class CachedSourceImpl final : public ServiceObject<CachedSourceImpl, ICachedSource> {
 public:
  explicit CachedSourceImpl(IServiceLocator* locator)
      : ServiceObject(locator), sectors_(allocator()) {}
  // Closing: writes dirty sectors back (unless flag 0x1), unregisters from the
  // manager and returns every block.
  ~CachedSourceImpl();

  // Keeps the manager and the stream (with references), takes the stream's
  // size as the data's size and registers with the manager. 0x80000046 for a
  // null manager or stream, 0x80000041 when the shared state cannot be made,
  // the stream's code when its size cannot be had.
  result_t Init(MemoryCacheManagerImpl* manager, IIO* stream,
                const CachedSourceParams& params) noexcept;

  result_t Read(std::uint64_t position, CacheByteRange* range) noexcept override;
  result_t Write(std::uint64_t position, CacheConstByteRange range) noexcept override;
  result_t Flush() noexcept override;
  result_t GetSize(std::uint64_t* size) noexcept override;
  result_t SetSize(std::uint64_t size) noexcept override;

  // With the source's lock held (by the manager, through the SourceState, or
  // at the end of one of the source's own operations). Gives back
  // up to `*count` promised blocks, choosing them as a swap does and writing
  // dirty ones first; `*count` drops and `*freed` grows with each. What
  // cannot be given back is cancelled.
  void FreeMemoryUnsafe(std::uint32_t* count, std::uint64_t* freed) noexcept;
  // Sectors holding a block that was last accessed before `threshold`.
  std::uint32_t CountSectorsOlderThan(std::uint64_t threshold) const noexcept;

  // Observers for tests and diagnostics.
  std::vector<std::uint64_t> ResidentSectors() const;
  const cache::SourceState& state() const noexcept { return *state_; }
  cache::SourceState& state() noexcept { return *state_; }

 private:
  class OperationLock;

  // Frees the blocks promised to the manager and gives their bytes back.
  void KeepPromises() noexcept;
  // The block of `sector`, attached and filled if need be; null when no
  // block can be had (`*failure` 0) or the sector could not be loaded from
  // the stream (`*failure` the stream's code). `overwrite` says the caller
  // replaces the whole sector, so its old contents need not be loaded.
  std::uint8_t* GetSectorData(std::uint64_t sector, bool for_write, bool overwrite,
                              result_t* failure) noexcept;
  // Walks the `size` bytes from `position` piece by piece, one sector's
  // part at a time: `cached(data, done, piece)` gets the piece's place in
  // the sector's block, or, where no block can be had, `direct(position,
  // done, piece)` reaches the stream itself (`done`: bytes before the
  // piece). A write grows the size as it goes. The first failure ends the
  // walk; `*done` bytes were handled.
  template <class Cached, class Direct>
  result_t EachPiece(std::uint64_t position, std::uint64_t size, bool for_write, Cached cached,
                     Direct direct, std::uint64_t* done) noexcept;
  // A new block from the manager, counted; null when refused or when the
  // system has no memory for it.
  std::uint8_t* TakeNewBlock(bool always_private) noexcept;
  // Gives the block of an entry back to the system and the manager.
  void DiscardBlock(std::uint64_t sector) noexcept;
  // Fills the block of `sector` from the stream. Within a Read, a sector the
  // request covers whole that starts a run of such sectors missing from the
  // cache has the whole run read in one stream call, into the caller's
  // buffer where the run's bytes belong; the run's later sectors are then
  // filled from there.
  result_t LoadSector(std::uint64_t sector, cache::SectorEntry& entry) noexcept;
  // The run read ahead of `sector`, or 0 sectors when a single read is as
  // good; `*got` bytes of it came.
  result_t ReadRun(std::uint64_t sector, std::uint64_t* count, std::uint32_t* got) noexcept;
  result_t SaveSector(std::uint64_t sector, cache::SectorEntry& entry) noexcept;
  result_t FlushUnsafe() noexcept;
  bool IsInStream(std::uint64_t sector) const noexcept;
  bool whole_sectors() const noexcept { return (flags_ & kCachedSourceWholeSectors) != 0; }

  MemoryCacheManagerImpl* manager_ = nullptr;
  InterfacePtr<IMemoryCacheManager> manager_ref_;
  InterfacePtr<IIO> stream_;
  std::shared_ptr<cache::SourceState> state_;
  std::uint32_t sector_size_ = 0;
  std::uint32_t private_block_count_ = 0;
  std::uint32_t flags_ = 0;
  bool registered_ = false;
  // Guarded by the state's lock:
  std::uint64_t file_size_ = 0;
  // How far the stream holds the source's data: its size at the start,
  // raised by every write. A sector without a block exists in the stream when
  // it starts below this; beyond it the stream has nothing of it (or the
  // zeros of a gap another write left).
  std::uint64_t stream_extent_ = 0;
  // One past the highest sector number touched (or covered by the stream at
  // the start): the range a swap searches outward from its middle.
  std::uint64_t table_length_ = 0;
  cache::SectorTable sectors_;
  // Set when the table could not take an entry; disables the direct fallback.
  bool broken_ = false;
  // During a Read: the caller's buffer and the bytes it asks for.
  std::uint8_t* read_out_ = nullptr;
  std::uint64_t read_position_ = 0;
  std::uint64_t read_size_ = 0;
  // The run of sectors read ahead into read_out_, and the bytes that came.
  std::uint64_t run_first_ = 0;
  std::uint64_t run_count_ = 0;
  std::uint32_t run_got_ = 0;
  // The block last filled came from read_out_: the piece is in place there.
  bool filled_in_place_ = false;
};

}  // namespace zun
