// The interfaces between accessors, their factory and the shared-files
// monitor. Internal to the component: hosts see only ISharedFileAccessor and
// ISharedFileSubscriber.
#pragma once

#include "zun/file_services/shared_file_accessor.h"
#include "zun/rtl/iobject.h"

namespace zun::filesystem_services {

// Tells the subscribers of a shared file that a write of it has completed.
struct ISharedFilesMonitor : IObject {
  static constexpr iid_t kIid = 0x9b1e4a07;
  // Adds the pair (held until it is unsubscribed: the accessor lives as
  // long) and starts watching the accessor's directory. A pair subscribed
  // already stays one pair. The directory's error (0x80010103, 0x80010102,
  // 0x80000045, ...) when it cannot be watched.
  virtual result_t Subscribe(ISharedFileAccessor* accessor, ISharedFileSubscriber* subscriber) = 0;
  // Removes the pair; the directory's last pair ends its watch. 0x8000004c
  // for a pair that is not subscribed (nothing changes).
  virtual result_t Unsibscribe(ISharedFileAccessor* accessor,
                               ISharedFileSubscriber* subscriber) = 0;
  // Ends the monitor's loop; its thread's Run returns soon after.
  virtual result_t Stop() = 0;

 protected:
  ~ISharedFilesMonitor() = default;
};

// The factory's side that accessors hold: the one monitor of the factory,
// started on first demand.
struct ISharedFilesMonitorProvider : IObject {
  static constexpr iid_t kIid = 0x9b1e4a08;
  // 0 and the monitor (one reference), or a failure and null.
  virtual result_t GetMonitor(ISharedFilesMonitor** monitor) = 0;

 protected:
  ~ISharedFilesMonitorProvider() = default;
};

}  // namespace zun::filesystem_services
