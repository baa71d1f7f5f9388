// Internal to platform/named_mutex: the shared-memory segments that hold
// named mutexes, one mapping per segment per process.
//
// Every process that has a segment open holds a shared flock on it; a
// process closing its last handle that can then take the lock exclusively is
// the last opener and removes the name. The kernel drops the locks of a
// process that dies, so a killed opener never keeps a segment alive.
#pragma once

#include <string_view>

#include "platform/named_mutex/mutex_core.h"

namespace zun::platform::detail {

struct MutexSegment;

// Opens the segment of mutex `name` (1 to kMaxMutexNameBytes bytes),
// creating and initialising it when there is none. `existed` tells which.
// Null on failure, with last error 111 (name too long), 5 (the segment
// belongs to another user), 6 (a segment of that name that is not this
// mutex), or the translated errno of the failing call.
MutexSegment* OpenMutexSegment(std::string_view name, bool& existed) noexcept;

MutexCore& SegmentCore(MutexSegment* segment) noexcept;

// Gives up one handle of the segment.
void CloseMutexSegment(MutexSegment* segment) noexcept;

}  // namespace zun::platform::detail
