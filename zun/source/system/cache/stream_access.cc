/*
 * Turns a stream's seek and its possibly partial reads and writes into whole transfers at a given
 * position. Both functions seek once and then loop, relying on the stream to advance its own
 * position between calls.
 */
#include "zun/source/system/cache/stream_access.h"

#include <cstdint>
#include <limits>

namespace zun::cache {
namespace {

result_t SeekTo(IIO& stream, std::uint64_t position) noexcept {
  // The seek offset is signed, so a larger position would turn negative in the cast.
  if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return results::kInvalidArgument;
  return stream.Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin),
                     static_cast<std::int64_t>(position), nullptr);
}

}  // namespace

result_t ReadAt(IIO& stream, std::uint64_t position, std::uint8_t* buffer, std::uint32_t count,
                std::uint32_t* done) noexcept {
  *done = 0;
  if (result_t r = SeekTo(stream, position); Failed(r)) return r;
  // A stream may deliver less than asked before its end; only a read of
  // nothing ends it.
  while (*done < count) {
    std::uint32_t got = 0;
    if (result_t r = stream.Read(buffer + *done, count - *done, &got); Failed(r)) return r;
    // Success with a short count is how the end of the stream shows; a failure keeps the bytes
    // counted so far.
    if (got == 0) break;
    *done += got < count - *done ? got : count - *done;
  }
  return results::kOk;
}

result_t WriteAt(IIO& stream, std::uint64_t position, const std::uint8_t* buffer,
                 std::uint32_t count) noexcept {
  if (result_t r = SeekTo(stream, position); Failed(r)) return r;
  std::uint32_t written = 0;
  while (written < count) {
    std::uint32_t put = 0;
    if (result_t r = stream.Write(buffer + written, count - written, &put); Failed(r)) return r;
    // Without this exit, a stream that succeeds but takes nothing would keep the loop running
    // forever.
    if (put == 0) return results::kOutOfSpace;
    // Capped so that the remaining count cannot wrap: with 10 bytes left and 12 reported, 10 are
    // added.
    written += put < count - written ? put : count - written;
  }
  return results::kOk;
}

}  // namespace zun::cache
