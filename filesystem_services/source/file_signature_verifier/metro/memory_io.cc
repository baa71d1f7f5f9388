/*
 * Keeps a growable byte vector behind the IIO interface and copies one stream into another piece
 * by piece. Read, Write and Seek share one position, which may stand past the end of the data: a
 * read there yields nothing, and a write fills the gap with zeros. CopyIoToIo works through the
 * interface alone, so it serves other streams too, and takes a read of zero bytes as the end.
 */
#include "filesystem_services/source/file_signature_verifier/metro/memory_io.h"

#include <algorithm>
#include <cstring>

#include "zun/rtl/object.h"

namespace zun {
namespace {

class MemoryIo final : public HeapObject<MemoryIo, IIO> {
 public:
  explicit MemoryIo(const std::vector<std::uint8_t>& content) : content_(content) {}

  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    if (done) *done = 0;
    if (!buffer && count != 0) return results::kInvalidArgument;
    const std::uint64_t size = content_.size();
    // Reading past the end is no error, just a shorter count: with size 10 and position 8, a
    // request for 5 gives 2, and the next one gives 0 with kOk.
    const std::uint32_t n =
        position_ >= size ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(count, size - position_));
    if (n) std::memcpy(buffer, content_.data() + position_, n);
    position_ += n;
    if (done) *done = n;
    return results::kOk;
  }
  result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    if (done) *done = 0;
    if (!buffer && count != 0) return results::kInvalidArgument;
    try {
      // Growth comes before the copy, so when memory runs out the content and the position are
      // unchanged and the reported count is 0. With size 4, writing 2 bytes at position 10 makes
      // the size 12 and bytes 4 to 9 zero.
      if (position_ + count > content_.size()) content_.resize(position_ + count);
    } catch (...) {
      return results::kOutOfMemory;
    }
    if (count) std::memcpy(content_.data() + position_, buffer, count);
    position_ += count;
    if (done) *done = count;
    return results::kOk;
  }
  result_t Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) noexcept override {
    std::int64_t base;
    switch (origin) {
      case static_cast<std::uint32_t>(SeekOrigin::kBegin): base = 0; break;
      case static_cast<std::uint32_t>(SeekOrigin::kCurrent): base = static_cast<std::int64_t>(position_); break;
      case static_cast<std::uint32_t>(SeekOrigin::kEnd): base = static_cast<std::int64_t>(content_.size()); break;
      default: return results::kInvalidArgument;
    }
    // The position is 32 bits wide: a target past that range is refused
    // rather than wrapped.
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, distance, &target)) return results::kInvalidArgument;
    // A target before the start is moved to 0 instead of refused: from position 5, a distance of
    // -8 ends at 0. Refused targets leave the position as it was.
    if (target < 0) target = 0;
    if (target > static_cast<std::int64_t>(UINT32_MAX)) return results::kInvalidArgument;
    position_ = static_cast<std::uint32_t>(target);
    if (position) *position = position_;
    return results::kOk;
  }
  result_t GetPosition(std::uint64_t* position) noexcept override {
    if (!position) return results::kInvalidArgument;
    *position = position_;
    return results::kOk;
  }
  result_t GetSize(std::uint64_t* size) noexcept override {
    if (!size) return results::kInvalidArgument;
    *size = content_.size();
    return results::kOk;
  }
  result_t SetSize(std::uint64_t size) noexcept override {
    if (size > UINT32_MAX) return results::kInvalidArgument;
    const std::uint64_t old = content_.size();
    try {
      content_.resize(static_cast<std::size_t>(size));
    } catch (...) {
      return results::kOutOfMemory;
    }
    // A position inside the old content is pulled back to the new end: shrinking from 100 to 50
    // moves 80 to 50. One that already stood past the old end stays there.
    if (position_ <= old && position_ > size) position_ = static_cast<std::uint32_t>(size);
    return results::kOk;
  }
  result_t Flush() noexcept override { return results::kOk; }

 private:
  std::vector<std::uint8_t> content_;
  std::uint32_t position_ = 0;
};

constexpr std::uint32_t kCopyPiece = 32768;

}  // namespace

result_t CreateIOFromBuffer(const std::vector<std::uint8_t>& content, IIO** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  MemoryIo* io = nullptr;
  // The stream gets its own copy of the content, so the caller's vector may change or go away
  // afterwards.
  if (result_t r = CreateObject(nullptr, &io, content); Failed(r)) return r;
  *out = io;
  return results::kOk;
}

// Copies from the source's current position to the destination's and rewinds neither. Pieces
// written before a failure stay written. One stream cannot play both parts, as reading and writing
// would move the same position.
result_t CopyIoToIo(IIO* source, IIO* destination) noexcept {
  if (!source || !destination || source == destination) return results::kInvalidArgument;
  std::uint8_t buffer[kCopyPiece];
  for (;;) {
    std::uint32_t got = 0;
    if (result_t r = source->Read(buffer, kCopyPiece, &got); Failed(r)) return r;
    if (got == 0) return results::kOk;
    // A source claiming more than was asked for would make the write below read beyond the buffer.
    if (got > kCopyPiece) return results::kUnexpected;
    std::uint32_t put = 0;
    if (result_t r = destination->Write(buffer, got, &put); Failed(r)) return r;
    // A short write is not retried; it ends the copy as a failure.
    if (put < got) return results::kUnspecified;
  }
}

}  // namespace zun
