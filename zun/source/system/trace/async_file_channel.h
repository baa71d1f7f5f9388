// AsyncFileChannel: callers copy records into a 131,072-byte ring; one
// worker thread of the channel alone writes the file. Made by the factory of
// class 0xb493890b.
//
// Locks: the ring lock guards indices and flags and is never held during a
// file write; a record that fits in the ring's free space goes in under it
// alone. The writer lock keeps the pieces of one record together while it
// waits for room (meanwhile, records of other writers wait behind it). Order:
// writer, file-name or flush lock first, then the ring lock. A writer blocks
// only while the ring is full. Destruction writes
// everything queued, then the footer, before it returns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/thread/thread.h"
#include "zun/rtl/object.h"
#include "zun/source/system/trace/trace_clock.h"
#include "zun/source/system/trace/trace_file.h"
#include "zun/system/trace_channels.h"

namespace zun::services {

class AsyncFileChannel final : public ServiceObject<AsyncFileChannel, ITraceChannel,
                                                    IFileTraceChannel, IFlushableTraceChannel> {
 public:
  static constexpr std::uint32_t kRingSize = 131'072;
  static constexpr std::uint32_t kRingMask = kRingSize - 1;

  explicit AsyncFileChannel(IServiceLocator* locator,
                            trace::TraceClock clock = trace::kSystemClock);
  ~AsyncFileChannel();

  // Stores header text and key, starts the worker and opens `path`.
  result_t Init(const char16_t* path, const char* header_text, const std::uint8_t* key_begin,
                const std::uint8_t* key_end) noexcept;

  result_t Write(const TraceRecord& record) noexcept override;
  result_t SetFileName(const char16_t* path) noexcept override;
  result_t GetFileName(wstring_t* out) noexcept override;
  result_t Flush() noexcept override;

 private:
  std::uint32_t WorkerBody() noexcept;
  // Pushes `text`, waiting for space while the ring is full. Ring lock held.
  void PushLocked(std::unique_lock<std::mutex>& ring, std::string_view text) noexcept;
  // Pushes the record's line. Ring lock held.
  void PushRecordLocked(std::unique_lock<std::mutex>& ring, std::string_view prefix,
                        std::string_view message) noexcept;
  void SignalWorkLocked() noexcept;
  // Writes out everything in the ring, releasing the lock around each write.
  void DrainLocked(std::unique_lock<std::mutex>& ring) noexcept;
  std::string Header() const;

  const trace::TraceClock clock_;
  std::string header_text_;
  trace::TraceKey key_;
  trace::TraceFile file_;  // the worker's alone
  std::unique_ptr<char[]> ring_;

  std::mutex writer_lock_;
  std::mutex file_name_lock_;
  std::mutex flush_lock_;
  std::mutex ring_lock_;
  // Everything below is guarded by ring_lock_.
  std::condition_variable work_cv_;
  std::condition_variable space_cv_;
  std::condition_variable done_cv_;  // an open or a flush has completed
  std::uint32_t read_ = 0;
  std::uint32_t write_ = 0;
  bool work_signalled_ = false;
  bool partial_record_ = false;  // a writer waits for room amid its record
  bool reopen_requested_ = false;
  bool stop_requested_ = false;
  bool flush_requested_ = false;
  std::uint64_t opens_done_ = 0;
  std::uint64_t flushes_done_ = 0;
  result_t last_open_result_ = results::kOk;
  result_t last_write_result_ = results::kOk;
  std::u16string path_;

  std::unique_ptr<platform::Thread> worker_;
};

}  // namespace zun::services
