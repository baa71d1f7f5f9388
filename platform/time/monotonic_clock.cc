#include "platform/time/monotonic_clock.h"

#include <limits>

#include "platform/time/tick_count.h"

namespace zun::platform {
namespace {

constexpr std::int64_t kTicksPerMillisecond = 10000;
constexpr std::uint64_t kBit31 = 0x80000000u;

class SystemTicks final : public TickSource {
 public:
  std::int64_t Ticks() noexcept override { return Nanoseconds() / kNanosecondsPerTick; }
  std::int64_t Nanoseconds() noexcept override {
    return static_cast<std::int64_t>(platform::MonotonicNanoseconds());
  }
  std::int64_t Maximum() const noexcept override {
    return std::numeric_limits<std::int64_t>::max();
  }
};

constinit SystemTicks g_system_ticks;
constinit MonotonicClock g_process_clock{g_system_ticks};

}  // namespace

TickSource& SystemTickSource() noexcept { return g_system_ticks; }

MonotonicClock& MonotonicClock::Process() noexcept { return g_process_clock; }

std::uint64_t MonotonicClock::Now() noexcept { return NowNanoseconds() / kNanosecondsPerUnit; }

std::uint64_t MonotonicClock::NowNanoseconds() noexcept {
  platform::CriticalSectionLock lock(lock_);
  const auto ns = static_cast<std::uint64_t>(source_->Nanoseconds());
  // The wrap is judged on milliseconds, as a 32-bit millisecond count wraps.
  const std::uint64_t ms = ns / kNanosecondsPerUnit;
  if (ms < last_ && (ms & kBit31) == 0 && (last_ & kBit31) != 0) {
    // The source wrapped: it starts over after Maximum.
    offset_ += static_cast<std::uint64_t>(source_->Maximum() / kTicksPerMillisecond) + 1;
  }
  // A backward step without the wrap pattern is taken as it is.
  last_ = ms;
  return offset_ * kNanosecondsPerUnit + ns;
}

}  // namespace zun::platform
