// FileChannel: writes each record into one trace file in the caller's
// thread, under one lock. Made by the factory of class 0x50bcfefb.
#pragma once

#include <mutex>
#include <string>

#include "zun/rtl/object.h"
#include "zun/source/system/trace/trace_clock.h"
#include "zun/source/system/trace/trace_file.h"
#include "zun/system/trace_channels.h"

namespace zun::services {

class FileChannel final
    : public ServiceObject<FileChannel, ITraceChannel, IFileTraceChannel, IFlushableTraceChannel> {
 public:
  explicit FileChannel(IServiceLocator* locator, trace::TraceClock clock = trace::kSystemClock)
      : ServiceObject(locator), clock_(clock) {}
  ~FileChannel();

  // Stores header text and key and opens `path` (0x80000046 when null).
  result_t Init(const char16_t* path, const char* header_text, const std::uint8_t* key_begin,
                const std::uint8_t* key_end) noexcept;

  result_t Write(const TraceRecord& record) noexcept override;
  result_t SetFileName(const char16_t* path) noexcept override;
  result_t GetFileName(wstring_t* out) noexcept override;
  result_t Flush() noexcept override;

 private:
  result_t OpenLocked() noexcept;

  const trace::TraceClock clock_;
  std::mutex lock_;
  std::u16string path_;
  std::string header_text_;
  trace::TraceKey key_;
  trace::TraceFile file_;
  std::string line_;  // reused between writes
};

}  // namespace zun::services
