// The byte level of the binary form (docs/formats/binary_serialization.md):
// variable-length integers, the output a call writes into and the input it
// reads from. The binary serializer and the codecs compiled for described
// types (compiled_codec.h) share these, so both write and read every byte
// the same way.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "zun/rtl/result.h"

namespace zun {

// ---- Variable-length integers ----
// Base-128, the most significant non-zero group first, bit 7 set on every
// byte but the last; zero is 00.

inline constexpr std::size_t kMaxVlq32 = 5;
inline constexpr std::size_t kMaxVlq64 = 10;

constexpr std::size_t VlqLength(std::uint64_t value) noexcept {
  return value < 0x80 ? 1 : (static_cast<std::size_t>(std::bit_width(value)) + 6) / 7;
}

namespace vlq_detail {

template <class T>
[[gnu::always_inline]] inline void StoreLittle(std::uint8_t* p, T v) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof(T));
  } else {
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

template <class T>
[[gnu::always_inline]] inline T LoadLittle(const std::uint8_t* p) noexcept {
  T v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof(T));
  } else {
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(T{p[i]} << (8 * i));
  }
  return v;
}

// Byte K of the N-byte VLQ of `value`: the groups from the most significant
// one, bit 7 on all but the last (the bits above a group land in bit 7 or
// fall off).
template <std::size_t N, std::size_t K>
[[gnu::always_inline]] inline std::uint8_t GroupByte(std::uint64_t value) noexcept {
  if constexpr (K + 1 < N)
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(value >> (7 * (N - 1 - K))) | 0x80);
  else
    return static_cast<std::uint8_t>(value & 0x7F);
}

template <std::size_t N, std::size_t... K>
[[gnu::always_inline]] inline std::size_t PutGroups(std::uint64_t value, std::uint8_t* out,
                                                    std::index_sequence<K...>) noexcept {
  ((out[K] = GroupByte<N, K>(value)), ...);
  return N;
}

template <std::size_t N>
[[gnu::always_inline]] inline std::size_t Put(std::uint64_t value, std::uint8_t* out) noexcept {
  return PutGroups<N>(value, out, std::make_index_sequence<N>{});
}

}  // namespace vlq_detail

// Writes the VLQ of `value` into `out` (room for VlqLength) and answers its
// length. The length is found by comparisons rather than computed, so that
// where the next value goes waits on a predicted branch, not on arithmetic.
[[gnu::always_inline]] inline std::size_t EncodeVlq(std::uint64_t value,
                                                    std::uint8_t* out) noexcept {
  using vlq_detail::Put;
  constexpr std::uint64_t kOne = 1;
  if (value < (kOne << 7)) return Put<1>(value, out);
  if (value < (kOne << 14)) return Put<2>(value, out);
  if (value < (kOne << 21)) return Put<3>(value, out);
  if (value < (kOne << 28)) return Put<4>(value, out);
  if (value < (kOne << 35)) return Put<5>(value, out);
  if (value < (kOne << 42)) return Put<6>(value, out);
  if (value < (kOne << 49)) return Put<7>(value, out);
  if (value < (kOne << 56)) return Put<8>(value, out);
  if (value < (kOne << 63)) return Put<9>(value, out);
  return Put<10>(value, out);
}

// Decodes a VLQ of at most `max_bytes` bytes whose value must not exceed
// `max_value`, reading [*pos, end). Answers 0 and advances *pos; 0x80000062
// when the bytes end inside it; 0x8000004b for a longer run or a value
// beyond `max_value` (*pos is not moved on failure).
inline result_t DecodeVlq(const std::uint8_t* data, std::size_t* pos, std::size_t end,
                          std::size_t max_bytes, std::uint64_t max_value,
                          std::uint64_t* out) noexcept {
  std::size_t at = *pos;
  // One byte is most of what is written: small counts, ids and values.
  if (at < end && data[at] < 0x80) {
    *pos = at + 1;
    *out = data[at];
    return results::kOk;
  }
  std::uint64_t value = 0;
  for (std::size_t n = 0;; ++n) {
    if (n == max_bytes) return results::kUnspecified;
    if (at >= end) return results::kOutOfSpace;
    const std::uint8_t byte = data[at++];
    if (value > (max_value >> 7)) return results::kUnspecified;
    value = (value << 7) | (byte & 0x7F);
    if (value > max_value) return results::kUnspecified;
    if (!(byte & 0x80)) break;
  }
  *pos = at;
  *out = value;
  return results::kOk;
}

// DecodeVlq for a VLQ whose longest form is all there (MaxBytes bytes at
// `p`): its length, or 0 where DecodeVlq finds it malformed.
template <std::size_t MaxBytes, std::uint64_t MaxValue>
[[gnu::always_inline]] inline std::size_t DecodeVlqInPlace(const std::uint8_t* p,
                                                           std::uint64_t* out) noexcept {
  std::uint64_t value = 0;
#pragma GCC unroll 10
  for (std::size_t n = 0; n < MaxBytes; ++n) {
    const std::uint8_t byte = p[n];
    if (value > (MaxValue >> 7)) return 0;
    value = (value << 7) | (byte & 0x7F);
    if (value > MaxValue) return 0;
    if (!(byte & 0x80)) {
      *out = value;
      return n + 1;
    }
  }
  return 0;
}

// ---- Output ----

// The bytes written so far: [data, data + size) of a block of `capacity`
// bytes. What does not fit goes to `append_slow`, which the owner of the
// block provides: it grows the block, counts on past its end (`overflowed`:
// nothing more is stored) or fails.
struct BinaryOutput {
  std::uint8_t* data = nullptr;
  std::uint32_t capacity = 0;
  std::uint32_t size = 0;
  bool overflowed = false;
  result_t (*append_slow)(BinaryOutput& out, const void* bytes, std::size_t n) noexcept = nullptr;

  bool HasRoom(std::size_t n) const noexcept { return !overflowed && n <= capacity - size; }

  result_t Append(const void* bytes, std::size_t n) noexcept {
    if (n == 0) return results::kOk;
    if (HasRoom(n)) {
      std::memcpy(data + size, bytes, n);
      size += static_cast<std::uint32_t>(n);
      return results::kOk;
    }
    return append_slow(*this, bytes, n);
  }
  result_t AppendByte(std::uint8_t byte) noexcept {
    if (!overflowed && size < capacity) {
      data[size++] = byte;
      return results::kOk;
    }
    return append_slow(*this, &byte, 1);
  }
  [[gnu::always_inline]] result_t AppendVlq(std::uint64_t value) noexcept {
    if (value < 0x80) return AppendByte(static_cast<std::uint8_t>(value));
    if (HasRoom(kMaxVlq64)) {
      size += static_cast<std::uint32_t>(EncodeVlq(value, data + size));
      return results::kOk;
    }
    std::uint8_t bytes[kMaxVlq64];
    return Append(bytes, EncodeVlq(value, bytes));
  }
  result_t AppendU16(std::uint16_t v) noexcept {
    std::uint8_t bytes[2];
    vlq_detail::StoreLittle(bytes, v);
    return Append(bytes, 2);
  }
  result_t AppendU32(std::uint32_t v) noexcept {
    std::uint8_t bytes[4];
    StoreU32(bytes, v);
    return Append(bytes, 4);
  }
  // Writes `v` little-endian over 4 bytes written before (a length prefix).
  void PatchU32(std::uint32_t at, std::uint32_t v) noexcept {
    if (!overflowed && at + 4 <= size) StoreU32(data + at, v);
  }
  // The prefix of a structure: 4 bytes reserved at *at, then, once its body
  // is written, the body's length (or with `absolute` the end's offset).
  result_t OpenPrefix(std::uint32_t* at) noexcept {
    *at = size;
    return AppendU32(0);
  }
  void ClosePrefix(std::uint32_t at, bool absolute) noexcept {
    PatchU32(at, absolute ? size : size - (at + 4));
  }

  static void StoreU32(std::uint8_t* p, std::uint32_t v) noexcept { vlq_detail::StoreLittle(p, v); }
};

// ---- Input ----

// The input of one call. Every read stops at `limit`, the end of the
// structure being read.
struct BinaryInput {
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
    if (left() < 2) return results::kOutOfSpace;
    *out = vlq_detail::LoadLittle<std::uint16_t>(data + position);
    position += 2;
    return results::kOk;
  }
  result_t ReadU32(std::uint32_t* out) noexcept {
    if (left() < 4) return results::kOutOfSpace;
    *out = vlq_detail::LoadLittle<std::uint32_t>(data + position);
    position += 4;
    return results::kOk;
  }
  // Reads a structure's prefix and makes the structure's end the limit;
  // *outer receives the limit to put back after it. An end before the prefix
  // is malformed, an end past the limit is the data running out.
  result_t OpenPrefix(bool absolute, std::size_t* outer) noexcept {
    std::uint32_t prefix = 0;
    if (result_t r = ReadU32(&prefix); Failed(r)) return r;
    std::size_t end;
    if (absolute) {
      if (prefix < offset_base || prefix - offset_base < position) return results::kUnspecified;
      end = prefix - offset_base;
    } else {
      end = position + prefix;
    }
    if (end > limit) return results::kOutOfSpace;
    *outer = limit;
    limit = end;
    return results::kOk;
  }
};

}  // namespace zun
