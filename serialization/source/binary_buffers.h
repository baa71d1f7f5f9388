// The output and input buffers of one binary serializer call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "serialization/source/vlq.h"
#include "zun/rtl/iobject.h"

namespace zun::serialization {

// Bytes written so far, in the caller's buffer or in blocks of the caller's
// allocator. Without an allocator it either fails when full (0x80000044) or,
// counting only, keeps counting past its capacity and stores nothing more.
class OutputBuffer {
 public:
  OutputBuffer(std::uint8_t* data, std::uint32_t capacity, IAllocator* allocator,
               bool count_only) noexcept
      : data_(data),
        capacity_(data ? capacity : 0),
        allocator_(allocator),
        caller_owned_(data != nullptr),
        count_only_(count_only) {}
  // Frees a block of ours that was not handed out.
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  result_t Append(const void* bytes, std::size_t n) noexcept {
    if (n == 0) return results::kOk;
    if (!overflowed_ && n <= capacity_ - size_) {
      std::memcpy(data_ + size_, bytes, n);
      size_ += static_cast<std::uint32_t>(n);
      return results::kOk;
    }
    return AppendSlow(bytes, n);
  }
  result_t AppendByte(std::uint8_t byte) noexcept {
    if (!overflowed_ && size_ < capacity_) {
      data_[size_++] = byte;
      return results::kOk;
    }
    return AppendSlow(&byte, 1);
  }
  result_t AppendVlq(std::uint64_t value) noexcept {
    if (value < 0x80) return AppendByte(static_cast<std::uint8_t>(value));
    if (!overflowed_ && capacity_ - size_ >= kMaxVlq64) {
      size_ += static_cast<std::uint32_t>(EncodeVlq(value, data_ + size_));
      return results::kOk;
    }
    std::uint8_t bytes[kMaxVlq64];
    return Append(bytes, EncodeVlq(value, bytes));
  }
  result_t AppendU16(std::uint16_t v) noexcept {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    return Append(bytes, 2);
  }
  result_t AppendU32(std::uint32_t v) noexcept {
    std::uint8_t bytes[4];
    StoreU32(bytes, v);
    return Append(bytes, 4);
  }
  // Writes `v` little-endian over 4 bytes written before (a length prefix).
  void PatchU32(std::uint32_t at, std::uint32_t v) noexcept {
    if (!overflowed_ && at + 4 <= size_) StoreU32(data_ + at, v);
  }

  std::uint32_t size() const noexcept { return size_; }
  bool overflowed() const noexcept { return overflowed_; }
  std::uint8_t* data() const noexcept { return data_; }
  // Hands the bytes to the caller: our block is no longer freed.
  std::uint8_t* Release() noexcept {
    caller_owned_ = true;
    return data_;
  }

 private:
  static void StoreU32(std::uint8_t* p, std::uint32_t v) noexcept {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  result_t AppendSlow(const void* bytes, std::size_t n) noexcept;

  std::uint8_t* data_;
  std::uint32_t capacity_;
  std::uint32_t size_ = 0;
  IAllocator* allocator_;
  bool caller_owned_;
  bool count_only_;
  bool overflowed_ = false;
};

// The input of one Deserialize call. Every read stops at `limit`, the end of
// the structure being read.
struct InputBuffer {
  const std::uint8_t* data;
  std::size_t total;
  std::size_t limit;
  std::size_t position = 0;
  // Absolute offsets in prefixes count from the start of the writer's
  // output, which in the stream form began with the 12-byte stream header
  // that the reader is not given.
  std::size_t offset_base = 0;

  std::size_t left() const noexcept { return limit - position; }

  result_t ReadVlq32(std::uint32_t* out) noexcept {
    std::uint64_t v = 0;
    const result_t r = DecodeVlq(data, &position, limit, kMaxVlq32, 0xFFFFFFFFu, &v);
    *out = static_cast<std::uint32_t>(v);
    return r;
  }
  result_t ReadVlq64(std::uint64_t* out) noexcept {
    return DecodeVlq(data, &position, limit, kMaxVlq64, ~std::uint64_t{0}, out);
  }
  result_t ReadBytes(void* out, std::size_t n) noexcept {
    if (n > left()) return results::kOutOfSpace;
    if (n) std::memcpy(out, data + position, n);
    position += n;
    return results::kOk;
  }
  result_t ReadU16(std::uint16_t* out) noexcept {
    std::uint8_t b[2];
    if (result_t r = ReadBytes(b, 2); Failed(r)) return r;
    *out = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return results::kOk;
  }
  result_t ReadU32(std::uint32_t* out) noexcept {
    std::uint8_t b[4];
    if (result_t r = ReadBytes(b, 4); Failed(r)) return r;
    *out = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
    return results::kOk;
  }
};

}  // namespace zun::serialization
