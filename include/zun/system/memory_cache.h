// The memory cache: cached sources that put a sector cache in front of a
// stream, and the manager (class 0x81ac2edf) that keeps the memory of all its
// sources between a low and a high limit.
//
// A source asks the manager for a block of its sector size for each sector it
// reads or writes. Past the high limit the manager makes other sources give
// blocks back (dirty ones are written to their streams first); a source that
// still gets no block swaps one of its own sectors out or, failing that,
// reads and writes its stream directly. Written sectors stay in memory until
// they lose their block, are flushed or the source is closed.
#pragma once

#include <cstdint>

#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"

namespace zun {

namespace class_ids {
inline constexpr clsid_t kMemoryCacheManager = 0x81ac2edf;
}

// First form. `interval` is in 100-ns units: ShrinkUsedMemory releases blocks
// not accessed for longer than this.
struct MemoryCacheSettings {
  std::uint32_t low_limit;   // bytes
  std::uint32_t high_limit;  // bytes
  std::uint64_t interval;
};

// Second form. Limits of 4 GiB or more are refused.
struct MemoryCacheSettings2 {
  std::uint64_t low_limit;
  std::uint64_t high_limit;
  std::uint32_t interval_ms;
};

// Write-back is skipped when the source is closed.
inline constexpr std::uint32_t kCachedSourceNoWriteBackOnClose = 0x1;
// Whole-sector mode: sectors are always written in full and there is no
// direct access to the stream; without a block an access fails with
// 0x80000041.
inline constexpr std::uint32_t kCachedSourceWholeSectors = 0x2;

struct CachedSourceParams {
  // A multiple of 512, not 0.
  std::uint32_t sector_size;
  // Blocks the source keeps when the manager reclaims memory; its first
  // blocks count as private.
  std::uint32_t private_block_count;
  std::uint32_t flags;
};

// Caller memory [begin, end).
struct CacheByteRange {
  std::uint8_t* begin;
  std::uint8_t* end;
};
struct CacheConstByteRange {
  const std::uint8_t* begin;
  const std::uint8_t* end;
};

// A stream's bytes through the cache. Every operation may be called from any
// thread; the source serialises them.
struct ICachedSource : IObject {
  static constexpr iid_t kIid = 0xda9951fc;

  // Fills `range` from `position`; on return `range->end` marks the end of
  // the bytes delivered. Reads stop at the size: at or beyond it nothing is
  // delivered and the answer is 0. Without a block in whole-sector mode the
  // bytes before the failing sector are delivered and the answer is
  // 0x80000041; a stream failure is answered with its code.
  virtual result_t Read(std::uint64_t position, CacheByteRange* range) = 0;
  // Writes `range` at `position`, raising the size to its end. A position
  // beyond the size first raises the size to the position; the bytes between
  // read as zeros. Ends beyond 2^63 - 1 answer 0x80000046.
  virtual result_t Write(std::uint64_t position, CacheConstByteRange range) = 0;
  // Writes every dirty sector to the stream, then flushes the stream.
  virtual result_t Flush() = 0;
  virtual result_t GetSize(std::uint64_t* size) = 0;
  // Sets the recorded size only: the stream is not resized and no sector is
  // dropped at once; dirty sectors wholly beyond the size are dropped, not
  // written, when they are saved.
  virtual result_t SetSize(std::uint64_t size) = 0;

 protected:
  ~ICachedSource() = default;
};

struct IMemoryCacheManager : IObject {
  static constexpr iid_t kIid = 0xa574505f;

  // A source over `stream` (the source holds a reference to it and reads and
  // writes it at positions of its own: nobody else should move the stream
  // meanwhile). 0x80000046 for a null stream, a null `params` or `out`, or a
  // sector size that is 0 or not a multiple of 512.
  virtual result_t CreateCachedSource(const CachedSourceParams* params, IIO* stream,
                                      ICachedSource** out) = 0;
  // Releases, from every source, blocks beyond its private block count that
  // were not accessed within the interval; only while more than the low limit
  // is in use.
  virtual result_t ShrinkUsedMemory() = 0;

 protected:
  ~IMemoryCacheManager() = default;
};

// Limits and interval, first form. Setting a high limit below what is in use
// shrinks at once.
struct IMemoryCacheSettingsWriter : IObject {
  static constexpr iid_t kIid = 0xe6f54175;
  virtual result_t SetSettings(const MemoryCacheSettings* settings) = 0;

 protected:
  ~IMemoryCacheSettingsWriter() = default;
};

struct IMemoryCacheSettings : IMemoryCacheSettingsWriter {
  static constexpr iid_t kIid = 0x9b94957f;
  using ParentInterface = IMemoryCacheSettingsWriter;
  virtual result_t GetSettings(MemoryCacheSettings* settings) = 0;

 protected:
  ~IMemoryCacheSettings() = default;
};

// Second form: 0x80000041, with nothing changed, for limits of 4 GiB or more.
struct IMemoryCacheSettingsWriter2 : IObject {
  static constexpr iid_t kIid = 0x3a5cceff;
  virtual result_t SetSettings(const MemoryCacheSettings2* settings) = 0;

 protected:
  ~IMemoryCacheSettingsWriter2() = default;
};

struct IMemoryCacheSettings2 : IMemoryCacheSettingsWriter2 {
  static constexpr iid_t kIid = 0xdaf44635;
  using ParentInterface = IMemoryCacheSettingsWriter2;
  virtual result_t GetSettings(MemoryCacheSettings2* settings) = 0;

 protected:
  ~IMemoryCacheSettings2() = default;
};

}  // namespace zun
