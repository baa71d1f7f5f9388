/*
 * Joins the versioned file set to COM-style accessors and to a change monitor shared by the
 * accessors of one factory. Reads and writes go straight to the accessor's file set, while
 * subscriptions go through the factory, which starts the monitor and its thread on first demand.
 * Each accessor holds its factory, and the monitor holds the accessor of each subscribed pair, so
 * a pair left subscribed keeps the factory and the monitor's thread alive. Exceptions from file
 * and string work are caught and turned into result codes.
 */
#include "filesystem_services/source/shared_file_accessor/shared_file_accessor.h"

#include "filesystem_services/source/shared_file_accessor/shared_files_monitor.h"
#include "zun/rtl/check_trace.h"
#include "zun/rtl/fs/fs_helpers.h"
#include "zun/rtl/path.h"
#include "zun/rtl/result_text.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/system/shutdown.h"

namespace zun::filesystem_services {

SharedFileAccessor::SharedFileAccessor(IServiceLocator* locator, std::u16string path,
                                       std::uint32_t lock_timeout_ms,
                                       ISharedFilesMonitorProvider* monitors)
    : ServiceObject(locator),
      files_(std::move(path), lock_timeout_ms, tracer()),
      monitors_(monitors) {}

result_t SharedFileAccessor::GetFileName(wstring_t* name) noexcept {
  if (!name) return results::kInvalidArgument;
  try {
    name->assign(files_.path());
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException(tracer(), "sfa\t");
  }
}

result_t SharedFileAccessor::Read(PodVector<std::uint8_t>* data, std::uint32_t* version) noexcept {
  if (!data || !version) return results::kInvalidArgument;
  try {
    std::vector<std::uint8_t> bytes;
    std::uint32_t v = 0;
    // Reads into locals first, so a failed file read leaves the caller's buffer and version as
    // they were.
    if (result_t r = files_.Read(bytes, v); Failed(r)) return r;
    data->clear();
    for (std::uint8_t b : bytes) data->push_back(b);
    *version = v;
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException(tracer(), "sfa\t");
  }
}

result_t SharedFileAccessor::Write(const PodVector<std::uint8_t>* data,
                                   std::uint32_t expected_version) noexcept {
  if (!data) return results::kInvalidArgument;
  try {
    // The version must be the one last read. With the file at version 7, a write expecting 7
    // stores version 8, and a second writer still expecting 7 gets kInvalidVersion. When no file
    // exists yet the number is not compared and version 1 is written.
    return files_.Write({data->begin(), data->size()}, expected_version);
  } catch (...) {
    return ResultFromCaughtException(tracer(), "sfa\t");
  }
}

InterfacePtr<ISharedFilesMonitor> SharedFileAccessor::Monitor() noexcept {
  InterfacePtr<ISharedFilesMonitor> monitor;
  // A success that yields no monitor counts as a failure too. Callers see only null and answer
  // kUnspecified; the factory traces the underlying error when the start fails.
  if (Failed(monitors_->GetMonitor(monitor.Out())) || !monitor) {
    monitor = nullptr;
    ZUN_TRACE_ERROR(tracer()) << "sfa\t[accessor:" << __LINE__ << "] Couldn't get monitor";
  }
  return monitor;
}

result_t SharedFileAccessor::Subscribe(ISharedFileSubscriber* subscriber) noexcept {
  if (!subscriber) return results::kInvalidArgument;
  InterfacePtr<ISharedFilesMonitor> monitor = Monitor();
  return monitor ? monitor->Subscribe(this, subscriber) : results::kUnspecified;
}

result_t SharedFileAccessor::Unsubscribe(ISharedFileSubscriber* subscriber) noexcept {
  if (!subscriber) return results::kInvalidArgument;
  // This also starts the monitor if nothing has yet; the monitor then answers that the pair is not
  // subscribed.
  InterfacePtr<ISharedFilesMonitor> monitor = Monitor();
  return monitor ? monitor->Unsibscribe(this, subscriber) : results::kUnspecified;
}

SharedFileAccessorFactory::~SharedFileAccessorFactory() {
  if (!monitor_) return;
  // Must precede Shutdown, which waits for a Run that ends only once the loop is told to stop. No
  // lock is needed, as accessors hold the factory and none can be left here.
  monitor_->Stop();
  // Waits for the monitor's Run to end (at once when this is its own
  // thread, which a subscriber's last release can make it).
  InterfacePtr<IShutdown> control;
  const result_t r = thread_->QueryInterface(IShutdown::kIid, control.OutVoid());
  if (Failed(r)) {
    ZUN_TRACE_CHECK_FAILURE(tracer(), "thread_->QueryInterface(IShutdown::kIid, control.OutVoid())",
                            r, "sfa\tCouldn't stop the monitor's thread");
    return;
  }
  control->Shutdown();
}

result_t SharedFileAccessorFactory::StartMonitor() {
  SharedFilesMonitor* made = nullptr;
  if (result_t r = CreateObject(locator(), &made); Failed(r)) return r;
  InterfacePtr<SharedFilesMonitor> monitor = InterfacePtr<SharedFilesMonitor>::Adopt(made);
  InterfacePtr<IThreadManager> manager;
  if (result_t r = locator()->GetInterface(IThreadManager::kIid, 0, manager.OutVoid()); Failed(r))
    return r;
  if (!manager) return results::kUnexpected;
  InterfacePtr<IThreadProvider> thread;
  if (result_t r = manager->CreateThreadProvider(1, false, thread.Out()); Failed(r)) return r;
  if (!thread) return results::kUnexpected;
  if (result_t r = thread->RunTask(monitor.get()); Failed(r)) return r;
  // Both members are set only after the task is running. A failure above leaves them null, so the
  // next demand tries again, and the destructor can rely on thread_ being set whenever monitor_
  // is.
  monitor_.Assign(monitor.get());
  thread_ = std::move(thread);
  return results::kOk;
}

result_t SharedFileAccessorFactory::GetMonitor(ISharedFilesMonitor** monitor) noexcept {
  if (!monitor) return results::kInvalidArgument;
  *monitor = nullptr;
  // Held across the start as well, so two first demands at once cannot make two monitors.
  platform::CriticalSectionLock hold(monitor_lock_);
  if (!monitor_) {
    if (result_t r = StartMonitor(); Failed(r)) {
      ZUN_TRACE_ERROR(tracer()) << "sfa\t[accessor_factory:" << __LINE__
                                << "] Couldn't start the shared files monitor; error: "
                                << GetResultCodeText(r);
      return r;
    }
  }
  monitor_->AddRef();
  *monitor = monitor_.get();
  return results::kOk;
}

result_t SharedFileAccessorFactory::CreateAccessor(const char16_t* path,
                                                   std::uint32_t lock_timeout_ms,
                                                   ISharedFileAccessor** accessor) noexcept {
  if (!accessor) return results::kInvalidArgument;
  *accessor = nullptr;
  const std::u16string_view name = path ? std::u16string_view(path) : std::u16string_view();
  if (name.empty()) return results::kPathNotFound;
  // Only the directory is checked: the file itself may be missing until the first write makes it.
  // A bare file name has no parent part and skips the check.
  const std::u16string_view directory = ParentPath(name);
  // A symbolic link counts as the refused reparse point.
  if (!directory.empty() && !system::IsPlainDirectory(directory)) return results::kPathNotFound;
  try {
    SharedFileAccessor* made = nullptr;
    if (result_t r = CreateObject(locator(), &made, std::u16string(name), lock_timeout_ms,
                                  static_cast<ISharedFilesMonitorProvider*>(this));
        Failed(r))
      return r;
    *accessor = made;
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException(tracer(), "sfa\t");
  }
}

result_t GetSharedFileAccessorFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<SharedFileAccessorFactory>(class_id, factory);
}

}  // namespace zun::filesystem_services
