// Deleting one file by its wide framework path.
#pragma once

#include "zun/rtl/result.h"

namespace zun::system {

// Deletes the file `path` (zero-terminated UTF-16; a symbolic link itself,
// never its target). Answers 0 or the translated Win32 error: 0x80010102 when
// the file does not exist, 0x80010103 when its directory does not, 0x80000045
// when it is a directory or access is denied, 0x80000046 for a null path,
// 0x80010109 for a path with no UTF-8 form (an unpaired surrogate).
//
// The path goes to the file system as it is: there a backslash is part of a
// name, not a separator.
result_t DeleteFile(const char16_t* path) noexcept;

}  // namespace zun::system
