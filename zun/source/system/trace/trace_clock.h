// Where the file channels take the time from: the system clock, or a test's.
#pragma once

#include "zun/data_storage/date_time.h"

namespace zun::services::trace {

using TraceClock = datetime::DateTime (*)() noexcept;

inline constexpr TraceClock kSystemClock = &datetime::DateTime::Current;

}  // namespace zun::services::trace
