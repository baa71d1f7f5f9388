// Replacing a file in one step (MoveFileEx with MOVEFILE_REPLACE_EXISTING
// and MOVEFILE_WRITE_THROUGH). Paths are UTF-8.
#pragma once

namespace zun::platform {

// Renames `from` to `to`, replacing a file that exists at `to` atomically:
// a reader opening `to` meets the old file or the new one, never a mixture
// or nothing. The file that takes a replaced file's place gets the replaced
// file's permission bits, so replacing a private file does not publish its
// content. The directory of `to` is flushed before the call answers, so
// the new name survives a crash.
//
// False with last error 2 (`from` is missing), 3 (a directory of either
// path is missing), 5 (access denied, or `to` is a directory), 17 (the two
// paths are on different file systems), 87 (a null path).
bool ReplaceFileByRename(const char* from, const char* to) noexcept;

}  // namespace zun::platform
