// Trace channels that write outside the trace files.
//
// The console channel (class 0x45d26b24) is shared: every CreateInstance
// while one is alive answers that same channel, so lines of different users
// never interleave within a line; after its last release the next request
// makes a new one. The debug-output channel (class 0x9e242d65) is made afresh
// for each request and writes to the system log.
#pragma once

#include <mutex>

#include "zun/rtl/object.h"
#include "zun/rtl/trace.h"

namespace zun::services {

class ConsoleChannel final : public HeapObject<ConsoleChannel, ITraceChannel> {
 public:
  static constexpr clsid_t kClassId = 0x45d26b24;

  // The singleton road of its static factory.
  static result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) noexcept;
  static void FactoryTearDown() noexcept;

  result_t Write(const TraceRecord& record) noexcept override;

 private:
  friend class Object<ConsoleChannel, ITraceChannel>;
  static void DestroySelf(ConsoleChannel* self) noexcept;

  std::mutex write_lock_;
};

class DebugOutputChannel final : public HeapObject<DebugOutputChannel, ITraceChannel> {
 public:
  static constexpr clsid_t kClassId = 0x9e242d65;

  result_t Write(const TraceRecord& record) noexcept override;

 private:
  std::mutex write_lock_;
};

}  // namespace zun::services
