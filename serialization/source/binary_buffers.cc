#include "serialization/source/binary_buffers.h"

namespace zun::serialization {

OutputBuffer::~OutputBuffer() {
  if (!caller_owned_ && data_ && allocator_) allocator_->Free(data_);
}

result_t OutputBuffer::AppendSlow(const void* bytes, std::size_t n) noexcept {
  // The form's sizes are 32-bit; an output that does not fit is an error.
  if (n > 0xFFFFFFFEu - size_) return results::kInvalidSize;
  const std::uint64_t needed = std::uint64_t{size_} + n;
  if (overflowed_) {
    size_ = static_cast<std::uint32_t>(needed);
    return results::kOk;
  }
  std::uint64_t grown = std::uint64_t{capacity_} + capacity_ / 2;
  if (grown < needed + 1) grown = needed + 1;
  if (grown > 0xFFFFFFFFu) grown = 0xFFFFFFFFu;
  if (!allocator_) {
    if (!count_only_) return results::kBufferTooSmall;
    overflowed_ = true;
    size_ = static_cast<std::uint32_t>(needed);
    return results::kOk;
  }
  auto* block = static_cast<std::uint8_t*>(allocator_->Alloc(static_cast<std::size_t>(grown)));
  if (!block) return results::kOutOfMemory;
  if (size_) std::memcpy(block, data_, size_);
  if (!caller_owned_ && data_) allocator_->Free(data_);
  data_ = block;
  caller_owned_ = false;
  capacity_ = static_cast<std::uint32_t>(grown);
  std::memcpy(data_ + size_, bytes, n);
  size_ = static_cast<std::uint32_t>(needed);
  return results::kOk;
}

}  // namespace zun::serialization
