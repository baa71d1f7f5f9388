// Whole documents read from and written to framework streams.
#pragma once

#include <cstdint>
#include <string_view>

#include "zun/rtl/iio.h"
#include "zun/rtl/string.h"

namespace zun::data_storage {

// Appends what `io` holds from its position to its end to `out`, reading
// until a read gives 0 bytes. Answers 0, the stream's failure code, or
// 0x80000041 when `out` cannot grow.
result_t ReadStreamToEnd(IIO* io, string_t& out) noexcept;

// Writes all of `data` at the stream position in pieces of at most `piece`
// bytes, each following the previous one. A piece written short answers
// 0x80000041; a failing write its code.
result_t WriteStreamFully(IIO* io, std::string_view data,
                          std::uint32_t piece = 0x10000000u) noexcept;

}  // namespace zun::data_storage
