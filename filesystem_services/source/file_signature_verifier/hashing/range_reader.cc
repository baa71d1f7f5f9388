/*
 * Moves forward over a stream and decides which digest the bytes reach. MoveTo is the core: it
 * first uses up what is left in the window, then reads chunk by chunk to the target offset. The
 * other moving methods call it to hash up to their own offset and then treat the bytes behind it
 * differently, keeping them readable, dropping them or copying them out. All of this relies on the
 * stream standing at base_ + valid_, because reads continue from wherever the stream is;
 * LookAhead, which jumps elsewhere, therefore seeks back there.
 */
#include "filesystem_services/source/file_signature_verifier/hashing/range_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/check/internal_check.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::filesystem_services {
namespace {

// Bounds the memory used while moving over long ranges; ReadContinuous may make the window larger
// when a caller asks for more at once.
constexpr std::uint32_t kChunk = 65536;

// Reads into `buffer` until it holds `size` bytes or a read delivers nothing.
result_t ReadFully(IIO* stream, std::uint8_t* buffer, std::uint32_t size, std::uint32_t& got) {
  // `got` stays accurate even when a later read fails, and callers add it to their offsets before
  // they look at the result.
  got = 0;
  while (got < size) {
    std::uint32_t n = 0;
    if (result_t r = stream->Read(buffer + got, size - got, &n); Failed(r)) return r;
    if (n == 0) break;
    // A count above the request would make `size - got` wrap around on the next use, so it ends
    // the read.
    if (n > size - got) return results::kUnexpected;
    got += n;
  }
  return results::kOk;
}

// Runs an allocating step and turns whatever it throws into a result code, which keeps exceptions
// inside this file.
template <class F>
result_t Resizing(F&& resize) noexcept {
  try {
    resize();
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

}  // namespace

RangeReader::RangeReader(IIO* source, HashHolder* holder, Mode mode, IAllocator* allocator)
    : source_(source), holder_(holder), mode_(mode), window_(StdAllocator<std::uint8_t>(allocator)) {
  ZUN_INTERNAL_CHECK(holder != nullptr);
  if (ZUN_INTERNAL_CHECK(source != nullptr))
    source_->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), 0, nullptr);
}

result_t RangeReader::GetSize(std::uint64_t* size) const {
  if (!source_) return results::kNotInitialized;
  return source_->GetSize(size);
}

result_t RangeReader::Pass(Sink sink, const std::uint8_t* bytes, std::uint32_t size) {
  // An empty window may have a null data pointer, and the calculators refuse null even for zero
  // bytes, so empty ranges stop here.
  if (size == 0) return results::kOk;
  if (!holder_) return results::kNotInitialized;
  return sink == Sink::kHash ? holder_->Add(bytes, size, false)
                             : holder_->AddToContinuousHashOnly(bytes, size);
}

// Overwrites the window, so its old bytes must already have been passed on. With 70000 bytes
// remaining it asks for 65536; a full read leaves 4464 for the next call. A short read is fine,
// and a read of nothing leaves valid_ at 0, which MoveTo takes as the end of the stream.
result_t RangeReader::ReadNextChunk(std::uint64_t& remaining) {
  // The minimum is taken in 64 bits before narrowing, so a huge count such as kEnd cannot be
  // truncated to a small one.
  const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, kChunk));
  if (result_t r = Resizing([&] { window_.resize(want); }); Failed(r)) return r;
  std::uint32_t got = 0;
  if (result_t r = source_->Read(window_.data(), want, &got); Failed(r)) return r;
  if (got > want) return results::kUnexpected;
  valid_ = got;
  remaining -= got;
  return results::kOk;
}

result_t RangeReader::MoveTo(std::uint64_t offset, Sink sink, bool end_is_success) {
  if (!source_) return results::kNotInitialized;
  if (offset < base_) {
    // The reader only moves forward; no caller goes back behind its window.
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kInvalidArgument;
  }
  const std::uint64_t window_end = base_ + valid_;
  // The target lies inside the window, so no read is needed. With base_ 1000, valid_ 500 and
  // consumed_ 100, moving to 1200 passes window bytes 100 to 199 and sets consumed_ to 200. An
  // offset already passed, such as 1050, succeeds without passing anything twice.
  if (offset < window_end) {
    if (position() >= offset) return results::kOk;
    const auto end = static_cast<std::uint32_t>(offset - base_);
    if (result_t r = Pass(sink, window_.data() + consumed_, end - consumed_); Failed(r)) return r;
    consumed_ = end;
    return results::kOk;
  }
  if (result_t r = Pass(sink, window_.data() + consumed_, valid_ - consumed_); Failed(r)) return r;
  base_ = window_end;
  consumed_ = valid_ = 0;
  std::uint64_t remaining = offset - base_;
  // For kEnd the count is larger than what a stream delivers, so the loop ends at the read that
  // brings nothing, and `end_is_success` decides whether that is an error.
  while (remaining != 0) {
    if (result_t r = ReadNextChunk(remaining); Failed(r)) return r;
    if (valid_ == 0) return end_is_success ? results::kOk : results::kInvalidState;
    if (result_t r = Pass(sink, window_.data(), valid_); Failed(r)) return r;
    base_ += valid_;
    valid_ = 0;
  }
  return results::kOk;
}

result_t RangeReader::AddToHashUpToOffset(std::uint64_t offset) {
  return MoveTo(offset, Sink::kHash, false);
}

result_t RangeReader::ReadContinuous(std::uint64_t offset, std::uint32_t size) {
  if (result_t r = MoveTo(offset, Sink::kHash, false); Failed(r)) return r;
  // The window now reaches `offset` or ends there. Its bytes from `offset` on
  // move to its front, so the read continues where the stream stands; bytes
  // of them already hashed stay counted as consumed.
  const auto skip = static_cast<std::uint32_t>(offset - base_);
  const std::uint32_t kept = valid_ - skip;
  // Taken before base_ changes, since position() depends on it. With base_ 1000, valid_ 500 and
  // position 1200, a request for 400 bytes at 1200 keeps 300, moves them to the front, sets base_
  // to 1200 and reads 100 more.
  const std::uint64_t hashed_to = position();
  if (kept != 0) std::memmove(window_.data(), window_.data() + skip, kept);
  base_ = offset;
  valid_ = kept;
  consumed_ = static_cast<std::uint32_t>(hashed_to - offset);
  data_index_ = 0;
  if (kept >= size) return results::kOk;
  if (result_t r = Resizing([&] { window_.resize(size); }); Failed(r)) return r;
  std::uint32_t got = 0;
  const result_t r = ReadFully(source_.get(), window_.data() + kept, size - kept, got);
  // Counted before the failure check, so valid_ matches what the stream has actually delivered.
  valid_ += got;
  if (Failed(r)) return r;
  if (valid_ == 0) return results::kInvalidState;
  return valid_ < size ? results::kLessThan : results::kOk;
}

result_t RangeReader::LookAhead(std::uint64_t offset, void* destination, std::uint32_t size) {
  if (!source_) return results::kNotInitialized;
  if (size == 0) return results::kOk;
  // Seek takes a signed 64-bit distance, so larger offsets cannot be expressed.
  if (!destination || offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return results::kInvalidArgument;
  const auto begin = static_cast<std::uint32_t>(SeekOrigin::kBegin);
  if (result_t r = source_->Seek(begin, static_cast<std::int64_t>(offset), nullptr); Failed(r))
    return r;
  std::uint32_t got = 0;
  const result_t r = ReadFully(source_.get(), static_cast<std::uint8_t*>(destination), size, got);
  // Done before the read's result is examined, so a failed read also leads back to the place where
  // the next chunk is expected.
  source_->Seek(begin, static_cast<std::int64_t>(base_ + valid_), nullptr);
  if (Failed(r)) return r;
  if (got == 0) return results::kInvalidState;
  return got < size ? results::kLessThan : results::kOk;
}

result_t RangeReader::Skip(std::uint64_t count, std::uint64_t offset) {
  // Bytes before the position have already been hashed or excluded, so they cannot be excluded
  // now. The second test keeps `offset + count` from wrapping around.
  if (offset < position() || count > kEnd - offset) return results::kInvalidArgument;
  if (result_t r = MoveTo(offset, Sink::kHash, false); Failed(r)) return r;
  const std::uint64_t end = offset + count;
  if (mode_ == Mode::kContinuous) return MoveTo(end, Sink::kContinuousOnly, true);
  if (end < base_ + valid_) {
    consumed_ = static_cast<std::uint32_t>(end - base_);
    return results::kOk;
  }
  // The range runs to the window's end or past it. With a window covering 1200 to 1499, skipping
  // 1000 bytes from 1200 ends at 2200: base_ becomes 1500, the stream seeks 700 forward, and base_
  // then follows to 2200.
  const std::uint64_t beyond = end - (base_ + valid_);
  base_ += valid_;
  consumed_ = valid_ = 0;
  if (beyond == 0) return results::kOk;
  if (beyond > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return results::kInvalidArgument;
  const auto current = static_cast<std::uint32_t>(SeekOrigin::kCurrent);
  if (result_t r = source_->Seek(current, static_cast<std::int64_t>(beyond), nullptr); Failed(r))
    return r;
  base_ += beyond;
  return results::kOk;
}

result_t RangeReader::SkipBytes(std::uint32_t count, std::uint64_t offset) {
  return Skip(count, offset);
}

result_t RangeReader::SkipBetween(std::uint64_t from, std::uint64_t to) {
  if (to < from) return results::kInvalidArgument;
  if (to == from) return results::kOk;
  return Skip(to - from, from);
}

result_t RangeReader::ReadExcluded(Bytes& out, std::uint64_t offset, std::uint32_t size) {
  if (offset < position()) return results::kInvalidArgument;
  if (result_t r = MoveTo(offset, Sink::kHash, false); Failed(r)) return r;
  if (result_t r = Resizing([&] { out.assign(size, 0); }); Failed(r)) return r;
  const bool continuous = mode_ == Mode::kContinuous;
  const std::uint32_t in_window = valid_ - consumed_;
  // The window holds more than is asked, so the rest stays there for later moves. Otherwise the
  // window is emptied and the remainder is read straight into `out`; base_ alone then tracks the
  // position.
  if (size < in_window) {
    if (size != 0) std::memcpy(out.data(), window_.data() + consumed_, size);
    consumed_ += size;
    return continuous ? Pass(Sink::kContinuousOnly, out.data(), size) : results::kOk;
  }
  if (in_window != 0) std::memcpy(out.data(), window_.data() + consumed_, in_window);
  base_ += valid_;
  consumed_ = valid_ = 0;
  if (continuous) {
    if (result_t r = Pass(Sink::kContinuousOnly, out.data(), in_window); Failed(r)) return r;
  }
  if (size == in_window) return results::kOk;
  std::uint32_t got = 0;
  const result_t r = ReadFully(source_.get(), out.data() + in_window, size - in_window, got);
  base_ += got;
  if (Failed(r)) return r;
  if (got == 0) return results::kInvalidState;
  return continuous ? Pass(Sink::kContinuousOnly, out.data() + in_window, got) : results::kOk;
}

// The remaining bytes reach the whole-file MD5 and not the selected calculators, so whatever
// belongs to the main digest has to be hashed before this call.
result_t RangeReader::Finish() {
  if (mode_ != Mode::kContinuous) return results::kOk;
  return MoveTo(kEnd, Sink::kContinuousOnly, true);
}

}  // namespace zun::filesystem_services
