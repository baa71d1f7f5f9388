#include "platform/accounts/local_accounts.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/system_root/system_root.h"

namespace zun::platform {
namespace {

constexpr std::uint32_t kNobody = 65534;
// Room for one line of the account files (the reentrant readers' buffer).
constexpr std::size_t kLineBuffer = 64 * 1024;

struct IdRange {
  std::uint32_t minimum;
  std::uint32_t maximum;
  bool Holds(std::uint32_t id) const {
    return id != kNobody && (id == 0 || (id >= minimum && id <= maximum));
  }
};

// The `prefix`_MIN and `prefix`_MAX lines of login.defs.
IdRange RangeOf(const char* prefix) {
  IdRange range{1000, 60000};
  std::ifstream defs(SystemFilePath("/etc/login.defs"));
  const std::string min_key = std::string(prefix) + "_MIN";
  const std::string max_key = std::string(prefix) + "_MAX";
  std::string line;
  while (std::getline(defs, line)) {
    std::istringstream words(line);
    std::string key;
    unsigned long value = 0;
    if (!(words >> key >> value) || key.empty() || key[0] == '#') continue;
    if (key == min_key) range.minimum = static_cast<std::uint32_t>(value);
    if (key == max_key) range.maximum = static_cast<std::uint32_t>(value);
  }
  return range;
}

std::FILE* OpenSystemFile(const char* path) {
  return std::fopen(SystemFilePath(path).c_str(), "re");
}

}  // namespace

std::vector<LocalUser> ListLocalUsers() {
  std::vector<LocalUser> users;
  const IdRange range = RangeOf("UID");
  std::FILE* file = OpenSystemFile("/etc/passwd");
  if (!file) return users;
  passwd pw{};
  passwd* entry = nullptr;
  std::vector<char> buffer(kLineBuffer);
  while (::fgetpwent_r(file, &pw, buffer.data(), buffer.size(), &entry) == 0) {
    if (range.Holds(entry->pw_uid))
      users.push_back({entry->pw_name, entry->pw_uid, entry->pw_dir ? entry->pw_dir : ""});
  }
  std::fclose(file);
  return users;
}

std::vector<LocalGroup> ListLocalGroups() {
  std::vector<LocalGroup> groups;
  const IdRange range = RangeOf("GID");
  const std::vector<LocalUser> users = ListLocalUsers();
  std::FILE* file = OpenSystemFile("/etc/group");
  if (!file) return groups;
  group gr{};
  group* entry = nullptr;
  std::vector<char> buffer(kLineBuffer);
  while (::fgetgrent_r(file, &gr, buffer.data(), buffer.size(), &entry) == 0) {
    const bool private_group = std::any_of(users.begin(), users.end(), [&](const LocalUser& u) {
      return u.name == entry->gr_name;
    });
    if (range.Holds(entry->gr_gid) && !private_group)
      groups.push_back({entry->gr_name, entry->gr_gid});
  }
  std::fclose(file);
  return groups;
}

}  // namespace zun::platform
