/*
 * Turns a predefined root into its index and then, under the state's mutex, repoints that root's
 * two stores or reads back where they lie. Both setters go through Point, which locks for one root
 * at a time. The getters ask the state, which gives a root its default directory on first use. A
 * key without an index is refused before the state is touched.
 */
#include "platform/registry/registry_location.h"

#include <mutex>
#include <new>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/registry/registry_state.h"

namespace zun::platform {
namespace {

using detail::RegistryState;

std::uint32_t Point(int index, const char* directory) noexcept {
  try {
    RegistryState& state = RegistryState::Get();
    std::lock_guard<std::mutex> lock(state.mutex());
    // The state takes the empty string as "use the default", so null and "" mean the same here.
    state.SetDirectory(index, directory ? std::string(directory) : std::string());
    return kErrorSuccess;
  } catch (const std::bad_alloc&) {
    SetLastError(kErrorNotEnoughMemory);
    return kErrorNotEnoughMemory;
  }
}

}  // namespace

std::uint32_t SetRegistryRootDirectory(RegistryKey root, const char* directory) noexcept {
  const int index = detail::RootIndex(root);
  if (index < 0) {
    SetLastError(kErrorInvalidParameter);
    return kErrorInvalidParameter;
  }
  return Point(index, directory);
}

std::uint32_t SetRegistryDirectory(const char* directory) noexcept {
  for (int index = 0; index < static_cast<int>(detail::kRootCount); ++index) {
    // Stops at the first failure; the roots before it keep the new directory.
    if (const std::uint32_t error = Point(index, directory)) return error;
  }
  return kErrorSuccess;
}

std::string GetRegistryDirectory(RegistryKey root) {
  const int index = detail::RootIndex(root);
  if (index < 0) return std::string();
  RegistryState& state = RegistryState::Get();
  std::lock_guard<std::mutex> lock(state.mutex());
  return state.Directory(index);
}

std::string GetRegistryFilePath(RegistryKey root, bool wow64_64) {
  const int index = detail::RootIndex(root);
  if (index < 0) return std::string();
  RegistryState& state = RegistryState::Get();
  std::lock_guard<std::mutex> lock(state.mutex());
  detail::RegistryStore& store = state.Store(index, wow64_64);
  return store.directory().empty() ? std::string() : store.FilePath();
}

}  // namespace zun::platform
