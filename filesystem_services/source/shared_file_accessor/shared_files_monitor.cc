/*
 * Turns the removed names reported by a directory watcher into OnFileWritten calls on subscribers.
 * Subscribe and Unsibscribe both use Locate to derive a directory and a lock file name from the
 * accessor, then change the table of watches, names and pairs under lock_. Run waits on the
 * watcher and leaves reported changes to Dispatch, which looks the names up in that table.
 * Construct has to succeed first, as the code that uses watcher_ does not check it for null. Stop
 * sets a flag and wakes the loop, but does not wait for Run to return.
 */
#include "filesystem_services/source/shared_file_accessor/shared_files_monitor.h"

#include <algorithm>
#include <utility>

#include "platform/errors/last_error.h"
#include "zun/rtl/module_data.h"
#include "zun/rtl/path.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/result_text.h"
#include "zun/rtl/string.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/win32_result.h"

namespace zun::filesystem_services {
namespace {

constexpr char kSource[] = "windows/monitor_win_impl";

}  // namespace

// Uses tracer(), so it works only inside the monitor's methods; __LINE__ gives the line of the
// use, not of this definition.
#define MONITOR_TRACE(level) ZUN_TRACE(tracer(), level) << "sfa\t[" << kSource << ":" << __LINE__ << "] "

result_t SharedFilesMonitor::Construct() {
  watcher_ = platform::DirectoryWatcher::Create();
  if (!watcher_) return ResultFromWin32Error(platform::GetLastError());
  return results::kOk;
}

// Both callers run this before they take lock_, so the call into the accessor is made without the
// lock. Subscribing and unsubscribing build the table key here in the same way, which is what lets
// the second find what the first stored.
result_t SharedFilesMonitor::Locate(ISharedFileAccessor* accessor, Place& place) {
  wstring_t name;
  if (result_t r = accessor->GetFileName(&name); Failed(r)) return r;
  const std::u16string_view path = name.view();
  // Walks back to just after the last separator: for "data/shared.dat" it goes from 15 down to 5,
  // so the name is "shared.dat" and the key "shared.dat.new". Without a separator it reaches 0 and
  // the whole path is the name.
  std::size_t file = path.size();
  while (file > 0 && !IsPathSeparator(path[file - 1])) --file;
  const std::u16string_view parent = ParentPath(path);
  place.directory = parent.empty() ? std::u16string_view(u".") : parent;
  if (result_t r = ToPlatformPath(place.directory, place.platform_directory); Failed(r)) return r;
  if (result_t r = ToPlatformPath(path.substr(file), place.lock_name); Failed(r)) return r;
  std::string suffix;
  if (result_t r = ToPlatformPath(kNewCopySuffix, suffix); Failed(r)) return r;
  place.lock_name += suffix;
  return results::kOk;
}

result_t SharedFilesMonitor::Subscribe(ISharedFileAccessor* accessor,
                                       ISharedFileSubscriber* subscriber) noexcept {
  if (!accessor || !subscriber) return results::kInvalidArgument;
  try {
    Place place;
    if (result_t r = Locate(accessor, place); Failed(r)) return r;
    {
      // Held across the watch, so that an Unsibscribe of the directory's
      // last pair cannot end the watch this call is about to use.
      platform::CriticalSectionLock hold(lock_);
      const int watch = watcher_->AddWatch(place.platform_directory.c_str());
      if (watch < 0) {
        const result_t r = ResultFromWin32Error(platform::GetLastError());
        MONITOR_TRACE(trace_level::kError)
            << "Couldn't watch directory [" << std::u16string_view(place.directory)
            << "]; error: " << GetResultCodeText(r);
        return r;
      }
      // The table is keyed by watch number, so files whose directories get the same number share
      // one entry, which keeps the path of the first subscription.
      auto found = directories_.find(watch);
      if (found == directories_.end()) {
        MONITOR_TRACE(trace_level::kDetail)
            << "temporary_trace: DirectoryPath = " << std::u16string_view(place.directory) << "\"";
        MONITOR_TRACE(trace_level::kDetail) << "temporary_trace: Inserting new directory info...";
        found = directories_.emplace(watch, Directory{place.directory, {}}).first;
      }
      std::vector<Pair>& pairs = found->second.files[place.lock_name];
      // A pair that is already present is not added again, yet the call still succeeds.
      // Subscribing twice therefore gives one call per write, and a single Unsibscribe ends it.
      const bool known = std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) {
        return p.accessor.get() == accessor && p.subscriber.get() == subscriber;
      });
      if (!known) {
        pairs.push_back({InterfacePtr<ISharedFileAccessor>(accessor),
                         InterfacePtr<ISharedFileSubscriber>(subscriber)});
      }
    }
    watcher_->Wake();
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException(tracer(), "sfa\t");
  }
}

result_t SharedFilesMonitor::Unsibscribe(ISharedFileAccessor* accessor,
                                         ISharedFileSubscriber* subscriber) noexcept {
  if (!accessor || !subscriber) return results::kInvalidArgument;
  try {
    Place place;
    if (result_t r = Locate(accessor, place); Failed(r)) return r;
    // Released after the lock: the last reference to an accessor may end
    // its factory, which stops this monitor.
    Pair removed;
    {
      platform::CriticalSectionLock hold(lock_);
      // Tells the two failures apart in the trace: no entry for this lock file name at all, or
      // entries without this pair. The caller gets kNotFound for both.
      bool watched = false;
      // The search goes by lock file name through all directories, not by the directory's path.
      // Two directories may both hold "shared.dat.new", so a name without the pair moves on to the
      // next directory; a moved-out pair ends the loop.
      for (auto d = directories_.begin(); d != directories_.end() && !removed.accessor; ++d) {
        auto file = d->second.files.find(place.lock_name);
        if (file == d->second.files.end()) continue;
        watched = true;
        std::vector<Pair>& pairs = file->second;
        auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const Pair& p) {
          return p.accessor.get() == accessor && p.subscriber.get() == subscriber;
        });
        if (pair == pairs.end()) continue;
        removed = std::move(*pair);
        pairs.erase(pair);
        // Empty entries go at once, from the inside out: the last pair takes its file with it, and
        // the last file its directory and watch. After this erase the reference `pairs` is
        // dangling and must not be used.
        if (pairs.empty()) d->second.files.erase(file);
        if (d->second.files.empty()) {
          // A watch the kernel ended already (its directory went) fails
          // here, which changes nothing.
          watcher_->RemoveWatch(d->first);
          directories_.erase(d);
          // Erasing the entry invalidated `d`, so the loop must end before its increment.
          break;
        }
      }
      if (!watched) {
        MONITOR_TRACE(trace_level::kError)
            << "SharedFilesMonitor - no files is monitored in this directory:"
            << std::u16string_view(place.directory);
        return results::kNotFound;
      }
      if (!removed.accessor) {
        MONITOR_TRACE(trace_level::kError)
            << "SharedFilesMonitor::Unsibscribe - no such (accessor, subscriber) pair subscribed";
        return results::kNotFound;
      }
    }
    watcher_->Wake();
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException(tracer(), "sfa\t");
  }
}

result_t SharedFilesMonitor::Stop() noexcept {
  // The flag is set before the wake-up, so that the woken loop sees it when it tests its
  // condition; in the other order it could go back into an endless wait.
  stop_.store(true);
  watcher_->Wake();
  return results::kOk;
}

std::size_t SharedFilesMonitor::watched_directories() {
  platform::CriticalSectionLock hold(lock_);
  return directories_.size();
}

void SharedFilesMonitor::Run(void*) noexcept {
  while (!stop_.load()) {
    const platform::DirectoryWait outcome = watcher_->Wait(0xFFFFFFFFu);
    if (outcome == platform::DirectoryWait::kWoken) {
      MONITOR_TRACE(trace_level::kDetail) << "temporary_trace: monitor waked up";
    } else if (outcome == platform::DirectoryWait::kTimeout) {
      MONITOR_TRACE(trace_level::kError) << "monitor wait timed out (but it's infinite!)";
    } else if (outcome == platform::DirectoryWait::kFailed) {
      // A failed wait ends the loop for good; it is not retried, and no subscriber is called from
      // here afterwards.
      MONITOR_TRACE(trace_level::kError)
          << "monitor wait failed; error: " << Hex(platform::GetLastError());
      break;
    } else {
      MONITOR_TRACE(trace_level::kDetail) << "temporary_trace: object was changed";
      MONITOR_TRACE(trace_level::kDetail) << "temporary_trace: begin filesystem changes dispatching";
      Dispatch();
      MONITOR_TRACE(trace_level::kDetail) << "temporary_trace: end filesystem changes dispatching";
    }
  }
  MONITOR_TRACE(trace_level::kDetail)
      << "temporary_trace: monitor listening loop complete. Canceling read for all observed "
         "directories...";
  MONITOR_TRACE(trace_level::kDetail) << "temporary_trace: monitor run finished";
}

// Works in two phases: collect the pairs to call under the lock, then call them. Nothing may be
// thrown out of here, because Run is noexcept and an escaping exception would terminate the
// process.
void SharedFilesMonitor::Dispatch() {
  std::vector<Pair> calls;
  try {
    platform::DirectoryChanges changes;
    if (!watcher_->ReadChanges(changes)) {
      const result_t r = ResultFromWin32Error(platform::GetLastError());
      MONITOR_TRACE(trace_level::kError) << "Notification failed with error: " << Hex(static_cast<std::uint32_t>(r));
    }
    // Taken only after the changes are read, and scoped to the try block, so it is already
    // released when the calls below start.
    platform::CriticalSectionLock hold(lock_);
    if (changes.overflowed) {
      // Which writes completed is lost: each pair hears once.
      for (const auto& [watch, directory] : directories_)
        for (const auto& [name, pairs] : directory.files)
          calls.insert(calls.end(), pairs.begin(), pairs.end());
    } else {
      // Names nobody subscribed to, and watches no longer in the table, are passed over; a change
      // may be read after its pair was unsubscribed. A lock file name that appears twice in one
      // batch calls its pairs twice.
      for (const platform::RemovedName& removed : changes.removed) {
        auto directory = directories_.find(removed.watch);
        if (directory == directories_.end()) continue;
        auto file = directory->second.files.find(removed.name);
        if (file == directory->second.files.end()) continue;
        calls.insert(calls.end(), file->second.begin(), file->second.end());
      }
    }
  } catch (...) {
    // Pairs collected before the exception are still called below.
    ResultFromCaughtException(tracer(), "sfa\t");
  }
  for (const Pair& call : calls) {
    result_t r;
    // Caught for each call separately, so that a subscriber that throws or fails does not keep the
    // following ones from hearing of the write.
    try {
      r = call.subscriber->OnFileWritten(call.accessor.get());
    } catch (...) {
      r = ResultFromCaughtException(tracer(), "sfa\t");
    }
    if (Failed(r)) {
      MONITOR_TRACE(trace_level::kError)
          << "Notification failed with error: " << Hex(static_cast<std::uint32_t>(r));
    }
  }
}

}  // namespace zun::filesystem_services
