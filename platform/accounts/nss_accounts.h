// Internal to platform/accounts: the users and groups as NSS knows them
// (getpwnam_r, getpwuid_r, getgrnam_r, getgrgid_r, getgrouplist). Names are
// UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun::platform::detail {

struct UserEntry {
  std::string name;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;  // the primary group
  std::string gecos;
  std::string home;
};

struct GroupEntry {
  std::string name;
  std::uint32_t gid = 0;
};

std::optional<UserEntry> FindUser(const std::string& name);
std::optional<UserEntry> FindUser(std::uint32_t uid);
std::optional<GroupEntry> FindGroup(const std::string& name);
std::optional<GroupEntry> FindGroup(std::uint32_t gid);
// The groups of `user`, its primary group among them.
std::vector<std::uint32_t> GroupsOf(const UserEntry& user);

}  // namespace zun::platform::detail
