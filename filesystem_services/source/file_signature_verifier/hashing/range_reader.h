// The range reader: one forward pass over a stream that feeds a hash holder,
// for the format processors (PE, cabinet, installer database). The processor
// reads header structures on the way, looks further ahead without moving,
// and excludes ranges from the digest; every byte the reader moves over is
// hashed unless it is excluded.
//
// Plain mode skips an excluded range (within the window, or by seeking
// forward) and never reads it. Continuous mode, with a continuous holder,
// reads excluded ranges too and passes them to the whole-file MD5, so the
// file is read once for both.
//
// Reads that deliver fewer bytes than asked are not the end: the reader
// reads on until it has what it needs or a read delivers nothing. A reader
// belongs to one verification on one thread; after a failure its state is
// not used again.
#pragma once

#include <cstdint>

#include "filesystem_services/source/file_signature_verifier/hashing/hash_holder.h"
#include "zun/file_signature/hash_value.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/interface_ptr.h"

namespace zun::filesystem_services {

class RangeReader {
 public:
  enum class Mode { kPlain, kContinuous };

  // The offset that stands for the end of the stream.
  static constexpr std::uint64_t kEnd = 0xFFFFFFFFFFFFFFFFull;

  // Seeks `source` to its start (the seek's result is not used). A missing
  // holder is a caller's error (internal check). The window's memory comes
  // from `allocator` (null: the process heap).
  RangeReader(IIO* source, HashHolder* holder, Mode mode, IAllocator* allocator = nullptr);
  RangeReader(const RangeReader&) = delete;
  RangeReader& operator=(const RangeReader&) = delete;

  IIO* GetSource() const noexcept { return source_.get(); }
  HashHolder* GetHashHolder() const noexcept { return holder_; }
  result_t GetSize(std::uint64_t* size) const;

  // The first byte not yet hashed or excluded.
  std::uint64_t position() const noexcept { return base_ + consumed_; }

  // Hashes every byte from the position up to `offset` (exclusive; kEnd:
  // the end of the stream). Hashing to the end answers 0x8000006a when the
  // stream ends, as it always does; a read failure answers its code.
  result_t AddToHashUpToOffset(std::uint64_t offset);

  // Hashes up to `offset`, then makes `size` bytes at `offset` readable at
  // Data() without hashing them yet: they are hashed when the reader moves
  // past them. 0x8000006a when no byte is there, 0x80000064 ("Less than")
  // when fewer than `size` are.
  result_t ReadContinuous(std::uint64_t offset, std::uint32_t size);
  // The bytes of the last ReadContinuous.
  const std::uint8_t* Data() const noexcept { return window_.data() + data_index_; }

  // `size` bytes at `offset` into `destination`, nothing hashed, the reader
  // as it was. 0x8000006a for no byte, 0x80000064 for fewer than asked; a
  // failing seek to `offset` is answered at once.
  result_t LookAhead(std::uint64_t offset, void* destination, std::uint32_t size);

  // Hashes up to `offset`, then excludes the next `count` bytes.
  result_t SkipBytes(std::uint32_t count, std::uint64_t offset);
  // Hashes up to `from` and excludes [from, to): 0x80000046 when `to` is
  // before `from`, nothing for an empty range.
  result_t SkipBetween(std::uint64_t from, std::uint64_t to);

  // Hashes up to `offset`, then copies the next `size` bytes into `out`
  // (resized to `size`; a short stream leaves the tail zero) without hashing
  // them. 0x8000006a when no byte is there.
  result_t ReadExcluded(Bytes& out, std::uint64_t offset, std::uint32_t size);

  // The rest of the stream to the whole-file MD5 (continuous mode; nothing
  // in plain mode). Reaching the end is success.
  result_t Finish();

 private:
  // Where the bytes the reader moves over go.
  enum class Sink { kHash, kContinuousOnly };

  result_t Pass(Sink sink, const std::uint8_t* bytes, std::uint32_t size);
  // Moves to `offset`, passing every byte to `sink`. Running out of stream
  // answers 0x8000006a, or 0 when `end_is_success`.
  result_t MoveTo(std::uint64_t offset, Sink sink, bool end_is_success);
  // Up to 64 KiB of the remaining count into the window.
  result_t ReadNextChunk(std::uint64_t& remaining);
  result_t Skip(std::uint64_t count, std::uint64_t offset);

  InterfacePtr<IIO> source_;
  HashHolder* holder_;
  Mode mode_;
  Bytes window_;                  // bytes of the stream read last
  std::uint64_t base_ = 0;        // the stream offset of window_[0]
  std::uint32_t consumed_ = 0;    // window bytes hashed or excluded
  std::uint32_t valid_ = 0;       // window bytes read; the stream stands at base_ + valid_
  std::uint32_t data_index_ = 0;  // where the last ReadContinuous's bytes begin
};

}  // namespace zun::filesystem_services
