// The native calls of IO priorities, found by name once per module, and the
// one pattern by which the performance manager and its scenarios call them.
#pragma once

#include <cstdint>

#include "platform/native_api/native_api.h"
#include "zun/rtl/result.h"
#include "zun/rtl/trace.h"

namespace zun::system_info {

// True when the five calls are at hand. The first lookup that finds them all
// sets the table's loaded flag; a failed one (traced at level 300) leaves it
// clear, so the next use looks again. Any thread may call it: threads that
// look at once store the same addresses, and the flag is written last.
bool LoadNativeApi(ITracer* tracer) noexcept;

// Clears the table, so the next use looks the calls up again (for tests of a
// library that lacks one).
void ForgetNativeApi() noexcept;

// The IO priority hint of a thread or of the process through the loaded
// calls. 0; 0x80010100 when the calls cannot be had; 0x80000042 for the
// status "invalid information class"; otherwise the mapped Win32 number of
// the status, traced with the operation's text and the status in hex.
result_t GetThreadIoPriority(ITracer* tracer, platform::ThreadHandle thread,
                             std::uint32_t* priority) noexcept;
result_t SetThreadIoPriority(ITracer* tracer, platform::ThreadHandle thread,
                             std::uint32_t priority) noexcept;
result_t QueryProcessIoPriority(ITracer* tracer, std::uint32_t* priority) noexcept;
result_t ChangeProcessIoPriority(ITracer* tracer, std::uint32_t priority) noexcept;

}  // namespace zun::system_info
