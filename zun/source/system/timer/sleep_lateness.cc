#include "zun/source/system/timer/sleep_lateness.h"

#include <algorithm>

namespace zun::services {

void SleepLateness::Note(std::uint64_t late_ns) noexcept {
  // An eighth of each sample goes into the mean, a quarter of its distance
  // from the mean into the deviation.
  const std::int64_t error = static_cast<std::int64_t>(std::min(late_ns, kSampleCapNs)) - mean_ns_;
  mean_ns_ += error / 8;
  deviation_ns_ += ((error < 0 ? -error : error) - deviation_ns_) / 4;
}

std::uint64_t SleepLateness::SpinNs() const noexcept {
  const std::int64_t spin = 2 * (mean_ns_ + 3 * deviation_ns_);
  return std::clamp(static_cast<std::uint64_t>(std::max<std::int64_t>(spin, 0)), kMinSpinNs,
                    kMaxSpinNs);
}

}  // namespace zun::services
