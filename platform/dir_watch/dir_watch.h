// Directory change notification for the names removed from several
// directories at once, with one wait over all of them and a wake-up
// (ReadDirectoryChangesW on each directory, an event, WaitForMultipleObjects).
//
// One DirectoryWatcher holds one inotify descriptor with one watch per
// directory and an eventfd as its wake-up. It reports the file names removed
// from a watched directory (an unlink, not a rename away and not a removed
// subdirectory), in the order they happened, and says when the kernel's
// queue overflowed and names were lost. A name created and removed again
// before the changes were read is reported once per removal. Paths are UTF-8.
//
// Thread use: AddWatch, RemoveWatch and Wake may be called from any thread;
// Wait and ReadChanges from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zun::platform {

// One name removed from a watched directory.
struct RemovedName {
  int watch;         // what AddWatch answered for the directory
  std::string name;  // the name within the directory, never empty
};

// What ReadChanges found since the last call.
struct DirectoryChanges {
  std::vector<RemovedName> removed;
  // Changes were lost: the kernel's queue overflowed. `removed` holds what
  // was read before the loss.
  bool overflowed = false;
};

enum class DirectoryWait {
  kChanged,  // the kernel queued something; ReadChanges may still find no
             // removed name (a removed subdirectory), and the wake-up may be
             // set too
  kWoken,    // Wake was called; the wake-up is cleared
  kTimeout,  // the time-out ran out first
  kFailed,   // the wait could not be made; the last error says why
};

class DirectoryWatcher {
 public:
  // Null with the last error when the kernel gives no descriptor: 4 when
  // the process's descriptors or the user's inotify instances are used up,
  // 8 when no memory is left.
  static std::unique_ptr<DirectoryWatcher> Create() noexcept;
  ~DirectoryWatcher();
  DirectoryWatcher(const DirectoryWatcher&) = delete;
  DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

  // Starts watching the directory `path` and answers its watch (0 or more).
  // Two paths of one directory answer the same watch: the kernel watches
  // the directory, not the path. -1 with last error 2 or 3 when it does not
  // exist, 267 (not a directory) when it is something else, 5 when access
  // is denied, 8 when the user's watches are used up, 87 for a null path.
  int AddWatch(const char* path) noexcept;

  // Stops the watch; names removed from its directory after this are not
  // reported (ones already queued may still be). False with last error 87
  // for a watch that is not (or no longer) there, as after the directory
  // itself was deleted.
  bool RemoveWatch(int watch) noexcept;

  // Makes the next (or current) Wait answer kWoken. Safe from any thread.
  void Wake() noexcept;

  // Waits at most `timeout_ms` (0xFFFFFFFF: no limit) until a change can be
  // read or Wake was called. kChanged wins when both hold: the wake-up stays
  // set and the following Wait answers kWoken.
  DirectoryWait Wait(std::uint32_t timeout_ms) noexcept;

  // Takes every change queued so far without waiting. False with the last
  // error when the descriptor could not be read (what was read before is in
  // `changes`).
  bool ReadChanges(DirectoryChanges& changes) noexcept;

  // The watches the kernel holds for this watcher, from /proc/self/fdinfo;
  // -1 when that cannot be read. For tests.
  int KernelWatchCount() const noexcept;

 private:
  DirectoryWatcher(int inotify, int wake) noexcept : inotify_(inotify), wake_(wake) {}

  const int inotify_;
  const int wake_;
};

}  // namespace zun::platform
