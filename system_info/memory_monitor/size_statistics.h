// A running statistic of one series of working-set sizes.
#pragma once

#include <cstdint>

namespace zun::system_info {

struct SizeStatistics {
  // Adding leaves `last` alone: the caller sets it.
  void Add(std::uint64_t value) noexcept {
    if (count == 0) {
      minimum = maximum = value;
    } else {
      if (value < minimum) minimum = value;
      if (value > maximum) maximum = value;
    }
    ++count;
    sum += static_cast<double>(value);
    average = static_cast<std::uint64_t>(sum / static_cast<double>(count));
  }

  std::uint64_t last = 0;
  std::uint64_t minimum = 0;
  std::uint64_t maximum = 0;
  std::uint64_t average = 0;
  double sum = 0;
  std::uint64_t count = 0;
};

}  // namespace zun::system_info
