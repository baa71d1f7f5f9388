// RotateFileChannel: trace records into a series of files in one directory
// (names: rotate_file_names.h). A new file starts when the current one has
// grown past the size limit or the calendar period (hour, day, week, month)
// has changed; after each switch the oldest files of the series go while
// there are more files, or more bytes, than allowed. The newest file always
// stays. Made by the factory of class 0xc916b7e2.
//
// One lock serialises writes and settings; rotation, directory listing and
// deletion run inside Write in the caller's thread. The channel traces its
// failures of its settings operations through its locator's tracer, which
// may lead back into this channel: a Write on the thread that holds the lock
// is dropped (answer 1) instead of waiting for itself. Write itself traces
// nothing; its failures are its answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "zun/data_storage/local_time.h"
#include "zun/rtl/object.h"
#include "zun/source/system/trace/trace_clock.h"
#include "zun/source/system/trace/trace_file.h"
#include "zun/system/trace_channels.h"

namespace zun::services {

class RotateFileChannel final : public ServiceObject<RotateFileChannel, ITraceChannel,
                                                     IRotateFileChannel, IFlushableTraceChannel> {
 public:
  explicit RotateFileChannel(IServiceLocator* locator,
                             trace::TraceClock clock = trace::kSystemClock)
      : ServiceObject(locator), clock_(clock) {}
  ~RotateFileChannel();

  // Validates, creates the directory, continues the newest file when asked
  // and possible, else opens a new one.
  result_t Init(const RotateFileChannelSettings* settings, const char* header_text,
                const std::uint8_t* key_begin, const std::uint8_t* key_end) noexcept;

  result_t Write(const TraceRecord& record) noexcept override;
  result_t SetSettings(const RotateFileChannelSettings* settings) noexcept override;
  result_t GetSettings(RotateFileChannelSettings* out) noexcept override;
  result_t SetHeaderText(const char* text) noexcept override;
  result_t GetHeaderText(string_t* out) noexcept override;
  result_t SetKey(const std::uint8_t* key_begin, const std::uint8_t* key_end) noexcept override;
  result_t GetKey(std::vector<std::uint8_t>* out) noexcept override;
  result_t Flush() noexcept override;

  // The current file's path (empty when none), for tests.
  std::u16string current_path() const;

 private:
  // The lock, with its holder's thread id for the re-entry check.
  class Held {
   public:
    explicit Held(const RotateFileChannel& channel);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    const RotateFileChannel& channel_;
    std::lock_guard<std::mutex> guard_;
  };

  struct Member {
    std::u16string name;
    std::u16string path;
    std::uint64_t size;
  };

  static result_t Validate(const RotateFileChannelSettings* settings) noexcept;
  result_t CreateDirectory(std::u16string_view directory) const;
  // Keeps copies of the settings' texts and points settings_ at them.
  void Store(const RotateFileChannelSettings& settings);
  // 0 when the newest file was continued, 1 when a new file is due.
  result_t ContinueLastFile();
  // `report`: trace a failure. Never from Write: a trace from inside a
  // channel's Write would take the formatter's and the list's shared locks a
  // second time on this thread, which a waiting writer turns into a deadlock.
  result_t OpenNextFile(bool report = true);
  bool RotationDue(datetime::DateTime now) const;
  result_t CleanUp();
  result_t EnumerateSeries(std::vector<Member>* members, std::uint64_t* total) const;
  void CloseFile() noexcept;
  std::string Header(datetime::DateTime now) const;

  const trace::TraceClock clock_;
  mutable std::mutex lock_;
  mutable std::atomic<std::uint32_t> holder_{0};
  RotateFileChannelSettings settings_;
  wstring_t prefix_;
  wstring_t directory_;
  std::string header_text_;
  trace::TraceKey key_;
  trace::TraceFile file_;
  std::u16string path_;
  std::uint64_t current_size_ = 0;
  datetime::DateTime stamp_{datetime::DateTime::kInvalid};
  datetime::DateTimeParts stamp_parts_;  // the stamp's local fields
  std::uint32_t index_ = 0;
  std::string line_;  // reused between writes
};

}  // namespace zun::services
