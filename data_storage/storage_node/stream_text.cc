/*
 * Moves whole documents between strings and streams in bounded pieces, looping until the stream
 * reports its end or the data runs out.
 */
#include "data_storage/storage_node/stream_text.h"

#include <algorithm>

#include "zun/rtl/exception_boundary.h"

namespace zun::data_storage {

result_t ReadStreamToEnd(IIO* io, string_t& out) noexcept {
  if (!io) return results::kInvalidArgument;
  constexpr std::uint32_t kChunk = 64 * 1024;
  try {
    for (;;) {
      const string_t::size_type before = out.size();
      // Written as a subtraction so that the check itself cannot overflow near the maximum size.
      if (string_t::kMaxSize - before < kChunk) return results::kOutOfMemory;
      out.resize(before + kChunk);
      std::uint32_t done = 0;
      const result_t r = io->Read(out.data() + before, kChunk, &done);
      if (Failed(r)) {
        // Drops the unfilled chunk but keeps what earlier reads appended.
        out.resize(before);
        return r;
      }
      // Trims the chunk to the bytes received. The min keeps the size in bounds even if a stream
      // reports more than was asked for.
      out.resize(before + std::min(done, kChunk));
      if (done == 0) return results::kOk;
    }
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t WriteStreamFully(IIO* io, std::string_view data, std::uint32_t piece) noexcept {
  if (!io || piece == 0) return results::kInvalidArgument;
  while (!data.empty()) {
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), piece));
    std::uint32_t done = 0;
    if (result_t r = io->Write(data.data(), count, &done); Failed(r)) return r;
    if (done != count) return results::kOutOfMemory;
    data.remove_prefix(count);
  }
  return results::kOk;
}

}  // namespace zun::data_storage
