#include "platform/accounts/nss_accounts.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>

namespace zun::platform::detail {
namespace {

// Calls a reentrant NSS lookup with a buffer that grows while it is too
// small; the entry, or none when there is no such account.
template <class Entry, class Lookup>
bool LookUp(Lookup lookup, Entry& entry, std::vector<char>& buffer) {
  buffer.resize(1024);
  for (;;) {
    Entry* found = nullptr;
    const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return error == 0 && found != nullptr;
  }
}

std::optional<UserEntry> FromPasswd(const passwd& pw) {
  return UserEntry{pw.pw_name, pw.pw_uid, pw.pw_gid, pw.pw_gecos ? pw.pw_gecos : "",
                   pw.pw_dir ? pw.pw_dir : ""};
}

}  // namespace

std::optional<UserEntry> FindUser(const std::string& name) {
  passwd pw{};
  std::vector<char> buffer;
  if (!LookUp([&](passwd* e, char* b, std::size_t n,
                  passwd** r) { return ::getpwnam_r(name.c_str(), e, b, n, r); },
              pw, buffer))
    return std::nullopt;
  return FromPasswd(pw);
}

std::optional<UserEntry> FindUser(std::uint32_t uid) {
  passwd pw{};
  std::vector<char> buffer;
  if (!LookUp([&](passwd* e, char* b, std::size_t n,
                  passwd** r) { return ::getpwuid_r(uid, e, b, n, r); },
              pw, buffer))
    return std::nullopt;
  return FromPasswd(pw);
}

std::optional<GroupEntry> FindGroup(const std::string& name) {
  group gr{};
  std::vector<char> buffer;
  if (!LookUp([&](group* e, char* b, std::size_t n,
                  group** r) { return ::getgrnam_r(name.c_str(), e, b, n, r); },
              gr, buffer))
    return std::nullopt;
  return GroupEntry{gr.gr_name, gr.gr_gid};
}

std::optional<GroupEntry> FindGroup(std::uint32_t gid) {
  group gr{};
  std::vector<char> buffer;
  if (!LookUp([&](group* e, char* b, std::size_t n,
                  group** r) { return ::getgrgid_r(gid, e, b, n, r); },
              gr, buffer))
    return std::nullopt;
  return GroupEntry{gr.gr_name, gr.gr_gid};
}

std::vector<std::uint32_t> GroupsOf(const UserEntry& user) {
  std::vector<gid_t> groups(32);
  for (int attempt = 0; attempt < 8; ++attempt) {
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<std::size_t>(count));
      return std::vector<std::uint32_t>(groups.begin(), groups.end());
    }
    groups.resize(static_cast<std::size_t>(count) > groups.size() ? count : groups.size() * 2);
  }
  return {user.gid};
}

}  // namespace zun::platform::detail
