// Internal to platform/registry: the profile list the layer serves below
// HKEY_LOCAL_MACHINE, read-only, from the local accounts
// (platform/accounts/local_accounts.h): under
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList" one key per
// local user, named by the text of its identifier, with "Sid" (REG_BINARY)
// and "ProfileImagePath" (REG_SZ, the home directory). It replaces
// whatever the file holds there.
#pragma once

#include <string>
#include <vector>

#include "platform/registry/registry_tree.h"

namespace zun::platform::detail {

// The path of the profile list key, its names.
const std::vector<std::u16string>& ProfileListPath();

// A key path at or below the profile list, where nothing may be written.
bool IsInProfileList(const std::vector<std::u16string>& path);

void GraftProfileList(RegistryNode& root);
// Changes whenever the accounts' files may have changed.
std::string ProfileListStamp();

}  // namespace zun::platform::detail
