// The text of a UTCTime or GeneralizedTime as an instant.
//
// Read left to right: the year (two digits, below 50 meaning 20YY; or four),
// then month, day, hour and minute, two digits each. After the minutes 'Z'
// ends the text (UTC, no seconds), '+' or '-' starts a zone offset, anything
// else must be two digits of seconds. After the seconds the end of the text or
// any character other than 'Z', '+', '-' and '.' means local time (the rest is
// ignored); '.' starts a fraction whose first three digits are milliseconds and
// next three microseconds (further digits are skipped), after which the end
// means local time, 'Z' UTC and '+' or '-' an offset. An offset is a sign, two
// digits of hours and two of minutes; what follows it is ignored.
#pragma once

#include <cstdint>
#include <string_view>

#include "zun/rtl/result.h"

namespace zun::filesystem_services::asn1 {

// The instant as a file time (100 ns units since 1601-01-01 UTC). Answers
// 0x80000044 when the text ends too early, 0x80000046 for a non-digit where
// digits belong, a month of 0, a bad character after a fraction, or an offset
// that takes the instant outside the file-time range. Local times are
// converted with the machine's time zone at that time.
// Throws TimeSystemError "Cannot convert system time to file time" when the
// fields name no instant (a 13th month, a 30th of February, ...) and "Cannot
// get timezone information" when the zone cannot be read.
result_t ParseAsn1Time(std::string_view text, bool generalized, std::uint64_t& file_time);

}  // namespace zun::filesystem_services::asn1
