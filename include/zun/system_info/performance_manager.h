// The performance manager (class 0xd8990a41): makes background work give way
// to other work.
//
// While at least one request for restrictions is outstanding, a thread that
// enters a performance scenario runs at idle CPU priority and very low IO
// priority until the scenario is rolled back; withdrawing the last request
// rolls back every scenario still registered. Separately, it reads and sets
// the IO priority of the whole process. One object controls either threads
// or the process, never both: the first use of either side fixes it, and the
// other side then answers 0x8000006a.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"

namespace zun {

namespace class_ids {
inline constexpr clsid_t kPerformanceManager = 0xd8990a41;
}

// IO priority hints of the process (SetProcessIoPriority).
namespace io_priority {
inline constexpr std::uint32_t kVeryLow = 0;
inline constexpr std::uint32_t kLow = 1;
inline constexpr std::uint32_t kNormal = 2;
inline constexpr std::uint32_t kHigh = 3;
inline constexpr std::uint32_t kCritical = 4;
}  // namespace io_priority

struct IPerformanceManager : IObject {
  static constexpr iid_t kIid = 0x6d6d3fd6;
  // One more (or one fewer) request for restrictions; both answer 0. The
  // withdrawal that leaves none rolls back every registered scenario; one
  // more withdrawal than requests is traced and ignored.
  virtual result_t EnableRestrictions() = 0;
  virtual result_t DisableRestrictions() = 0;

 protected:
  ~IPerformanceManager() = default;
};

struct IPerformanceScenario : IObject {
  static constexpr iid_t kIid = 0x92b7ec4f;
  // Restores the priorities of the scenario's thread; from any thread. 0, or
  // the failure of the last restore that failed (a later call tries again).
  virtual result_t Rollback() = 0;

 protected:
  ~IPerformanceScenario() = default;
};

struct IThreadPerformanceControl : IObject {
  static constexpr iid_t kIid = 0xa4543023;
  // Lowers the calling thread's priorities: 0 and the scenario; 1 and null
  // when no restrictions are requested; a failure otherwise. `reserved` is
  // not used.
  virtual result_t EnterThreadScenario(std::uint32_t reserved, IPerformanceScenario** scenario) = 0;

 protected:
  ~IThreadPerformanceControl() = default;
};

struct IProcessPerformanceControl : IObject {
  static constexpr iid_t kIid = 0x31d36727;
  virtual result_t GetProcessIoPriority(std::uint32_t* priority) = 0;
  // An io_priority hint; above kCritical answers 0x80000046 and changes
  // nothing. Nothing is restored later.
  virtual result_t SetProcessIoPriority(std::uint32_t priority) = 0;

 protected:
  ~IProcessPerformanceControl() = default;
};

}  // namespace zun
