// What the schedule set needs to know of a held schedule record: whether it
// may be set, whether a stored one may be loaded, and how to copy it into
// memory of a given allocator.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/serialization/any_object.h"
#include "zun/serialization/schedule_types.h"

namespace zun::scheduler {

// 0 for a record of one of the six kinds within its limits: a period, day
// mask or weekday mask of at least 1, a time of day below a day, and, with
// active conditions, a window start below a day. 0x80000046 for a null
// record, any other kind (a bare ScheduleBase too: it has no rule) or a
// value outside the limits.
result_t ValidateSchedule(const AnyObject& schedule) noexcept;

// The six kinds and a bare ScheduleBase.
bool IsLoadableKind(std::uint32_t serialization_id) noexcept;

// Whether the kind's rule counts the conditions' date bounds from 00:00 UTC
// of their days (the daily, weekly and monthly kinds).
bool CountsFromDayStarts(std::uint32_t serialization_id) noexcept;

// A deep copy of `source` made in memory of `allocator` (of the source's
// holder when null); `out` receives it only when the copy succeeded, and an
// empty source empties it. Throws BadAllocation when memory runs out.
void CopySchedule(const AnyObject& source, IAllocator* allocator, AnyObjectPtr* out);

}  // namespace zun::scheduler
