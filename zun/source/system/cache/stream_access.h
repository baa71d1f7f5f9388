// Positioned reads and writes over a framework stream (IIO keeps one file
// position; these seek first, so the caller must own the stream's position).
#pragma once

#include <cstdint>

#include "zun/rtl/iio.h"

namespace zun::cache {

// Reads up to `count` bytes at `position`: as many as the stream holds there,
// so `*done` is less than `count` only at the end of the stream. Answers the
// stream's failure code, or 0x80000046 for a position beyond 2^63 - 1.
result_t ReadAt(IIO& stream, std::uint64_t position, std::uint8_t* buffer, std::uint32_t count,
                std::uint32_t* done) noexcept;

// Writes all `count` bytes at `position`. Answers the stream's failure code,
// 0x80000062 when the stream stops taking bytes, 0x80000046 for a position
// beyond 2^63 - 1.
result_t WriteAt(IIO& stream, std::uint64_t position, const std::uint8_t* buffer,
                 std::uint32_t count) noexcept;

}  // namespace zun::cache
