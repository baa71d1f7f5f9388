// Disk files as framework streams.
#pragma once

#include <cstdint>
#include <string_view>

#include "zun/rtl/file_flags.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/result.h"

namespace zun {

// Opens `name` as FileHandle::Create does (the three words of file_flags.h)
// and stores a stream over it in `*out` with one reference for the caller.
// On failure `*out` is null and the answer is the open's result (0x80010102
// for a missing file opened with OpenExisting). 0x80000046 for a null `out`.
//
// The stream has one file position and takes no lock: calls that move it
// are ordered by the caller. Its QueryInterface answers ids 0 and 10.
result_t CreateIOFromFile(std::u16string_view name, std::uint32_t access_share,
                          std::uint32_t creation, std::uint32_t attributes, IIO** out) noexcept;

}  // namespace zun
