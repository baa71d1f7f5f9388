#include "platform/time_zone/local_time_offset.h"

#include <errno.h>
#include <time.h>

#include <limits>
#include <mutex>
#include <type_traits>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {

static_assert(std::numeric_limits<time_t>::digits >= 63, "64-bit time_t expected");

bool GetLocalTimeOffset(std::int64_t unix_seconds, LocalTimeOffset* out) noexcept {
  if (!out) return FailWith(kErrorInvalidParameter);
  const time_t when = static_cast<time_t>(unix_seconds);
  struct tm fields {};
  errno = 0;
  bool converted;
  {
    // The C library guards its zone state with a lock of its own that
    // thread checkers cannot see; one lock here makes the order visible.
    static std::mutex zone_lock;
    std::lock_guard guard(zone_lock);
    // localtime_r need not look at TZ again; tzset does, so a zone changed
    // since the previous call is the one used now.
    ::tzset();
    converted = ::localtime_r(&when, &fields) != nullptr;
  }
  if (!converted) {
    SetLastError(errno == 0 || errno == EOVERFLOW ? kErrorArithmeticOverflow
                                                  : Win32ErrorFromErrno(errno));
    return false;
  }
  out->seconds_east = static_cast<std::int32_t>(fields.tm_gmtoff);
  out->daylight = fields.tm_isdst > 0;
  return true;
}

}  // namespace zun::platform
