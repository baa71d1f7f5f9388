// Local time: UTC instants broken into the calendar fields of the local time
// zone, with offsets and daylight-saving time taken from the system's
// time-zone database at each instant (so zones of either hemisphere, zones
// whose rules changed over the years and the hours around a transition all
// come out as the database says).
#pragma once

#include <cstdint>

#include "zun/data_storage/date_time.h"

namespace zun::datetime {

// A broken-down local time.
struct DateTimeParts {
  std::uint16_t year = 0;
  std::uint16_t month = 0;  // 0..11, January = 0
  std::uint16_t day = 0;    // 1..31
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t millisecond = 0;
  std::uint16_t day_of_year = 0;  // 0..365, January 1 = 0
  std::uint16_t day_of_week = 0;  // 0 = Sunday
  bool daylight = false;          // daylight-saving time applied

  friend bool operator==(const DateTimeParts&, const DateTimeParts&) = default;
};

// The bias of the local zone at `time` in minutes, with the Windows sign:
// local = UTC - bias (so zones east of Greenwich have negative biases).
//
// With `daylight` true on entry the bias is the one in effect, daylight-saving
// time included, and `daylight` tells whether daylight-saving time applies.
// With `daylight` false on entry it is the zone's standard-time bias around
// that instant, and `daylight` stays false.
//
// The zone is looked up anew on every call. Failure: TimeSystemError "Cannot
// get timezone information" (the flag is cleared).
std::int64_t LocalBias(DateTime time, bool& daylight);

// `time` in local calendar fields; the millisecond is that of the UTC value.
// Throws TimeSystemError: "Cannot convert a file time to system time format"
// when `time`, or its local counterpart, has no calendar fields, "Cannot get
// timezone information" when the zone cannot be read.
DateTimeParts ToLocalParts(DateTime time);

}  // namespace zun::datetime
