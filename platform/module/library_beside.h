// Libraries the module prefers from its own directory, and the rule that
// keeps anybody else from planting one there.
//
// A library beside the module is loaded only when the file and the
// directory it lies in (and, through a symbolic link, the file it names and
// that file's directory) belong to root or to the process's effective user
// and none of them is writable by group or others. Otherwise the library is
// loaded by its soname from the system's search path.
#pragma once

#include <string_view>

#include "platform/module/module_holder.h"

namespace zun::platform {

// Whether the file at `path` may be loaded under the rule above: it exists,
// is a regular file, and it and its directories pass. No last error.
bool IsTrustedLibraryFile(const char* path) noexcept;

// Loads `soname` into `holder`: from `directory` when a file of that name
// lies there and is trusted (an empty directory skips this), otherwise, or
// when that file fails to load, by the soname itself, with `residence` as
// ModuleHolder::Load takes it. As ModuleHolder::Load on failure (126 when
// neither loads).
bool LoadLibraryBeside(ModuleHolder& holder, std::string_view directory, const char* soname,
                       Residence residence = Residence::kReleasable) noexcept;

}  // namespace zun::platform
