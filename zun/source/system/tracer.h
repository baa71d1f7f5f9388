// The tracer (class 0x16fafd30): filters by level, lends record buffers and
// hands committed records to one channel.
//
// The level filter reads the maximum level and the channel without a lock, so
// a disabled statement costs a comparison; a record that passes is delivered
// to whichever channel is current at commit (or dropped, answer 1, when none).
#pragma once

#include <atomic>

#include "zun/rtl/object.h"
#include "zun/rtl/sync/read_write_lock.h"
#include "zun/rtl/trace.h"

namespace zun::services {

class Tracer final : public ServiceObject<Tracer, ITracer, ITracerSettings> {
 public:
  static constexpr clsid_t kClassId = 0x16fafd30;

  // A tracer holds the locator and its allocator, never a tracer of its own.
  explicit Tracer(IServiceLocator* locator) : ServiceObject(locator, WithoutTracer{}) {}
  ~Tracer();

  // Second construction step: the lock's semaphores.
  result_t Construct();

  // ITracer
  result_t BeginRecord(std::uint32_t level, char** buffer, std::uint32_t size) noexcept override;
  result_t CommitRecord(char* buffer, std::uint32_t length) noexcept override;

  // ITracerSettings
  result_t SetChannel(ITraceChannel* channel) noexcept override;
  result_t GetChannel(ITraceChannel** out) noexcept override;
  result_t SetMaxLevel(std::uint32_t level) noexcept override;
  result_t GetMaxLevel(std::uint32_t* out) noexcept override;

 private:
  std::atomic<std::uint32_t> max_level_{trace_level::kMax};
  // Written under the write lock; read unlocked only by the level filter.
  std::atomic<ITraceChannel*> channel_{nullptr};
  ReadWriteLock lock_;
};

}  // namespace zun::services
