// Thread-local slots: process-wide indices, each holding one pointer per
// thread (TlsAlloc, TlsSetValue, TlsGetValue, TlsFree).
//
// Only slots allocated here are accepted; an index never allocated, or
// already freed, answers error 87 instead of touching another slot.
#pragma once

#include <cstdint>

namespace zun::platform {

// TlsAlloc's answer on failure.
inline constexpr std::uint32_t kTlsOutOfIndexes = 0xFFFFFFFFu;

// A new slot, null on every thread; kTlsOutOfIndexes with last error 1450
// (no system resources) when no slot is left.
std::uint32_t TlsAlloc() noexcept;

// Frees the slot (the values stored in it are not freed). False with last
// error 87 for an index that is not allocated.
bool TlsFree(std::uint32_t index) noexcept;

// Stores `value` in the slot for the calling thread. False with last error 87
// for an index that is not allocated, 8 when no memory is left.
bool TlsSetValue(std::uint32_t index, void* value) noexcept;

// The calling thread's value of the slot (null when never set). Sets the last
// error to 0 on success, so that a stored null can be told from a failure;
// an index that is not allocated answers null with last error 87.
void* TlsGetValue(std::uint32_t index) noexcept;

}  // namespace zun::platform
