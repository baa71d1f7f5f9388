// The directory the stand-ins take for "/" when they read the system's own
// files: the account lists and the machine id under /etc, the devices under
// /sys and udev's records under /run/udev. Tests point it at a tree of their
// own; what the system answers through calls (NSS, stat, sysconf) is not
// affected.
#pragma once

#include <string>
#include <string_view>

namespace zun::platform {

// Null or empty points the root back at "/". The path is used as given (a
// relative one from the working directory of each read). Thread-safe.
void SetSystemRootDirectory(const char* directory);

// The root directory now, "/" by default.
std::string GetSystemRootDirectory();

// `absolute_path` (which begins with "/") below the root: "/etc/passwd"
// gives "/etc/passwd" by default and "<root>/etc/passwd" otherwise.
std::string SystemFilePath(std::string_view absolute_path);

}  // namespace zun::platform
