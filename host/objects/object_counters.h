// How many objects a host object system has made and closed: what tells a
// host (and its tests) that every object was closed, and closed once.
#pragma once

#include <atomic>
#include <cstdint>

namespace zun::host {

struct ObjectCounters {
  std::atomic<std::uint64_t> made{0};
  std::atomic<std::uint64_t> closed{0};
};

}  // namespace zun::host
