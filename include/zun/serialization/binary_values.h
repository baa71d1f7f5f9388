// Texts and byte runs in the binary form (docs/formats/binary_serialization.md):
// what the binary serializer and the compiled codecs write and read for
// narrow and wide strings, byte vectors and byte ranges.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zun/rtl/string.h"
#include "zun/serialization/binary_bytes.h"
#include "zun/serialization/descriptor.h"

namespace zun::binary_values {

// In the stream form a non-empty text carries its terminator.
inline result_t WriteNarrow(BinaryOutput& out, const string_t& text, bool stream) noexcept {
  const std::uint32_t n = text.size();
  const bool terminated = stream && n > 0;
  if (result_t r = out.AppendVlq(terminated ? std::uint64_t{n} + 1 : n); Failed(r)) return r;
  if (result_t r = out.Append(text.data(), n); Failed(r)) return r;
  return terminated ? out.AppendByte(0) : results::kOk;
}

inline result_t WriteWide(BinaryOutput& out, const wstring_t& text, bool stream) noexcept {
  const std::uint64_t n = text.size();
  const bool terminated = stream && n > 0;
  if (result_t r = out.AppendVlq(terminated ? 2 * (n + 1) : n); Failed(r)) return r;
  // Room for every unit at its longest: encoded in place.
  if (out.HasRoom(3 * n + 1)) {
    std::uint8_t* p = out.data + out.size;
    const char16_t* units = text.data();
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Four units below 0x80 at a time: each is its own byte.
      for (; i + 4 <= n; i += 4, p += 4) {
        std::uint64_t four;
        std::memcpy(&four, units + i, sizeof four);
        if (four & 0xFF80FF80FF80FF80u) break;
        p[0] = static_cast<std::uint8_t>(four);
        p[1] = static_cast<std::uint8_t>(four >> 16);
        p[2] = static_cast<std::uint8_t>(four >> 32);
        p[3] = static_cast<std::uint8_t>(four >> 48);
      }
    }
    for (; i < n; ++i) {
      const char16_t unit = units[i];
      if (unit < 0x80) {
        *p++ = static_cast<std::uint8_t>(unit);
      } else {
        p += EncodeVlq(static_cast<std::uint16_t>(unit), p);
      }
    }
    if (terminated) *p++ = 0;
    out.size = static_cast<std::uint32_t>(p - out.data);
    return results::kOk;
  }
  // Else through a local buffer, so that the output grows a few times per
  // string, not per character.
  std::uint8_t local[256];
  std::size_t used = 0;
  for (char16_t unit : text) {
    if (sizeof(local) - used < 5) {
      if (result_t r = out.Append(local, used); Failed(r)) return r;
      used = 0;
    }
    used += EncodeVlq(static_cast<std::uint16_t>(unit), local + used);
  }
  if (terminated) local[used++] = 0;
  return out.Append(local, used);
}

inline result_t WriteBytes(BinaryOutput& out, const std::uint8_t* bytes, std::size_t n) noexcept {
  if (result_t r = out.AppendVlq(n); Failed(r)) return r;
  return out.Append(bytes, n);
}

inline result_t WriteRange(BinaryOutput& out, const ByteRange& range) noexcept {
  const std::size_t n = range.begin ? static_cast<std::size_t>(range.end - range.begin) : 0;
  return WriteBytes(out, range.begin, n);
}

inline result_t ReadNarrow(BinaryInput& in, string_t& text, bool stream) {
  std::uint32_t count;
  if (result_t r = in.ReadVlq32(&count); Failed(r)) return r;
  if (count > in.left()) return results::kUnspecified;
  const char* bytes = reinterpret_cast<const char*>(in.data + in.position);
  std::uint32_t n = count;
  if (stream && count > 0) {
    // The terminator the writer adds must be there.
    if (bytes[count - 1] != 0) return results::kUnspecified;
    n = count - 1;
  }
  text.assign(bytes, n);
  in.position += count;
  return results::kOk;
}

inline result_t ReadWide(BinaryInput& in, wstring_t& text, bool stream) {
  std::uint64_t count;
  if (result_t r = in.ReadVlq64(&count); Failed(r)) return r;
  std::uint64_t units = count;
  if (stream) {
    if (count == 0) {
      text.clear();
      return results::kOk;
    }
    // Twice the units, the terminator included.
    if ((count & 1) || count < 2) return results::kUnspecified;
    units = count / 2;
  }
  // Every unit takes at least one byte.
  if (units > in.left() || units > wstring_t::kMaxSize) return results::kUnspecified;
  // First check that every unit is one, then decode into the string: the
  // field keeps its text when the data is bad.
  std::size_t at = in.position;
  std::uint64_t unit = 0;
  for (std::uint64_t i = 0; i < units; ++i) {
    if (result_t r = DecodeVlq(in.data, &at, in.limit, 3, 0xFFFF, &unit); Failed(r)) return r;
  }
  if (stream && unit != 0) return results::kUnspecified;
  const std::uint32_t n = static_cast<std::uint32_t>(stream ? units - 1 : units);
  text.resize(n);
  std::size_t pos = in.position;
  for (std::uint32_t i = 0; i < n; ++i) {
    DecodeVlq(in.data, &pos, in.limit, 3, 0xFFFF, &unit);
    text[i] = static_cast<char16_t>(unit);
  }
  in.position = at;
  return results::kOk;
}

inline result_t ReadBytes(BinaryInput& in, ByteVector& bytes) {
  std::uint64_t n;
  if (result_t r = in.ReadVlq64(&n); Failed(r)) return r;
  if (n > in.left()) return results::kUnspecified;
  bytes.assign(in.data + in.position, in.data + in.position + n);
  in.position += static_cast<std::size_t>(n);
  return results::kOk;
}

// Into the caller's memory the range designates; its end is set to the
// bytes read. 0x8000005c when the stored bytes do not fit.
inline result_t ReadRange(BinaryInput& in, ByteRange& range) noexcept {
  std::uint64_t n;
  if (result_t r = in.ReadVlq64(&n); Failed(r)) return r;
  if (n > in.left()) return results::kUnspecified;
  const std::size_t room = range.begin ? static_cast<std::size_t>(range.end - range.begin) : 0;
  if (n > room) return results::kInvalidSize;
  if (result_t r = in.ReadBytes(range.begin, static_cast<std::size_t>(n)); Failed(r)) return r;
  range.end = range.begin + n;
  return results::kOk;
}

}  // namespace zun::binary_values
