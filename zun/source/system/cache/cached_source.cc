/*
 * Serves byte-range reads and writes over a stream from fixed-size sector blocks held in memory.
 * Read and Write cut their range into one piece per sector, ask for that sector's block and go to
 * the stream directly when no block can be had. A missing sector gets a block granted by the
 * manager, or takes over the block of another sector, which is saved first when dirty. The lock in
 * the shared state guards all of this, and blocks promised to other sources are paid back just
 * before it is released. Init has to succeed before any other operation, because it sets the
 * state, the stream and the sector size.
 */
#include "zun/source/system/cache/cached_source.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "platform/errors/last_error.h"
#include "platform/time/file_time.h"
#include "zun/source/system/cache/memory_cache_manager.h"
#include "zun/source/system/cache/sector_memory.h"
#include "zun/source/system/cache/source_state.h"
#include "zun/source/system/cache/stream_access.h"
#include "zun/source/system/cache/trace_levels.h"

namespace zun {
namespace {

using cache::kSectorDirty;
using cache::kSectorInStream;

// Streams seek by signed 64-bit distances; nothing ends beyond this.
constexpr std::uint64_t kMaxEnd = std::numeric_limits<std::int64_t>::max();

std::uint32_t Code(result_t r) noexcept { return static_cast<std::uint32_t>(r); }

}  // namespace

// Holds the source's lock for one operation. On the way out the source keeps
// the promises that other sources could not carry out while it was busy.
class CachedSourceImpl::OperationLock {
 public:
  explicit OperationLock(CachedSourceImpl& source) noexcept : source_(source) {
    source_.state_->lock().Enter();
  }
  // The promises are kept before the lock is left, because keeping them saves and removes sectors
  // that the lock guards. The operation's result is already fixed by then, so a failed save here
  // does not change it.
  ~OperationLock() {
    if (source_.state_->duty() > 0) source_.KeepPromises();
    source_.state_->lock().Leave();
  }
  OperationLock(const OperationLock&) = delete;
  OperationLock& operator=(const OperationLock&) = delete;

 private:
  CachedSourceImpl& source_;
};

CachedSourceImpl::~CachedSourceImpl() {
  // Set only when Register succeeded. A source whose Init failed skips the whole block, and its
  // state_ may still be null.
  if (registered_) {
    if (!(flags_ & kCachedSourceNoWriteBackOnClose)) {
      // A plain guard rather than an OperationLock: outstanding promises are settled below by
      // count, so no sectors have to be freed one by one for them.
      platform::CriticalSectionLock guard(state_->lock());
      // The code is dropped here, so a caller that needs it has to call Flush before the last
      // Release.
      FlushUnsafe();
    }
    state_->DetachSource();
    // Unregistering takes the source off the manager's list, so no new promise can be asked of it;
    // only after that is the duty settled below final.
    manager_->Unregister(state_.get());
    // Promises other sources could not have kept while this one was busy:
    // their blocks go with it.
    manager_->ReturnBlocks(std::uint64_t{state_->SettleDuty()} * sector_size_, 0);
  }
  // No one reaches the sectors any more: the manager settles what it was
  // promised by bookkeeping.
  for (auto& [sector, entry] : sectors_.entries())
    cache::FreeSectorBlock(entry.block, sector_size_);
}

result_t CachedSourceImpl::Init(MemoryCacheManagerImpl* manager, IIO* stream,
                                const CachedSourceParams& params) noexcept {
  if (!manager || !stream) return results::kInvalidArgument;
  try {
    // Init is noexcept, so an exception from make_shared has to become a result code here.
    state_ =
        std::make_shared<cache::SourceState>(this, params.sector_size, params.private_block_count);
  } catch (...) {
    return results::kOutOfMemory;
  }
  manager_ = manager;
  // manager_ reaches the implementation's own methods; this reference is what keeps the object
  // behind it alive.
  manager_ref_.Assign(manager);
  stream_.Assign(stream);
  sector_size_ = params.sector_size;
  private_block_count_ = params.private_block_count;
  flags_ = params.flags;
  std::uint64_t size = 0;
  if (result_t r = stream->GetSize(&size); Failed(r)) return r;
  file_size_ = size;
  stream_extent_ = size;
  // Rounds up without adding to size, which could overflow. With 512-byte sectors, 1024 bytes give
  // 1023 / 512 + 1 = 2 sectors and 1025 bytes give 3. Size 0 is handled apart because size - 1
  // would wrap.
  table_length_ = size == 0 ? 0 : (size - 1) / sector_size_ + 1;
  ZUN_TRACE_DETAIL(tracer()) << "zun::CachedSourceImpl::Init@" << Hex(this)
                             << ": sector=" << sector_size_ << ", private=" << private_block_count_
                             << ", file size=" << size;
  // Registration comes last, since from then on the manager can reach this source through its
  // state and the fields must be ready.
  const result_t r = manager->Register(state_);
  registered_ = Succeeded(r);
  return r;
}

template <class Cached, class Direct>
result_t CachedSourceImpl::EachPiece(std::uint64_t position, std::uint64_t size, bool for_write,
                                     Cached cached, Direct direct, std::uint64_t* done) noexcept {
  *done = 0;
  // With 512-byte sectors, 100 bytes from position 1000 become two pieces: 24 bytes at offset 488
  // of sector 1, then 76 bytes at offset 0 of sector 2.
  while (*done < size) {
    const std::uint64_t at = position + *done;
    const std::uint64_t sector = at / sector_size_;
    const auto offset = static_cast<std::uint32_t>(at % sector_size_);
    const auto piece =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(sector_size_ - offset, size - *done));
    // A write over the whole sector needs nothing of what it held.
    const bool overwrite = for_write && offset == 0 && piece == sector_size_;
    result_t failure = results::kOk;
    // There are three outcomes. A block serves the piece, a null with a failure code ends the
    // walk, and a null without one means that no block could be had, which leaves the direct path.
    // The direct path sees a sector only when the table has no entry for it, so it cannot bypass
    // newer cached data.
    if (std::uint8_t* block = GetSectorData(sector, for_write, overwrite, &failure)) {
      cached(block + offset, *done, piece);
    } else if (Failed(failure)) {
      return failure;
    } else if (broken_ || whole_sectors()) {
      // The direct path moves just the piece, which may be part of a sector, so a source bound to
      // whole sectors fails instead.
      return results::kOutOfMemory;
    } else if (result_t r = direct(at, *done, piece); Failed(r)) {
      return r;
    }
    *done += piece;
    // Before the next piece, whose block may come from a sector written
    // here: written back, it must not count as beyond the data.
    if (for_write) file_size_ = std::max(file_size_, at + piece);
  }
  return results::kOk;
}

result_t CachedSourceImpl::Read(std::uint64_t position, CacheByteRange* range) noexcept {
  if (!range || range->end < range->begin) return results::kInvalidArgument;
  const std::size_t requested = static_cast<std::size_t>(range->end - range->begin);
  // The end comes in as the buffer's limit and goes out as the end of the bytes delivered.
  // Resetting it first makes the early returns below report 0 bytes.
  range->end = range->begin;
  ZUN_TRACE(tracer(), cache::kTraceVerbose) << "zun::CachedSourceImpl::Read@" << Hex(this)
                                            << ": pos=" << position << ", size=" << requested;
  if (requested == 0) return results::kOk;
  OperationLock guard(*this);
  if (position >= file_size_) return results::kOk;
  std::uint8_t* const out = range->begin;
  std::uint64_t done = 0;
  // The check above keeps the subtraction from wrapping. With a size of 1000, a request for 512
  // bytes at position 900 is cut to 100.
  const std::uint64_t size = std::min<std::uint64_t>(requested, file_size_ - position);
  // These fields tell LoadSector and ReadRun which part of the caller's buffer they may fill
  // ahead.
  read_out_ = out;
  read_position_ = position;
  read_size_ = size;
  run_count_ = 0;
  const result_t result = EachPiece(
      position, size, false,
      [&](const std::uint8_t* data, std::uint64_t at, std::uint32_t piece) {
        if (!filled_in_place_) std::memcpy(out + at, data, piece);
        // The flag describes only the block just handed over. Left set, it would make the next
        // piece skip its copy even if it came from a block cached earlier.
        filled_in_place_ = false;
      },
      [&](std::uint64_t from, std::uint64_t at, std::uint32_t piece) {
        ZUN_TRACE(tracer(), cache::kTraceVerbose)
            << "zun::CachedSourceImpl::Read@" << Hex(this) << ": fallback load from " << from
            << ", " << piece << " bytes";
        std::uint32_t got = 0;
        if (result_t r = cache::ReadAt(*stream_, from, out + at, piece, &got); Failed(r)) {
          ZUN_TRACE_ERROR(tracer())
              << "zun::CachedSourceImpl::Read@" << Hex(this)
              << ": Cannot read sector directly from file. error=" << Hex(Code(r));
          return r;
        }
        std::memset(out + at + got, 0, piece - got);
        return results::kOk;
      },
      &done);
  // The buffer belongs to the caller and must not be remembered past this call; a null here also
  // keeps loads made for a Write from reading ahead.
  read_out_ = nullptr;
  run_count_ = 0;
  filled_in_place_ = false;
  // Set after a failure too: the pieces before the failing one were delivered, and the end tells
  // how far they reach.
  range->end = out + done;
  return result;
}

// An empty range moves no data, but it still raises the size when the position lies beyond it.
result_t CachedSourceImpl::Write(std::uint64_t position, CacheConstByteRange range) noexcept {
  if (range.end < range.begin) return results::kInvalidArgument;
  const std::size_t size = static_cast<std::size_t>(range.end - range.begin);
  ZUN_TRACE(tracer(), cache::kTraceVerbose)
      << "zun::CachedSourceImpl::Write@" << Hex(this) << ": pos=" << position << ", size=" << size;
  // Compared by subtraction because position + size could wrap. Once this passes, the sums formed
  // in EachPiece stay within kMaxEnd.
  if (position > kMaxEnd || size > kMaxEnd - position) return results::kInvalidArgument;
  OperationLock guard(*this);
  // The gap up to the position reads as zeros: new sectors are zero-filled
  // and short loads are padded.
  if (position > file_size_) file_size_ = position;
  const std::uint8_t* const in = range.begin;
  std::uint64_t done = 0;
  return EachPiece(
      position, size, true,
      [&](std::uint8_t* data, std::uint64_t at, std::uint32_t piece) {
        // GetSectorData has already marked the block dirty, so these bytes reach the stream with a
        // later flush, swap or kept promise.
        std::memcpy(data, in + at, piece);
      },
      [&](std::uint64_t to, std::uint64_t at, std::uint32_t piece) {
        ZUN_TRACE(tracer(), cache::kTraceVerbose)
            << "zun::CachedSourceImpl::Write@" << Hex(this) << ": fallback write to " << to << ", "
            << piece << " bytes";
        if (result_t r = cache::WriteAt(*stream_, to, in + at, piece); Failed(r)) {
          ZUN_TRACE_ERROR(tracer())
              << "zun::CachedSourceImpl::Write@" << Hex(this)
              << ": Cannot write sector directly to file. error=" << Hex(Code(r));
          return r;
        }
        // The sector now exists in the stream; the rest of it is a gap of
        // zeros where nothing was written before.
        stream_extent_ = std::max(stream_extent_, to + piece);
        return results::kOk;
      },
      &done);
}

result_t CachedSourceImpl::Flush() noexcept {
  OperationLock guard(*this);
  return FlushUnsafe();
}

// Call with the source's lock held. SaveSector changes only an entry's flags, never the table, so
// walking the order while saving is sound.
result_t CachedSourceImpl::FlushUnsafe() noexcept {
  result_t result = results::kOk;
  for (const std::uint64_t sector : sectors_.order()) {
    cache::SectorEntry& entry = *sectors_.Find(sector);
    if (!(entry.flags & kSectorDirty)) continue;
    // Every dirty sector gets its chance; the first failure is answered.
    if (result_t r = SaveSector(sector, entry); Failed(r) && Succeeded(result)) result = r;
  }
  // The stream is flushed even after a failed save, for the sake of the sectors that were written.
  // A save's failure takes precedence over the stream's own code.
  const result_t flushed = stream_->Flush();
  return Failed(result) ? result : flushed;
}

result_t CachedSourceImpl::GetSize(std::uint64_t* size) noexcept {
  if (!size) return results::kInvalidArgument;
  OperationLock guard(*this);
  *size = file_size_;
  return results::kOk;
}

result_t CachedSourceImpl::SetSize(std::uint64_t size) noexcept {
  OperationLock guard(*this);
  // Only the number changes; the stream keeps its length. Dirty sectors that end up wholly beyond
  // a lowered size are dropped by SaveSector when their turn comes.
  file_size_ = size;
  return results::kOk;
}

bool CachedSourceImpl::IsInStream(std::uint64_t sector) const noexcept {
  // A partly covered last sector counts as well. With 512-byte sectors, an extent of 1300 covers
  // sectors 0 to 2, while 1024 covers only 0 and 1.
  return sector < stream_extent_ / sector_size_ ||
         (sector == stream_extent_ / sector_size_ && stream_extent_ % sector_size_ != 0);
}

std::uint8_t* CachedSourceImpl::GetSectorData(std::uint64_t sector, bool for_write, bool overwrite,
                                              result_t* failure) noexcept {
  *failure = results::kOk;
  table_length_ = std::max(table_length_, sector + 1);
  cache::SectorEntry* found = sectors_.Find(sector);
  bool attached = false;
  if (!found) {
    try {
      // The entry is made before a block is asked for, so a table that cannot grow costs no grant.
      // Each failing path below must remove it again, because an entry without a block would pass
      // for a cached sector next time.
      found = &sectors_.Add(sector);
    } catch (const std::exception& e) {
      ZUN_TRACE_ERROR(tracer()) << "zun::CachedSourceImpl::GetSectorEntry@" << Hex(this)
                                << ": Cannot resize m_sectors - " << e;
      broken_ = true;
      return nullptr;
    }
    found->flags = IsInStream(sector) ? kSectorInStream : 0;
    std::uint8_t* block = TakeNewBlock(false);
    if (!block) {
      // The new entry has no block yet: it is not a candidate.
      const std::uint64_t victim_sector = sectors_.FindSwapSector(table_length_, sector);
      if (victim_sector == cache::kNoSector) {
        // With nothing to swap, the block is asked for once more, now counted as private however
        // many the source already holds.
        block = TakeNewBlock(true);
        if (!block) {
          ZUN_TRACE_ERROR(tracer()) << "zun::CachedSourceImpl::GetSectorData@" << Hex(this)
                                    << ": Cannot allocate required sector";
          sectors_.Remove(sector);
          return nullptr;
        }
      } else {
        cache::SectorEntry& victim = *sectors_.Find(victim_sector);
        const bool dirty = (victim.flags & kSectorDirty) != 0;
        ZUN_TRACE(tracer(), cache::kTraceVerbose)
            << "zun::CachedSourceImpl::GetSectorData@" << Hex(this) << ": swap "
            << victim_sector * sector_size_ << "->" << sector * sector_size_
            << (dirty ? ", dirty" : "");
        // A failed save leaves the victim with its block and its dirty flag, so nothing is lost.
        // The failure code stays 0, which sends the new sector's piece down the direct path.
        if (dirty && Failed(SaveSector(victim_sector, victim))) {
          sectors_.Remove(sector);
          return nullptr;
        }
        // The block only changes sectors, so neither the state's count nor the manager's totals
        // move.
        block = victim.block;
        sectors_.Remove(victim_sector);
      }
    }
    // This pointer was taken before the victim was removed, so the table must keep an entry's
    // address stable while others are removed.
    found->block = block;
    attached = true;
  }
  cache::SectorEntry& entry = *found;
  // Having neither flag means the block holds nothing to keep: the sector is new and absent from
  // the stream, or SaveSector dropped it beyond the end.
  if (!(entry.flags & (kSectorInStream | kSectorDirty))) {
    // A new sector: whatever the block held before (another sector's data,
    // or data dropped beyond the end) must not become part of this one.
    std::memset(entry.block, 0, sector_size_);
  } else if (attached && !overwrite) {
    if (result_t r = LoadSector(sector, entry); Failed(r)) {
      // The block holds no valid data of the sector: it is given back rather
      // than handed out or written back later.
      DiscardBlock(sector);
      *failure = r;
      return nullptr;
    }
  }
  // Marked after the load, because LoadSector clears the dirty flag.
  if (for_write) entry.flags |= kSectorDirty;
  ++entry.use_count;
  entry.last_access = platform::GetSystemTimeAsFileTime();
  return entry.block;
}

std::uint8_t* CachedSourceImpl::TakeNewBlock(bool always_private) noexcept {
  // With a private block count of 4, grants are private while the state counts 0 to 3 blocks.
  const bool is_private = always_private || state_->blocks() < private_block_count_;
  if (Failed(manager_->AcquireBlock(sector_size_, state_.get(), is_private))) return nullptr;
  std::uint8_t* block = cache::AllocateSectorBlock(sector_size_);
  if (!block) {
    ZUN_TRACE_ERROR(tracer()) << "zun::CachedSourceImpl::GetSectorData@" << Hex(this)
                              << ": Cannot commit sector memory. error="
                              << platform::GetLastError();
    // The grant was charged before the allocation was tried, so it is handed back in full, private
    // share included. The state has not counted the block yet and needs no correction.
    manager_->ReturnBlocks(sector_size_, is_private ? sector_size_ : 0);
    return nullptr;
  }
  state_->CountNewBlock(is_private);
  return block;
}

void CachedSourceImpl::DiscardBlock(std::uint64_t sector) noexcept {
  // The block is freed first, because removing the entry loses the only pointer to it.
  cache::FreeSectorBlock(sectors_.Find(sector)->block, sector_size_);
  sectors_.Remove(sector);
  const bool was_private = state_->UncountBlock();
  manager_->ReturnBlocks(sector_size_, was_private ? sector_size_ : 0);
}

result_t CachedSourceImpl::LoadSector(std::uint64_t sector, cache::SectorEntry& entry) noexcept {
  const std::uint64_t position = sector * sector_size_;
  ZUN_TRACE(tracer(), cache::kTraceVerbose)
      << "zun::CachedSourceImpl::GetSectorData@" << Hex(this) << ": load " << position;
  std::uint32_t got = 0;
  if (read_out_ && sector >= run_first_ && sector - run_first_ < run_count_) {
    // Read with the run: its bytes wait in the caller's buffer.
    const std::uint64_t skip = (sector - run_first_) * sector_size_;
    // With 512-byte sectors and 1200 bytes read for a run of three, the first two sectors get 512
    // bytes each and the third gets 1200 - 1024 = 176. A sector that starts past the bytes that
    // came gets 0.
    got = run_got_ > skip ? static_cast<std::uint32_t>(
                                std::min<std::uint64_t>(sector_size_, run_got_ - skip))
                          : 0;
    std::memcpy(entry.block, read_out_ + (position - read_position_), got);
    // Only a full sector counts as in place. A short one is padded in the block, and Read then has
    // to copy it out, zeros included.
    filled_in_place_ = got == sector_size_;
  } else if (std::uint64_t count = 0; Succeeded(ReadRun(sector, &count, &got)) && count > 0) {
    run_first_ = sector;
    run_count_ = count;
    run_got_ = got;
    // The count so far is that of the whole run; only this sector's share goes into the block.
    got = std::min(got, sector_size_);
    std::memcpy(entry.block, read_out_ + (position - read_position_), got);
    filled_in_place_ = got == sector_size_;
  } else if (result_t r = cache::ReadAt(*stream_, position, entry.block, sector_size_, &got);
             Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << "zun::CachedSourceImpl::GetSectorData@" << Hex(this)
                              << ": Cannot read sector from file. error=" << Hex(Code(r));
    return r;
  }
  if (got < sector_size_) {
    // A short read is merely traced here, not treated as a failure.
    if (whole_sectors()) {
      ZUN_TRACE_NOTICE(tracer()) << "zun::CachedSourceImpl::GetSectorData@" << Hex(this)
                                 << ": Cannot read full sector from file " << sector_size_
                                 << "!=" << got;
    }
    // Padded in every mode: the rest of the block is not this sector's.
    std::memset(entry.block + got, 0, sector_size_ - got);
  }
  entry.flags &= static_cast<std::uint16_t>(~kSectorDirty);
  return results::kOk;
}

result_t CachedSourceImpl::ReadRun(std::uint64_t sector, std::uint64_t* count,
                                   std::uint32_t* got) noexcept {
  *count = 0;
  *got = 0;
  if (!read_out_) return results::kOk;
  // One stream call of at most 1 GiB.
  const std::uint64_t most = std::max<std::uint64_t>(1, (std::uint64_t{1} << 30) / sector_size_);
  // With 512-byte sectors, a read of 3000 bytes from 500 ends at 3500. Sector 0 starts before the
  // request and sector 6 has only 428 bytes left in it, so a run from sector 1 can reach sector 5
  // at most.
  const std::uint64_t end = read_position_ + read_size_;
  std::uint64_t n = 0;
  for (std::uint64_t s = sector; n < most; ++s, ++n) {
    const std::uint64_t at = s * sector_size_;
    if (at < read_position_ || at >= end || end - at < sector_size_) break;
    // Sectors already cached (the first is being attached) or not in the
    // stream end the run.
    if ((s != sector && sectors_.Find(s)) || !IsInStream(s)) break;
  }
  // A lone sector gains nothing from reading ahead, and n is 0 when the request covers the sector
  // only in part.
  if (n < 2) return results::kOk;
  const std::uint64_t position = sector * sector_size_;
  // This fills the caller's buffer ahead of the pieces handled so far, so after a later failure
  // bytes beyond the reported end may have changed. The limit of 1 GiB keeps the length within 32
  // bits.
  if (result_t r = cache::ReadAt(*stream_, position, read_out_ + (position - read_position_),
                                 static_cast<std::uint32_t>(n * sector_size_), got);
      Failed(r)) {
    // Left to the sector's own read, which answers and traces the failure.
    return r;
  }
  *count = n;
  return results::kOk;
}

result_t CachedSourceImpl::SaveSector(std::uint64_t sector, cache::SectorEntry& entry) noexcept {
  const std::uint64_t position = sector * sector_size_;
  if (position >= file_size_) {
    // Wholly beyond the data (the size was lowered): dropped, not written.
    entry.flags = 0;
    return results::kOk;
  }
  // Trimming keeps the last sector from stretching the stream beyond the data. At size 1300,
  // sector 2 of 512 bytes starts at 1024 and writes 276 bytes, or all 512 in whole-sector mode.
  const auto length = static_cast<std::uint32_t>(
      whole_sectors() ? sector_size_
                      : std::min<std::uint64_t>(sector_size_, file_size_ - position));
  if (result_t r = cache::WriteAt(*stream_, position, entry.block, length); Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << "zun::CachedSourceImpl::SaveSector@" << Hex(this)
                              << ": Cannot write sector to file. error=" << Hex(Code(r));
    return r;
  }
  // An entry's flags vanish when it is swapped out. IsInStream then goes by this extent, and
  // without the raise the sector would come back as zeros instead of being loaded.
  stream_extent_ = std::max(stream_extent_, position + length);
  entry.flags = kSectorInStream;
  return results::kOk;
}

void CachedSourceImpl::FreeMemoryUnsafe(std::uint32_t* count, std::uint64_t* freed) noexcept {
  ZUN_TRACE(tracer(), cache::kTraceVerbose)
      << "zun::CachedSourceImpl::FreeMemoryUnsafe@" << Hex(this) << ": sectorCount=" << *count
      << ", curr.blocks=" << state_->blocks() << ", duty blocks=" << state_->duty();
  while (state_->duty() > 0 && *count > 0) {
    const std::uint64_t victim_sector = sectors_.FindSwapSector(table_length_);
    if (victim_sector == cache::kNoSector) break;
    cache::SectorEntry& victim = *sectors_.Find(victim_sector);
    if (victim.flags & kSectorDirty) {
      if (result_t r = SaveSector(victim_sector, victim); Failed(r)) {
        ZUN_TRACE_ERROR(tracer()) << "zun::CachedSourceImpl::FreeMemoryUnsafe@" << Hex(this)
                                  << ": Cannot write sector to file. error=" << Hex(Code(r));
        // The victim keeps its block and its unsaved data; the rest of the promise is cancelled
        // below.
        break;
      }
    }
    cache::FreeSectorBlock(victim.block, sector_size_);
    sectors_.Remove(victim_sector);
    *freed += sector_size_;
    --*count;
    // Unlike DiscardBlock, this leaves the manager's totals alone. The bytes are only added up for
    // the caller: KeepPromises returns them, and AcquireBlock sets them against its new block.
    state_->DischargeOneDuty();
  }
  // Another holder of the lock may have kept these promises already.
  if (*count > 0 && state_->duty() > 0) {
    // A duty left standing would make the manager's Reclaim refuse to fetch blocks for this
    // source.
    const std::uint32_t cancelled = state_->CancelDuty(*count);
    ZUN_TRACE_DETAIL(tracer()) << "zun::CachedSourceImpl::FreeMemoryUnsafe@" << Hex(this)
                               << ": Cannot release " << cancelled << " duty sectors, asked "
                               << *count;
  }
}

void CachedSourceImpl::KeepPromises() noexcept {
  std::uint32_t count = state_->duty();
  std::uint64_t freed = 0;
  FreeMemoryUnsafe(&count, &freed);
  // No private bytes are returned, because Reclaim already took the private share off when the
  // promise was made.
  manager_->ReturnBlocks(freed, 0);
}

std::uint32_t CachedSourceImpl::CountSectorsOlderThan(std::uint64_t threshold) const noexcept {
  std::uint32_t count = 0;
  for (const auto& [sector, entry] : sectors_.entries()) {
    // The comparison is strict, so a threshold of 0, which the manager passes when its interval
    // reaches back past the clock's start, counts no sector.
    if (entry.block && entry.last_access < threshold) ++count;
  }
  return count;
}

std::vector<std::uint64_t> CachedSourceImpl::ResidentSectors() const {
  // The list is copied under the lock and may be out of date as soon as the caller has it.
  platform::CriticalSectionLock guard(state_->lock());
  return {sectors_.order().begin(), sectors_.order().end()};
}

}  // namespace zun
