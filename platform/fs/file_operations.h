// Creating directories and deleting files. Paths are UTF-8.
#pragma once

#include <cstdint>

namespace zun::platform {

// Creates the one directory `path` with the permission bits `mode` less the
// umask (0700 gives a directory nobody else may enter); its parent must
// exist. False with last error 183 (already exists) when anything exists at
// `path`, 3 when the parent is missing or not a directory, 5 when access is
// denied, 87 for a null path.
bool CreateDirectory(const char* path, std::uint32_t mode = 0777) noexcept;

// Deletes the file `path` (a symbolic link itself, never its target). False
// with last error 2 or 3 when it does not exist, 5 when it is a directory or
// access is denied, 87 for a null path.
bool DeleteFile(const char* path) noexcept;

}  // namespace zun::platform
