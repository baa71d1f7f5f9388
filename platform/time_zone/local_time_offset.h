// The local time zone, as the system's time-zone database describes it: the
// zone named by TZ, else the system's zone (/etc/localtime), read through the
// C library.
#pragma once

#include <cstdint>

namespace zun::platform {

struct LocalTimeOffset {
  // Local time minus UTC, in seconds (east of Greenwich is positive). Not
  // always whole minutes: zones kept local mean time before standard time.
  std::int32_t seconds_east = 0;
  // Daylight-saving time is in effect at that instant.
  bool daylight = false;
};

// The local zone's offset from UTC and its daylight flag at the instant
// `unix_seconds` (seconds since 1970-01-01 00:00 UTC). The zone is looked up
// anew on every call, so a changed TZ takes effect at the next call.
// Thread-safe, as long as nobody changes the environment at the same time.
//
// Success: true with `*out` filled. Failure: false, `*out` unchanged, and the
// last error is kErrorArithmeticOverflow (534) for an instant whose calendar
// year the C library cannot hold, or kErrorInvalidParameter (87) for a null
// `out`.
bool GetLocalTimeOffset(std::int64_t unix_seconds, LocalTimeOffset* out) noexcept;

}  // namespace zun::platform
