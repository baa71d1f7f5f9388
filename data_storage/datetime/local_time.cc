#include "zun/data_storage/local_time.h"

#include "data_storage/datetime/time_errors.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/time_zone/local_time_offset.h"
#include "zun/rtl/exception.h"

namespace zun::datetime {
namespace {

// The Unix second that contains `time` (rounded down, also before 1970).
std::int64_t UnixSecondOf(DateTime time) noexcept {
  constexpr std::uint64_t kEpoch = DateTime::kUnixEpoch, kSecond = DateTime::kTicksPerSecond;
  const std::uint64_t v = time.value();
  if (v >= kEpoch) return static_cast<std::int64_t>((v - kEpoch) / kSecond);
  return -static_cast<std::int64_t>((kEpoch - v + kSecond - 1) / kSecond);
}

platform::LocalTimeOffset OffsetAt(std::int64_t unix_second) {
  platform::LocalTimeOffset offset;
  if (!platform::GetLocalTimeOffset(unix_second, &offset))
    ZUN_THROW_TIME_SYSTEM_ERROR(detail::kTimeZoneFailed, platform::GetLastError());
  return offset;
}

// The standard-time offset of the zone around an instant in daylight-saving
// time: that of the nearest instant outside it, looked for a month at a time
// up to a year away on either side. A zone that keeps daylight-saving time
// all year is taken to save the usual hour.
std::int32_t StandardOffsetAround(std::int64_t unix_second, platform::LocalTimeOffset at) {
  if (!at.daylight) return at.seconds_east;
  constexpr std::int64_t kStep = 30 * 86400;
  for (std::int64_t k = 1; k <= 13; ++k) {
    for (const std::int64_t probe : {unix_second - k * kStep, unix_second + k * kStep}) {
      platform::LocalTimeOffset other;
      if (platform::GetLocalTimeOffset(probe, &other) && !other.daylight) return other.seconds_east;
    }
  }
  return at.seconds_east - 3600;
}

}  // namespace

std::int64_t LocalBias(DateTime time, bool& daylight) {
  const bool with_daylight = daylight;
  daylight = false;
  const std::int64_t second = UnixSecondOf(time);
  const platform::LocalTimeOffset offset = OffsetAt(second);
  if (!with_daylight) return -(StandardOffsetAround(second, offset) / 60);
  daylight = offset.daylight;
  return -(offset.seconds_east / 60);
}

DateTimeParts ToLocalParts(DateTime time) {
  const std::uint64_t v = time.value();
  if (v > DateTime::kMaxConvertible) {
    ZUN_THROW_TIME_SYSTEM_ERROR(detail::kFileTimeToSystemTimeFailed,
                                platform::kErrorInvalidParameter);
  }
  const platform::LocalTimeOffset offset = OffsetAt(UnixSecondOf(time));
  // Shifted by the exact offset (not whole minutes), so the fields are those
  // the time-zone database gives for the instant.
  const std::int64_t shift = std::int64_t{offset.seconds_east} * 10'000'000;
  const bool fits = shift >= 0 ? v <= DateTime::kMaxConvertible - static_cast<std::uint64_t>(shift)
                               : v >= static_cast<std::uint64_t>(-shift);
  if (!fits) {
    ZUN_THROW_TIME_SYSTEM_ERROR(detail::kFileTimeToSystemTimeFailed,
                                platform::kErrorInvalidParameter);
  }
  const SystemTime local = DateTime(v + static_cast<std::uint64_t>(shift)).ToSystemTime();
  DateTimeParts parts;
  parts.year = local.year;
  parts.month = static_cast<std::uint16_t>(local.month - 1);
  parts.day = local.day;
  parts.hour = local.hour;
  parts.minute = local.minute;
  parts.second = local.second;
  parts.millisecond = static_cast<std::uint16_t>(v / DateTime::kTicksPerMillisecond % 1000);
  parts.day_of_year =
      static_cast<std::uint16_t>(DaysBeforeMonth(parts.month, local.year) + local.day - 1);
  parts.day_of_week = local.day_of_week;
  parts.daylight = offset.daylight;
  return parts;
}

}  // namespace zun::datetime
