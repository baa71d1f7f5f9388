// Waiting on one platform object, answered as a result code.
#pragma once

#include <cstdint>

#include "platform/sync/waitable.h"
#include "zun/rtl/result.h"

namespace zun {

// Waits (not alertable) on `handle` for up to `timeout_ms` milliseconds
// (0xFFFFFFFF: no limit). Answers 0 when it was signalled, 0x80010106 when
// the wait was abandoned, 1 ("False") when the time ran out, and otherwise
// the translation of the thread's last error (a null handle: 0x80010101). A
// failed wait never answers success: with no error recorded it answers
// 0x80010100.
result_t ResultFromWait(platform::WaitableObject* handle, std::uint32_t timeout_ms) noexcept;

}  // namespace zun
