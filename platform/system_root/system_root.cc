#include "platform/system_root/system_root.h"

#include <mutex>
#include <new>

namespace zun::platform {
namespace {

struct RootSetting {
  std::mutex lock;
  std::string directory;  // empty: "/"
};

RootSetting& Setting() {
  // Never destroyed: stand-ins may read files while the process exits. Built
  // in static storage rather than on the heap, so that unloading the module
  // leaves no block behind.
  alignas(RootSetting) static unsigned char storage[sizeof(RootSetting)];
  static RootSetting* const setting = new (storage) RootSetting;
  return *setting;
}

}  // namespace

void SetSystemRootDirectory(const char* directory) {
  RootSetting& setting = Setting();
  std::lock_guard guard(setting.lock);
  setting.directory = directory ? directory : "";
  while (setting.directory.size() > 1 && setting.directory.back() == '/')
    setting.directory.pop_back();
  if (setting.directory == "/") setting.directory.clear();
}

std::string GetSystemRootDirectory() {
  RootSetting& setting = Setting();
  std::lock_guard guard(setting.lock);
  return setting.directory.empty() ? std::string("/") : setting.directory;
}

std::string SystemFilePath(std::string_view absolute_path) {
  RootSetting& setting = Setting();
  std::lock_guard guard(setting.lock);
  std::string path = setting.directory;
  path.append(absolute_path);
  return path;
}

}  // namespace zun::platform
