// Giving a directory to the current user alone (the access token's user and
// primary group as owner, one access entry for that user), on the owner and
// permission bits of the directory itself.
#pragma once

namespace zun::platform {

// Makes the directory `path` belong to the effective user and group and
// sets its permission bits to 0700, so that nobody else may list, enter or
// create anything in it. The directory is opened once and changed through
// that descriptor: a symbolic link in its place is refused rather than
// followed, and nothing can swap the directory between the two changes.
// False with the last error set: 2 or 3 when it does not exist, 3 when it is
// not a directory, 1921 when it is a symbolic link, 5 when it belongs to
// another user or access is denied, 87 for a null path.
bool GiveDirectoryToCurrentUser(const char* path) noexcept;

}  // namespace zun::platform
