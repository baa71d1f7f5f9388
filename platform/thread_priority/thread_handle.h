// Handles of threads of this process (OpenThread, CloseHandle), through which
// their priorities are read and changed from any thread.
//
// Linux gives a thread id to a new thread once the old one has ended. A
// handle therefore remembers the start time of the thread it was opened on,
// and every call through it checks that the thread of that id still has that
// start time: a thread that ended, or whose id now belongs to another thread,
// is gone (87), and nothing is read or changed.
#pragma once

#include <cstdint>

namespace zun::platform {

struct ThreadRecord;
using ThreadHandle = ThreadRecord*;

// Access rights of a thread handle.
inline constexpr std::uint32_t kThreadSetInformation = 0x20;
inline constexpr std::uint32_t kThreadQueryInformation = 0x40;

// A handle of the thread `thread_id` of this process with the rights
// `access`, or null with the last error 87 (no such thread here) or 8.
// `inherit` is accepted; handles are never inherited by other programs.
ThreadHandle OpenThread(std::uint32_t access, bool inherit, std::uint32_t thread_id) noexcept;

// As OpenThread, but as if the thread had started at `start_time` (in clock
// ticks since boot, as /proc shows it): for tests of a reused thread id.
ThreadHandle OpenThreadAsOf(std::uint32_t access, std::uint32_t thread_id,
                            std::uint64_t start_time) noexcept;

// Closes the handle: false with the last error 6 for a null one.
bool CloseThreadHandle(ThreadHandle handle) noexcept;

// The thread of `handle` for a call that needs `access`: true and its id
// while it is the thread the handle was opened on, else false with the last
// error 6 (null handle), 5 (a right missing) or 87 (the thread is gone).
bool ResolveThread(ThreadHandle handle, std::uint32_t access, std::uint32_t* thread_id) noexcept;

}  // namespace zun::platform
