/*
 * Grows the output when its current block is full, or goes on with only a count when a count-only
 * output has no allocator. The destructor frees the last block unless it is the caller's or
 * Release() gave it away.
 */
#include "serialization/source/binary_buffers.h"

#include <cstring>

namespace zun::serialization {

OutputBuffer::~OutputBuffer() {
  if (!caller_owned_ && data && allocator_) allocator_->Free(data);
}

result_t OutputBuffer::AppendSlow(BinaryOutput& base, const void* bytes, std::size_t n) noexcept {
  auto& out = static_cast<OutputBuffer&>(base);
  // The form's sizes are 32-bit; an output that does not fit is an error.
  if (n > 0xFFFFFFFEu - out.size) return results::kInvalidSize;
  const std::uint64_t needed = std::uint64_t{out.size} + n;
  if (out.overflowed) {
    out.size = static_cast<std::uint32_t>(needed);
    return results::kOk;
  }
  std::uint64_t grown = std::uint64_t{out.capacity} + out.capacity / 2;
  // Half as much again, but at least one byte more than needed: capacity 100 and size 90 with 20
  // new bytes grow to 150, an empty buffer taking 4 bytes grows to 5.
  if (grown < needed + 1) grown = needed + 1;
  if (grown > 0xFFFFFFFFu) grown = 0xFFFFFFFFu;
  if (!out.allocator_) {
    if (!out.count_only_) return results::kBufferTooSmall;
    out.overflowed = true;
    out.size = static_cast<std::uint32_t>(needed);
    return results::kOk;
  }
  // The old block stays until the copy is done, so a failed allocation loses nothing already
  // written.
  auto* block =
      static_cast<std::uint8_t*>(out.allocator_->Alloc(static_cast<std::size_t>(grown)));
  if (!block) return results::kOutOfMemory;
  if (out.size) std::memcpy(block, out.data, out.size);
  if (!out.caller_owned_ && out.data) out.allocator_->Free(out.data);
  out.data = block;
  out.caller_owned_ = false;
  out.capacity = static_cast<std::uint32_t>(grown);
  std::memcpy(out.data + out.size, bytes, n);
  out.size = static_cast<std::uint32_t>(needed);
  return results::kOk;
}

}  // namespace zun::serialization
