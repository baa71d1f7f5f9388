// Names of a rotating series: prefix, the local start time as
// "YYYY-MM-DDThhmmss", "_NNNN" when the index is not 0, ".log", and ".enc1"
// when the channel holds a key. Names of one series sort by their text in
// the order of their start times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zun/data_storage/local_time.h"

namespace zun::services::trace {

// `directory`, a "/" unless it is empty or already ends in "/" or "\".
std::u16string JoinPath(std::u16string_view directory, std::u16string_view name);

std::u16string SeriesFileName(std::u16string_view prefix, const datetime::DateTimeParts& local,
                              std::uint32_t index, bool keyed);

// True for a name this series could have written: the prefix, then exactly
// the date and time, optional index and endings above. Files that merely
// begin with the prefix are not the series' and are never deleted by it.
bool IsSeriesFileName(std::u16string_view prefix, std::u16string_view name) noexcept;

}  // namespace zun::services::trace
