// Internal to platform/fs: one stat of a path, and the error numbers of
// failed path calls.
#pragma once

#include <cstdint>

#include "platform/fs/file_attributes.h"

namespace zun::platform::detail {

// Stats `path` (relative to the directory `dir_fd`; AT_FDCWD for the current
// one), following a final symbolic link when `follow`. Answers 0 or errno.
int QueryPathInfo(int dir_fd, const char* path, bool follow, FileAttributeData* info) noexcept;

// Records the failure `errno_value` of a call on `path` as the last error and
// answers it. ENOENT becomes 2 when the parent directory of `path` exists and
// 3 when it does not, as the original platform tells them apart.
std::uint32_t RecordPathError(int errno_value, const char* path) noexcept;

}  // namespace zun::platform::detail
