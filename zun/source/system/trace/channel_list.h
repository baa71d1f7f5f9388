// The channel list (class 0x9ec3658a): hands every record to each member in
// the order of addition. Writes share the lock; membership changes take it
// exclusively, so a removed channel is never written after RemoveChannel.
#pragma once

#include <vector>

#include "zun/rtl/object.h"
#include "zun/rtl/sync/read_write_lock.h"
#include "zun/system/trace_channels.h"

namespace zun::services {

class TraceChannelList final
    : public ServiceObject<TraceChannelList, ITraceChannel, ITraceChannelList> {
 public:
  static constexpr clsid_t kClassId = kTraceChannelListClassId;

  explicit TraceChannelList(IServiceLocator* locator) : ServiceObject(locator) {}
  result_t Construct() { return lock_.Initialise(); }

  result_t Write(const TraceRecord& record) noexcept override;
  result_t AddChannel(ITraceChannel* channel) noexcept override;
  result_t RemoveChannel(ITraceChannel* channel) noexcept override;

 private:
  ReadWriteLock lock_;
  std::vector<InterfacePtr<ITraceChannel>> channels_;
};

}  // namespace zun::services
