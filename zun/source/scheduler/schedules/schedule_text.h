// The one-line text forms the scheduler writes to the trace.
#pragma once

#include <string>

#include "zun/serialization/any_object.h"
#include "zun/serialization/schedule_types.h"
#include "zun/system/scheduler.h"

namespace zun::scheduler {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex in memory order.
std::string ReceiverIdText(const ReceiverId& id);
// "<not set>" for 0; else "5.01.2026 07:03:09.004 GMT" in UTC, or the same
// fields in local time with nothing after the milliseconds but a blank.
std::string DateTimeText(DateTime time, bool utc);
// As DateTimeText in UTC, "<not valid>" for the invalid value.
std::string FireTimeText(DateTime time);
// The record's kind and fields, "<unknown schedule type>" for other kinds.
std::string ScheduleText(const AnyObject& schedule);

}  // namespace zun::scheduler
