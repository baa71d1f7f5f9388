/*
 * Holds the process's single registry state: two stores per root, the directory each root was
 * pointed at, and the map from handle numbers to open keys. The methods take no lock themselves,
 * so the caller holds mutex() around them and while it uses a store or OpenKey they hand out.
 * Stores exist from construction on, but get a directory only at the first Store or SetDirectory
 * for their root.
 */
#include "platform/registry/registry_state.h"

#include "platform/registry/registry_profiles.h"

#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zun::platform::detail {
namespace {

constexpr const char* kRootNames[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                                "HKEY_CURRENT_CONFIG"};

// Handles count up from 1 and stay below the predefined roots.
constexpr std::uint32_t kLastHandle = 0x7FFFFFFFu;

// Taken before the fork, so that no other thread is halfway through a change when the memory is
// copied; parent and child then each unlock their own copy.
void LockForFork() { RegistryState::Get().mutex().lock(); }
void UnlockAfterFork() { RegistryState::Get().mutex().unlock(); }

}  // namespace

// The result indexes kRootNames and the arrays of RegistryState, so their order must match this
// switch. HKEY_PERFORMANCE_DATA falls to -1 like any ordinary handle.
int RootIndex(RegistryKey key) noexcept {
  switch (key) {
    case kHkeyClassesRoot:
      return 0;
    case kHkeyCurrentUser:
      return 1;
    case kHkeyLocalMachine:
      return 2;
    case kHkeyUsers:
      return 3;
    case kHkeyCurrentConfig:
      return 4;
    default:
      return -1;
  }
}

std::string DefaultRegistryDirectory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/zun/registry";
  std::string home;
  if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
    home = env;
  } else {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
      // pw_dir points into `buffer`, so the text is copied before the buffer goes out of scope.
      home = found->pw_dir;
    }
  }
  // Without this test the path below would start at the file system's root,
  // "/.config/zun/registry".
  if (home.empty()) return std::string();
  return home + "/.config/zun/registry";
}

RegistryState& RegistryState::Get() {
  // Destroyed when the module is unloaded, closing the files it holds (the
  // C library drops the fork handlers of an unloaded module itself).
  static RegistryState state;
  // A static, so the handlers are registered once; a second registration would make a fork lock
  // the mutex twice and hang.
  static const bool fork_handlers =
      ::pthread_atfork(&LockForFork, &UnlockAfterFork, &UnlockAfterFork) == 0;
  (void)fork_handlers;
  return state;
}

RegistryState::RegistryState() {
  for (std::size_t i = 0; i < kRootCount; ++i) {
    stores_[i][0] =
        std::make_unique<RegistryStore>(kRootNames[i], std::string(kRootNames[i]) + ".reg");
    stores_[i][1] =
        std::make_unique<RegistryStore>(kRootNames[i], std::string(kRootNames[i]) + ".64.reg");
  }
  // The machine's profile list comes from its accounts, in both views.
  for (auto& store : stores_[RootIndex(kHkeyLocalMachine)])
    store->Serve({&GraftProfileList, &ProfileListStamp});
}

RegistryStore& RegistryState::Store(int index, bool wow64_64) {
  // Done here and not in the constructor, so that the environment is read when the root is first
  // used.
  if (!directory_set_[index]) SetDirectory(index, explicit_directory_[index]);
  return *stores_[index][wow64_64 ? 1 : 0];
}

void RegistryState::SetDirectory(int index, const std::string& directory) {
  // Remembered first and flagged last: if a first call throws in between, the flag stays false and
  // Store tries again with this directory.
  explicit_directory_[index] = directory;
  const std::string used = directory.empty() ? DefaultRegistryDirectory() : directory;
  stores_[index][0]->SetDirectory(used);
  stores_[index][1]->SetDirectory(used);
  directory_set_[index] = true;
}

std::string RegistryState::Directory(int index) { return Store(index, false).directory(); }

bool RegistryState::AddHandle(OpenKey key, RegistryKey* handle) {
  // Handles run from 1 to kLastHandle; with all of them taken the loop below would never find a
  // free one.
  if (handles_.size() >= kLastHandle) return false;
  // Skip values still open after the counter wrapped.
  while (handles_.count(next_handle_) != 0) {
    next_handle_ = next_handle_ == kLastHandle ? 1 : next_handle_ + 1;
  }
  const std::uint32_t value = next_handle_;
  // Moves on even when handles are closed, so a closed number is not given out again until the
  // counter wraps. It wraps to 1, as 0 means no key.
  next_handle_ = next_handle_ == kLastHandle ? 1 : next_handle_ + 1;
  handles_.emplace(value, std::move(key));
  *handle = RegistryKey{value};
  return true;
}

OpenKey* RegistryState::FindHandle(RegistryKey handle) {
  // The map does not move its elements when it grows, so the pointer stays good until this handle
  // is removed.
  const auto found = handles_.find(static_cast<std::uint32_t>(handle));
  return found == handles_.end() ? nullptr : &found->second;
}

bool RegistryState::RemoveHandle(RegistryKey handle) {
  return handles_.erase(static_cast<std::uint32_t>(handle)) != 0;
}

}  // namespace zun::platform::detail
