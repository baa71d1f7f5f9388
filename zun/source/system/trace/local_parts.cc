#include "zun/source/system/trace/local_parts.h"

#include <cstdint>
#include <mutex>

namespace zun::services::trace {

datetime::DateTimeParts LocalParts(datetime::DateTime time) {
  struct Cache {
    std::uint64_t second = ~std::uint64_t{0};
    datetime::DateTimeParts parts;
  };
  thread_local Cache cache;
  const std::uint64_t second = time.value() / datetime::DateTime::kTicksPerSecond;
  if (second != cache.second) {
    // The zone lookup re-reads TZ through the C library, whose internal lock
    // ThreadSanitizer cannot see; misses come once a second per thread, so
    // serialising them here costs nothing and keeps the race detector useful.
    static std::mutex lookup_lock;
    std::lock_guard guard(lookup_lock);
    cache.parts = datetime::ToLocalParts(time);
    cache.second = second;
  }
  datetime::DateTimeParts parts = cache.parts;
  parts.millisecond =
      static_cast<std::uint16_t>((time.value() / datetime::DateTime::kTicksPerMillisecond) % 1000);
  return parts;
}

}  // namespace zun::services::trace
