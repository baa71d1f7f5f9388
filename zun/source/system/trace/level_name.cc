/*
 * Maps a numeric trace level to a three-letter name through a table with one entry per hundred.
 */
#include "zun/source/system/trace/record_fields.h"

namespace zun::services::trace {

std::string_view LevelName(std::uint32_t level) noexcept {
  static constexpr std::string_view kNames[] = {"NON", "ALW", "CRT", "ERR", "DNG", "WRN",
                                                "IMP", "INF", "DBG", "PRN", "ANY"};
  // Level 250 gives index 2, "CRT"; 1100 gives 11, past the table, so "UNK".
  const std::uint32_t index = level / 100;
  return index < std::size(kNames) ? kNames[index] : std::string_view("UNK");
}

}  // namespace zun::services::trace
