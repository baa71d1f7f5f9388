// Streams over memory, and one stream copied into another: how the package
// processor keeps its own copy of a caller's block map.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iio.h"
#include "zun/rtl/result.h"

namespace zun {

// A new stream (operator new, counted among the module's live objects) over a
// copy of `content`, at position 0, with its one reference in `*out`. The
// position may be moved past the end: a read there gives 0 bytes, a write
// there fills the gap with zeros. SetSize keeps a position inside the new
// content and moves one past it to the new end. 0x80000046 for a null `out`;
// Read and Write answer 0x80000046 for a null buffer (a count of 0 aside).
result_t CreateIOFromBuffer(const std::vector<std::uint8_t>& content, IIO** out) noexcept;

// Copies `source` from its position to its end into `destination` at its
// position, in 32 KiB pieces. A failing read or write answers its code, a
// short write 0x8000004b; a null or the same stream on both sides 0x80000046.
result_t CopyIoToIo(IIO* source, IIO* destination) noexcept;

}  // namespace zun
