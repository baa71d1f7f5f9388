// SharedFilesMonitor: tells the subscribers of a shared file when a write of
// it completes. A writer ends by deleting its lock file ("<file>.new"), so the
// monitor watches the directories of subscribed files for removed names and
// calls the subscribers of the file whose lock file went, on its one thread
// (Run), outside its lock: a subscriber may subscribe or unsubscribe from
// its call. When the kernel lost changes, every subscriber is called once.
//
// The tables hold counted references to both sides of a pair, and a
// dispatch calls copies that hold them too, so a pair unsubscribed (and
// released by its owner) during a dispatch stays valid until its call ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filesystem_services/source/shared_file_accessor/monitor_interfaces.h"
#include "platform/dir_watch/dir_watch.h"
#include "platform/sync/critical_section.h"
#include "zun/rtl/object.h"
#include "zun/system/threads.h"

namespace zun::filesystem_services {

class SharedFilesMonitor final
    : public ServiceObject<SharedFilesMonitor, ISharedFilesMonitor, ITask> {
 public:
  explicit SharedFilesMonitor(IServiceLocator* locator) : ServiceObject(locator) {}
  // The watcher; the platform's error when the kernel gives none.
  result_t Construct();

  result_t Subscribe(ISharedFileAccessor* accessor, ISharedFileSubscriber* subscriber) noexcept override;
  result_t Unsibscribe(ISharedFileAccessor* accessor,
                       ISharedFileSubscriber* subscriber) noexcept override;
  result_t Stop() noexcept override;
  // The loop: waits for removed names or a wake-up until Stop.
  void Run(void* context) noexcept override;

  // Directories watched now, and the kernel's count of the watches. For tests.
  std::size_t watched_directories();
  int kernel_watches() const noexcept { return watcher_->KernelWatchCount(); }

 private:
  struct Pair {
    InterfacePtr<ISharedFileAccessor> accessor;
    InterfacePtr<ISharedFileSubscriber> subscriber;
  };
  struct Directory {
    std::u16string path;
    // The lock file's name -> its subscriptions.
    std::map<std::string, std::vector<Pair>> files;
  };
  // Where an accessor's lock file lies.
  struct Place {
    std::u16string directory;  // "." for a path without one
    std::string platform_directory;
    std::string lock_name;
  };
  result_t Locate(ISharedFileAccessor* accessor, Place& place);
  void Dispatch();

  platform::CriticalSection lock_;
  std::map<int, Directory> directories_;  // by watch
  std::unique_ptr<platform::DirectoryWatcher> watcher_;
  std::atomic<bool> stop_{false};
};

}  // namespace zun::filesystem_services
