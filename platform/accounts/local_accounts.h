// The computer's own accounts, as the local lists show them: the users of
// /etc/passwd with uid 0 or a uid from UID_MIN to UID_MAX of /etc/login.defs
// (1000 and 60000 when it says nothing), and the groups of /etc/group with
// gid 0 or from GID_MIN to GID_MAX, in file order. The id 65534 (nobody) is
// never listed, nor a group named as a listed user: a user's private group
// would make its name stand for two accounts. The files are read below the
// system root (system_root.h) at each call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zun::platform {

struct LocalUser {
  std::string name;  // UTF-8
  std::uint32_t uid = 0;
  std::string home;
};

struct LocalGroup {
  std::string name;
  std::uint32_t gid = 0;
};

// Empty when the file cannot be read.
std::vector<LocalUser> ListLocalUsers();
std::vector<LocalGroup> ListLocalGroups();

}  // namespace zun::platform
