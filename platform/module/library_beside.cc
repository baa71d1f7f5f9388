#include "platform/module/library_beside.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/module/parent_path.h"

namespace zun::platform {
namespace {

// Owned by root or by us, and writable by nobody else.
bool TrustedOwnerAndMode(const struct stat& info) noexcept {
  const bool owner = info.st_uid == 0 || info.st_uid == geteuid();
  return owner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool TrustedDirectoryOf(std::string_view path) noexcept {
  std::string_view parent = ParentPathOf(path);
  try {
    const std::string directory(parent.empty() ? std::string_view(".") : parent);
    struct stat info{};
    return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           TrustedOwnerAndMode(info);
  } catch (...) {
    return false;
  }
}

bool TrustedFile(const char* path) noexcept {
  struct stat info{};
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) && TrustedOwnerAndMode(info);
}

// The name as found, and the file it resolves to, in their directories: a
// link in a trusted directory to a file others may replace is no better than
// that file. `resolved` receives the file's real path.
bool ResolveTrusted(const char* path, char (&resolved)[PATH_MAX]) noexcept {
  if (!path || !*path || !realpath(path, resolved)) return false;
  return TrustedDirectoryOf(path) && TrustedFile(resolved) && TrustedDirectoryOf(resolved);
}

}  // namespace

bool IsTrustedLibraryFile(const char* path) noexcept {
  char resolved[PATH_MAX];
  return ResolveTrusted(path, resolved);
}

bool LoadLibraryBeside(ModuleHolder& holder, std::string_view directory, const char* soname,
                       Residence residence) noexcept {
  if (!soname || !*soname) return FailWith(kErrorInvalidParameter);
  if (!directory.empty()) {
    try {
      std::string path(directory);
      if (path.back() != '/') path += '/';
      path += soname;
      // The checked file itself is loaded, not the name again.
      char resolved[PATH_MAX];
      if (ResolveTrusted(path.c_str(), resolved) && holder.Load(resolved, residence)) return true;
    } catch (...) {
      // No room for the path: the soname is still worth a try.
    }
  }
  return holder.Load(soname, residence);
}

}  // namespace zun::platform
