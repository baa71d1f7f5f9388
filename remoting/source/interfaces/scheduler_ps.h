// The proxies and stubs of the scheduler and of the schedule receivers it
// calls back (a receiver attached from another process is called through its
// stub there).
#pragma once

#include "remoting/source/core/interface_bindings.h"
#include "zun/system/scheduler.h"

namespace zun::remoting {

namespace scheduler_ps {
using namespace marshal;
using Methods =
    MethodTable<IScheduler, Method<&IScheduler::AttachReceiver, InId, InHandle<IScheduleReceiver>>,
                Method<&IScheduler::DetachReceiver, InId>,
                Method<&IScheduler::GetReceiverIds, InOutIdVector>,
                Method<&IScheduler::GetReceiver, InId, OutHandle<IScheduleReceiver>>,
                Method<&IScheduler::SetSchedule, InId, In<U32>, In<Schedule>>,
                Method<&IScheduler::RemoveSchedule, InId, In<U32>>,
                Method<&IScheduler::GetSchedule, InId, In<U32>, InOut<Schedule>>,
                Method<&IScheduler::GetSchedules, InId, InOut<ScheduleList>>,
                Method<&IScheduler::StartScheduling>, Method<&IScheduler::StopScheduling>,
                Method<&IScheduler::PumpScheduleEvents>>;

using ReceiverMethods =
    MethodTable<IScheduleReceiver, Method<&IScheduleReceiver::ProcessScheduleEvent, In<U32>>>;
}  // namespace scheduler_ps

// The call numbers 0 to 10 follow the order of scheduler_ps::Methods and are what the stub
// receives, so a new method belongs at the end of both.
class SchedulerProxy final : public marshal::InterfaceProxy<SchedulerProxy, scheduler_ps::Methods> {
 public:
  // Only a handle to the receiver's stub is sent; the scheduler gets a proxy and calls back into
  // this process, so the receiver must outlive that stub. Null is sent as handle 0 and left to the
  // real scheduler to refuse.
  result_t AttachReceiver(const ReceiverId& id, IScheduleReceiver* receiver) noexcept override {
    return Call<0>(id, receiver);
  }
  result_t DetachReceiver(const ReceiverId& id) noexcept override { return Call<1>(id); }
  // The ids cross as one byte range of 16 bytes each; a length that is no multiple of 16 fails the
  // call.
  result_t GetReceiverIds(std::vector<ReceiverId>* ids) noexcept override { return Call<2>(ids); }
  result_t GetReceiver(const ReceiverId& id, IScheduleReceiver** receiver) noexcept override {
    return Call<3>(id, receiver);
  }
  // The schedule is sent with the id of its concrete type. The stub refuses a type that is not a
  // ScheduleBase before the scheduler sees it.
  result_t SetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                       const AnyObject& schedule) noexcept override {
    return Call<4>(id, schedule_id, schedule);
  }
  result_t RemoveSchedule(const ReceiverId& id, std::uint32_t schedule_id) noexcept override {
    return Call<5>(id, schedule_id);
  }
  // The holder may be empty on entry; afterwards its descriptor tells which kind of schedule came
  // back.
  result_t GetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                       AnyObjectPtr* schedule) noexcept override {
    return Call<6>(id, schedule_id, schedule);
  }
  result_t GetSchedules(const ReceiverId& id,
                        std::vector<ScheduleDescriptor>* schedules) noexcept override {
    return Call<7>(id, schedules);
  }
  result_t StartScheduling() noexcept override { return Call<8>(); }
  result_t StopScheduling() noexcept override { return Call<9>(); }
  // A scheduler may call receivers before this returns, so a receiver in the calling process can
  // be entered while its own process waits here.
  result_t PumpScheduleEvents() noexcept override { return Call<10>(); }
};

class ScheduleReceiverProxy final
    : public marshal::InterfaceProxy<ScheduleReceiverProxy, scheduler_ps::ReceiverMethods> {
 public:
  result_t ProcessScheduleEvent(std::uint32_t schedule_id) noexcept override {
    return Call<0>(schedule_id);
  }
};

}  // namespace zun::remoting
