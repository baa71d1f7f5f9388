// The verifier's reads of streams: a whole stream through a buffer, and one
// read that must deliver something.
#pragma once

#include <algorithm>
#include <cstdint>

#include "zun/rtl/iio.h"

namespace zun::filesystem_services {

// Reads `stream` from its start through `buffer` and hands every chunk to
// `consume` (result_t(const std::uint8_t*, std::uint32_t)), until it has the
// size GetSize reported (when it reports one) or a read delivers nothing. A
// short read is no end, and a stream that fails when read past its end is
// still read whole. A failing seek, read or `consume` answers its code and
// ends the walk; a read that claims more than was asked answers 0x80000040.
template <class Consume>
result_t ReadWholeStream(IIO* stream, std::uint8_t* buffer, std::uint32_t buffer_size,
                         Consume&& consume) {
  std::uint64_t size = 0;
  const bool sized = Succeeded(stream->GetSize(&size));
  if (result_t r = stream->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), 0, nullptr);
      Failed(r))
    return r;
  std::uint64_t done = 0;
  while (!sized || done < size) {
    const std::uint32_t want =
        sized ? static_cast<std::uint32_t>(std::min<std::uint64_t>(buffer_size, size - done))
              : buffer_size;
    std::uint32_t got = 0;
    if (result_t r = stream->Read(buffer, want, &got); Failed(r)) return r;
    if (got == 0) break;
    if (got > want) return results::kUnexpected;
    if (result_t r = consume(static_cast<const std::uint8_t*>(buffer), got); Failed(r)) return r;
    done += got;
  }
  return results::kOk;
}

// One read of up to `size` bytes: the stream's failure, 0x8000006a
// ("Invalid state") when it delivers nothing, else the stream's result.
inline result_t ReadSome(IIO* stream, std::uint32_t size, void* buffer, std::uint32_t* done) {
  std::uint32_t got = 0;
  const result_t r = stream->Read(buffer, size, &got);
  if (done) *done = got;
  if (Failed(r)) return r;
  return got == 0 ? results::kInvalidState : r;
}

}  // namespace zun::filesystem_services
