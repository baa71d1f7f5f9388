// Where the registry keeps its files: one directory per root, holding the
// files of both views of that root.
//
// The default directory of every root is "$XDG_CONFIG_HOME/zun/registry"
// when XDG_CONFIG_HOME is an absolute path, otherwise "~/.config/zun/registry"
// (the home directory from HOME, else from the user database). It is looked
// up when a root is first used and when it is pointed back at the default.
// Directories are created, private to the user (0700), by the first change.
//
// Files in a directory, for the root HKEY_CURRENT_USER:
//   HKEY_CURRENT_USER.reg      the default (and 32-bit) tree
//   HKEY_CURRENT_USER.64.reg   the 64-bit tree
//   *.lock, *.tmp              the lock and the file being written
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry/registry.h"

namespace zun::platform {

// Where the default tree of HKEY_CURRENT_USER of an account lies below its
// home directory when the account keeps the default place: the hive of its
// profile.
inline constexpr char16_t kUserHiveInHome[] = u".config/zun/registry/HKEY_CURRENT_USER.reg";

// Points the files of `root` (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS or HKEY_CURRENT_CONFIG) at `directory`, a
// path in UTF-8 (relative paths are taken from the working directory of
// each call); null points it back at the default. What the layer had read
// is forgotten: handles opened below that root before answer 1018, and the
// next call reads the files of the new directory. 87 for another `root`.
std::uint32_t SetRegistryRootDirectory(RegistryKey root, const char* directory) noexcept;

// As SetRegistryRootDirectory for every root at once (what tests and hosts
// that keep their own registry use).
std::uint32_t SetRegistryDirectory(const char* directory) noexcept;

// The directory of `root`'s files, empty for a key that is not one of the
// roots above or when no default can be found (the calls then answer 3).
std::string GetRegistryDirectory(RegistryKey root);

// The path of the file of `root` and view (`wow64_64` for the 64-bit tree),
// empty as above. For diagnostics and tests.
std::string GetRegistryFilePath(RegistryKey root, bool wow64_64);

}  // namespace zun::platform
