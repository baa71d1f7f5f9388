// The number texts of the storages' text forms.
#pragma once

#include <cstdint>

#include "zun/rtl/string.h"

namespace zun::serialization {

// Decimal; the smallest value gives -2147483648.
void AppendInt32(std::int32_t value, string_t& out);

// Digits from "0123456789abcdefghijklmnopqrstuvwxyz" in `base` (2 to 36);
// with `show_base` and no prefix of its own, "0x" for 16 and "0" for 8.
void AppendUInt64(std::uint64_t value, unsigned base, bool show_base, string_t& out);

// An optional "-" and decimal digits from *begin, up to the first other
// character, where *begin is left. No digits give 0. An empty range answers
// 0x80000040, a value beyond the signed 64-bit range 0x8000004b (with *begin
// not moved and *value 0).
result_t ParseInt64(const char** begin, const char* end, std::int64_t* value) noexcept;

}  // namespace zun::serialization
