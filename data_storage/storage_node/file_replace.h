// Saving a whole document into a file so that a failure at any point, a
// crash included, leaves either the old file or the new one.
#pragma once

#include <cstdint>
#include <string_view>

#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun::data_storage {

// Writes `data` to a new temporary file beside `path`, flushes it to the
// device and renames it over `path` (the file then has the old file's
// permission bits). On failure the file at `path` is as it was, the
// temporary file is removed, and the answer is the failing step's code
// (0x80010103 when the directory is missing, 0x80000045 when access is
// denied, 0x80000041 for a short write, ...).
result_t ReplaceFileContent(std::u16string_view path, std::string_view data) noexcept;

// Reads the whole file `path` into `out`. A missing file answers 0x80010102
// (0x80010103 when its directory is missing).
result_t ReadFileContent(std::u16string_view path, string_t& out) noexcept;

namespace testing {

// The steps of ReplaceFileContent at which a test can make it fail.
enum class ReplaceStep : std::uint32_t { kCreate, kWrite, kFlush, kRename };

// Called before each step; a failure code it answers fails that step (after
// the step's own work for kWrite, which then leaves half the data in the
// temporary file). Null removes the hook. Process-wide, for tests only.
using ReplaceFault = result_t (*)(ReplaceStep step);
void SetReplaceFault(ReplaceFault fault) noexcept;

}  // namespace testing

}  // namespace zun::data_storage
