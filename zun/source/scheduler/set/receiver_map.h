// The receivers attached to the scheduler, by receiver id: a sorted array
// searched by bisection. Its lock is the scheduler's innermost and is never
// held while a receiver is called.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "zun/rtl/interface_ptr.h"
#include "zun/system/scheduler.h"
#include "zun/rtl/trace.h"

namespace zun::scheduler {

class ReceiverMap {
 public:
  explicit ReceiverMap(ITracer* tracer);
  ~ReceiverMap();
  ReceiverMap(const ReceiverMap&) = delete;
  ReceiverMap& operator=(const ReceiverMap&) = delete;

  // Adds the pair or replaces (and releases) the receiver of that id; 0.
  // 0x80000046 for a null receiver.
  result_t AttachReceiver(const ReceiverId& id, IScheduleReceiver* receiver);
  // 0 when the id was attached, 1 when it was not.
  result_t DetachReceiver(const ReceiverId& id);
  // Appends the ids in ascending order; 0 (0x80000046 for a null list).
  result_t GetReceiverIds(std::vector<ReceiverId>* ids);
  // 0 and the receiver with one reference (`receiver` may be null), or
  // 0x8000004C.
  result_t GetReceiver(const ReceiverId& id, IScheduleReceiver** receiver);
  bool FindReceiver(const ReceiverId& id);

 private:
  InterfacePtr<ITracer> tracer_;
  std::mutex lock_;
  std::vector<std::pair<ReceiverId, InterfacePtr<IScheduleReceiver>>> entries_;
};

}  // namespace zun::scheduler
