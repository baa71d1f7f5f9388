// SharedFileAccessor (ISharedFileAccessor) over one shared file set, and
// the factory that makes them (class 0xcfe29d72) and owns their monitor.
#pragma once

#include "filesystem_services/source/shared_file_accessor/monitor_interfaces.h"
#include "filesystem_services/source/shared_file_accessor/shared_file_set.h"
#include "platform/sync/critical_section.h"
#include "zun/file_services/shared_file_accessor.h"
#include "zun/rtl/object.h"
#include "zun/system/threads.h"

namespace zun::filesystem_services {

class SharedFileAccessor final : public ServiceObject<SharedFileAccessor, ISharedFileAccessor> {
 public:
  // `monitors` is held for the accessor's life (never null).
  SharedFileAccessor(IServiceLocator* locator, std::u16string path, std::uint32_t lock_timeout_ms,
                     ISharedFilesMonitorProvider* monitors);

  result_t GetFileName(wstring_t* name) noexcept override;
  result_t Read(PodVector<std::uint8_t>* data, std::uint32_t* version) noexcept override;
  result_t Write(const PodVector<std::uint8_t>* data, std::uint32_t expected_version) noexcept override;
  result_t Subscribe(ISharedFileSubscriber* subscriber) noexcept override;
  result_t Unsubscribe(ISharedFileSubscriber* subscriber) noexcept override;

 private:
  // The factory's monitor; traces and answers null when there is none.
  InterfacePtr<ISharedFilesMonitor> Monitor() noexcept;

  SharedFileSet files_;
  InterfacePtr<ISharedFilesMonitorProvider> monitors_;
};

class SharedFileAccessorFactory final
    : public ServiceObject<SharedFileAccessorFactory, ISharedFileAccessorFactory,
                           ISharedFilesMonitorProvider> {
 public:
  static constexpr clsid_t kClassId = class_ids::kSharedFileAccessorFactory;

  explicit SharedFileAccessorFactory(IServiceLocator* locator) : ServiceObject(locator) {}
  // Stops the monitor, when one was started, and waits for its thread.
  ~SharedFileAccessorFactory();

  result_t CreateAccessor(const char16_t* path, std::uint32_t lock_timeout_ms,
                          ISharedFileAccessor** accessor) noexcept override;
  // Starts the monitor on a thread of the locator's thread manager
  // (0x7e948c48) on first demand; accessors of this factory share it.
  result_t GetMonitor(ISharedFilesMonitor** monitor) noexcept override;

 private:
  result_t StartMonitor();

  platform::CriticalSection monitor_lock_;
  InterfacePtr<ISharedFilesMonitor> monitor_;
  InterfacePtr<IThreadProvider> thread_;
};

// 0 and the class's static factory for 0xcfe29d72; 0x80000043 and null for
// any other id.
result_t GetSharedFileAccessorFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::filesystem_services
