// How late the timer thread's sleeps end on this machine, and from that how
// long before a due time it stops sleeping and spins instead.
//
// The spin covers a sleep's lateness twice over (once for the timer thread,
// once for the worker it warms up), at the mean plus three deviations, so
// that most wake-ups come in time however the machine wakes threads. It
// stays within bounds, so that a timer costs little processor time while
// its runs are far apart, and a sleep cut short by preemption moves it
// only so far.
#pragma once

#include <cstdint>

namespace zun::services {

class SleepLateness {
 public:
  static constexpr std::uint64_t kMinSpinNs = 50000;
  static constexpr std::uint64_t kMaxSpinNs = 250000;
  // A sleep that ended later than this was preempted: it counts as this
  // late.
  static constexpr std::uint64_t kSampleCapNs = 1000000;

  // A sleep ended `late_ns` after it was asked to.
  void Note(std::uint64_t late_ns) noexcept;
  // How long before a due time to stop sleeping.
  std::uint64_t SpinNs() const noexcept;

 private:
  // Smoothed as a network round trip is. Starts at what a quiet machine
  // shows.
  std::int64_t mean_ns_ = 20000;
  std::int64_t deviation_ns_ = 5000;
};

}  // namespace zun::services
