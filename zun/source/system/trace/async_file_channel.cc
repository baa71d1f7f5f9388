/*
 * Passes trace text through a ring to one worker thread, which drains it into the file. In each
 * round the worker serves a requested reopen first, then drains, then flushes, then looks at the
 * stop flag. SetFileName and Flush each raise a flag and wait for a completion counter to move, so
 * they return after the worker has acted. Write does not wait for the file: its result is that of
 * the latest piece already written, not of its own record.
 */
#include "zun/source/system/trace/async_file_channel.h"

#include <algorithm>

#include "platform/errors/last_error.h"
#include "platform/thread/thread_id.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/win32_result.h"
#include "zun/source/system/trace/record_fields.h"

namespace zun::services {

AsyncFileChannel::AsyncFileChannel(IServiceLocator* locator, trace::TraceClock clock)
    : ServiceObject(locator), clock_(clock), ring_(new char[kRingSize]) {}

AsyncFileChannel::~AsyncFileChannel() {
  // worker_ is null when Init failed before the thread started, and then there is nothing to join.
  if (worker_) {
    {
      std::lock_guard ring(ring_lock_);
      stop_requested_ = true;
      SignalWorkLocked();
    }
    worker_->Join();
  }
}

std::string AsyncFileChannel::Header() const {
  return trace::HeaderText(clock_(), platform::GetCurrentProcessId(), header_text_);
}

result_t AsyncFileChannel::Init(const char16_t* path, const char* header_text,
                                const std::uint8_t* key_begin,
                                const std::uint8_t* key_end) noexcept {
  if (!path) return results::kInvalidArgument;
  try {
    header_text_ = header_text ? header_text : "";
    key_.Assign(key_begin, key_end);
  } catch (...) {
    return ResultFromCaughtException();
  }
  // Header text and key are stored before the start because the worker reads them without a lock.
  // The worker must run before SetFileName, which waits for it to open the file.
  worker_ = platform::Thread::Start([this] { return WorkerBody(); });
  if (!worker_) return ResultFromWin32Error(platform::GetLastError());
  return SetFileName(path);
}

void AsyncFileChannel::SignalWorkLocked() noexcept {
  // The flag stays set until the worker takes it, so a burst of records costs one notify, and a
  // signal given while the worker is busy is still seen at its next wait.
  if (!work_signalled_) {
    work_signalled_ = true;
    work_cv_.notify_one();
  }
}

void AsyncFileChannel::PushLocked(std::unique_lock<std::mutex>& ring,
                                  std::string_view text) noexcept {
  while (!text.empty()) {
    // One byte stays free, so that equal indices mean empty.
    const std::uint32_t free_total = (read_ - write_ - 1) & kRingMask;
    // A piece stops at the ring's end and the loop carries on from index 0. With read_ 100 and
    // write_ 131,000, free_total is 171 and to_end 72, so a text of 100 bytes goes in as 72 and
    // then 28.
    const std::uint32_t to_end = kRingSize - write_;
    const std::size_t part = std::min<std::size_t>({text.size(), free_total, to_end});
    if (part == 0) {
      // Earlier pieces of this record may not have been signalled yet. Without this the worker
      // could sleep on while the writer waits for room.
      SignalWorkLocked();
      space_cv_.wait(ring, [&] { return ((read_ - write_ - 1) & kRingMask) != 0; });
      continue;
    }
    std::copy_n(text.data(), part, ring_.get() + write_);
    write_ = (write_ + static_cast<std::uint32_t>(part)) & kRingMask;
    text.remove_prefix(part);
  }
}

void AsyncFileChannel::PushRecordLocked(std::unique_lock<std::mutex>& ring,
                                        std::string_view prefix,
                                        std::string_view message) noexcept {
  PushLocked(ring, prefix);
  PushLocked(ring, message);
  PushLocked(ring, "\r\n");
  SignalWorkLocked();
}

result_t AsyncFileChannel::Write(const TraceRecord& record) noexcept {
  const std::string_view prefix = trace::PrefixOf(record);
  const std::string_view message = trace::MessageOf(record);
  const std::size_t size = prefix.size() + message.size() + 2;
  {
    std::unique_lock ring(ring_lock_);
    // A writer waiting for room gives up the ring lock in mid-record. Without the partial_record_
    // test, a short record could then land inside the longer one.
    if (!partial_record_ && ((read_ - write_ - 1) & kRingMask) >= size) {
      PushRecordLocked(ring, prefix, message);  // it fits: no wait can split it
      return last_write_result_;
    }
  }
  // The ring lock was released first, to keep the order of writer lock before ring lock. This path
  // also carries records longer than the 131,071 bytes the ring can hold.
  std::lock_guard writer(writer_lock_);
  std::unique_lock ring(ring_lock_);
  partial_record_ = true;
  PushRecordLocked(ring, prefix, message);
  partial_record_ = false;
  return last_write_result_;
}

result_t AsyncFileChannel::SetFileName(const char16_t* path) noexcept {
  if (!path) return results::kInvalidArgument;
  std::lock_guard name(file_name_lock_);
  std::unique_lock ring(ring_lock_);
  if (path_ == path) return results::kOk;
  try {
    path_ = path;
  } catch (...) {
    return ResultFromCaughtException();
  }
  reopen_requested_ = true;
  // file_name_lock_ admits one rename at a time, so the next completed open is this one: with
  // opens_done_ at 3, the wait ends at 4.
  const std::uint64_t target = opens_done_ + 1;
  SignalWorkLocked();
  done_cv_.wait(ring, [&] { return opens_done_ >= target; });
  return last_open_result_;
}

result_t AsyncFileChannel::GetFileName(wstring_t* out) noexcept {
  if (!out) return results::kInvalidArgument;
  std::lock_guard ring(ring_lock_);
  try {
    out->assign(path_.data(), static_cast<wstring_t::size_type>(path_.size()));
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

result_t AsyncFileChannel::Flush() noexcept {
  std::lock_guard flush(flush_lock_);
  std::unique_lock ring(ring_lock_);
  flush_requested_ = true;
  const std::uint64_t target = flushes_done_ + 1;
  SignalWorkLocked();
  done_cv_.wait(ring, [&] { return flushes_done_ >= target; });
  return results::kOk;
}

void AsyncFileChannel::DrainLocked(std::unique_lock<std::mutex>& ring) noexcept {
  while (read_ != write_) {
    // Each write covers one contiguous stretch. With read_ 131,000 and write_ 50, the first pass
    // writes 72 bytes and wraps read_ to 0, and the second writes the other 50.
    const std::uint32_t end = write_ > read_ ? write_ : kRingSize;
    const std::uint32_t start = read_;
    const std::uint32_t length = end - start;
    ring.unlock();
    // Only this thread moves read_, and writers never touch [read_, write_).
    const result_t r = file_.WritePiece(ring_.get() + start, length, key_);
    ring.lock();
    // Moved after the write, since advancing read_ is what lets writers reuse these bytes.
    read_ = (read_ + length) & kRingMask;
    last_write_result_ = r;
    space_cv_.notify_all();
  }
}

std::uint32_t AsyncFileChannel::WorkerBody() noexcept {
  std::unique_lock ring(ring_lock_);
  for (;;) {
    work_cv_.wait(ring, [&] { return work_signalled_; });
    // Taken before the drain, so the flush covers everything queued ahead of the request. A Flush
    // that arrives while the lock is released sets both flags again and gets the next round.
    const bool flush = flush_requested_;
    flush_requested_ = false;
    work_signalled_ = false;
    if (reopen_requested_) {
      if (file_.is_open()) {
        // Records queued before the rename belong to the old file and must precede its footer.
        DrainLocked(ring);
        file_.Close(trace::FooterText(clock_()), key_);
      }
      const std::u16string path = path_;
      ring.unlock();
      result_t opened;
      try {
        opened = file_.Open(path, file_flags::OpenAlways, key_, Header());
      } catch (...) {
        opened = ResultFromCaughtException();
      }
      ring.lock();
      last_open_result_ = opened;
      reopen_requested_ = false;
      ++opens_done_;
      done_cv_.notify_all();
    }
    DrainLocked(ring);
    const bool stop = stop_requested_;
    if (flush) {
      ring.unlock();
      if (file_.is_open()) file_.Flush();
      ring.lock();
      ++flushes_done_;
      done_cv_.notify_all();
    }
    if (stop) break;
  }
  // A flush round releases the lock after its drain, so records may have arrived since; they go
  // out before the footer.
  DrainLocked(ring);
  ring.unlock();
  file_.Close(trace::FooterText(clock_()), key_);
  return 0;
}

}  // namespace zun::services
