// The trace formatter (class 0x3d3c6b28): expands its format string into the
// record's prefix and hands the record to the next channel.
//
// Writes take the lock shared, so any number of threads format at once; the
// next channel is called under that shared lock, so SetNext waits until the
// running writes have returned and the old channel is never written after.
#pragma once

#include <string>

#include "zun/rtl/object.h"
#include "zun/rtl/sync/read_write_lock.h"
#include "zun/system/trace_channels.h"

namespace zun::services {

class TraceFormatter final : public ServiceObject<TraceFormatter, ITraceChannel, ITraceFormatter> {
 public:
  static constexpr clsid_t kClassId = kTraceFormatterClassId;
  static constexpr const char* kDefaultFormat = "%X\t%I\t%p\t";

  explicit TraceFormatter(IServiceLocator* locator) : ServiceObject(locator) {}
  result_t Construct() { return lock_.Initialise(); }

  result_t Write(const TraceRecord& record) noexcept override;
  result_t GetFormat(string_t* out) noexcept override;
  result_t SetFormat(const char* format) noexcept override;
  result_t GetNext(ITraceChannel** out) noexcept override;
  result_t SetNext(ITraceChannel* next) noexcept override;

 private:
  ReadWriteLock lock_;
  std::string format_ = kDefaultFormat;
  InterfacePtr<ITraceChannel> next_;
};

}  // namespace zun::services
