/*
 * Builds the machine's profile list inside a tree it is given, and makes a stamp that tells when
 * to build it again. RegistryStore::View calls GraftProfileList on a clone of the stored tree, so
 * the served keys do not enter the tree read from the file. The graft and the path test share one
 * list of names and so agree on the place.
 */
#include "platform/registry/registry_profiles.h"

#include <sys/stat.h>

#include "platform/accounts/local_accounts.h"
#include "platform/accounts/sid.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_narrow.h"
#include "platform/system_root/system_root.h"
#include "zun/rtl/utf8.h"

namespace zun::platform::detail {

const std::vector<std::u16string>& ProfileListPath() {
  static const std::vector<std::u16string> path = {u"SOFTWARE", u"Microsoft", u"Windows NT",
                                                   u"CurrentVersion", u"ProfileList"};
  return path;
}

bool IsInProfileList(const std::vector<std::u16string>& path) {
  const std::vector<std::u16string>& list = ProfileListPath();
  // A shorter path is an ancestor such as CurrentVersion, which is not part of the list; the list
  // key itself, with five names, is.
  if (path.size() < list.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!SameName(path[i], list[i])) return false;
  }
  return true;
}

void GraftProfileList(RegistryNode& root) {
  const std::vector<std::u16string>& path = ProfileListPath();
  RegistryNode* node = &root;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) node = &node->AddSubkey(path[i]);
  // Removed first, so that keys stored in the file under this name do not show among the accounts.
  node->RemoveSubkey(path.back());
  RegistryNode& list = node->AddSubkey(path.back());
  for (const LocalUser& user : ListLocalUsers()) {
    const Sid sid = UserSid(user.uid);
    std::string text;
    std::u16string name;
    std::u16string home;
    // Tested before the key is added, so a user whose identifier or home does not convert is left
    // out whole.
    if (!ConvertSidToStringSid(sid, text) || !Utf8ToUtf16(text, name) ||
        !Utf8ToUtf16(user.home, home))
      continue;
    RegistryNode& profile = list.AddSubkey(name);
    profile.SetValue(u"Sid", kRegBinary, sid);
    // The stored data include the terminating NUL: "/root" becomes 6 units, 12 bytes.
    home.push_back(u'\0');
    // A plain string: a home directory holds nothing to expand, and a typed
    // string read takes only this type as text.
    profile.SetValue(u"ProfileImagePath", kRegSz, Utf16LeBytes(home));
  }
}

std::string ProfileListStamp() {
  // Begins with the system root, so pointing that elsewhere changes the stamp even where the
  // files' numbers agree.
  std::string stamp = GetSystemRootDirectory();
  for (const char* file : {"/etc/passwd", "/etc/login.defs"}) {
    struct stat info {};
    if (::stat(SystemFilePath(file).c_str(), &info) != 0) {
      stamp += "|-";
      continue;
    }
    stamp += "|" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
             std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
  }
  return stamp;
}

}  // namespace zun::platform::detail
