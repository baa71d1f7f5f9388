#include "zun/source/scheduler/scheduler_front.h"

#include <utility>

#include "platform/check/internal_check.h"
#include "platform/thread/sleep.h"

namespace zun::scheduler {
namespace {

constexpr int kSpinsBeforeSleep = 1000;

// The forwarded calls that run on this thread, innermost first.
struct CallFrame {
  const SchedulerFront* front;
  const CallFrame* outer;
};
thread_local const CallFrame* t_calls = nullptr;

}  // namespace

template <class F>
result_t SchedulerFront::Forward(F&& call) noexcept {
  // Counted before the flag is read (both sequentially consistent): either
  // Shutdown sees this call and waits for it, or the call sees the flag.
  in_calls_.fetch_add(1);
  struct Leave {
    std::atomic<std::uint32_t>& count;
    ~Leave() { count.fetch_sub(1); }
  } leave{in_calls_};
  if (stop_.load() != 0) return results::kInvalidState;
  if (!ZUN_INTERNAL_CHECK(impl_ != nullptr)) return results::kUnexpected;
  const CallFrame frame{this, t_calls};
  t_calls = &frame;
  struct Pop {
    const CallFrame* outer;
    ~Pop() { t_calls = outer; }
  } pop{frame.outer};
  return std::forward<F>(call)(*impl_);
}

SchedulerFront::~SchedulerFront() {
  // Without a Shutdown the SchedulerImpl still stops and saves here.
  impl_.reset();
}

result_t SchedulerFront::Construct() {
  SchedulerImpl* made = nullptr;
  if (const result_t r = CreateObject(locator(), &made, time_); Failed(r)) return r;
  auto impl = InterfacePtr<SchedulerImpl>::Adopt(made);
  // On failure the SchedulerImpl goes with `impl`; the factory writes
  // "Failed to construct object; result = " and releases this front.
  if (const result_t r = impl->Init(); Failed(r)) return r;
  impl_identity_ = impl.get();
  impl_ = std::move(impl);
  return results::kOk;
}

result_t SchedulerFront::AttachReceiver(const ReceiverId& id,
                                        IScheduleReceiver* receiver) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.AttachReceiver(id, receiver); });
}

result_t SchedulerFront::DetachReceiver(const ReceiverId& id) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.DetachReceiver(id); });
}

result_t SchedulerFront::GetReceiverIds(std::vector<ReceiverId>* ids) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.GetReceiverIds(ids); });
}

result_t SchedulerFront::GetReceiver(const ReceiverId& id, IScheduleReceiver** receiver) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.GetReceiver(id, receiver); });
}

result_t SchedulerFront::SetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                                     const AnyObject& schedule) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.SetSchedule(id, schedule_id, schedule); });
}

result_t SchedulerFront::RemoveSchedule(const ReceiverId& id, std::uint32_t schedule_id) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.RemoveSchedule(id, schedule_id); });
}

result_t SchedulerFront::GetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                                     AnyObjectPtr* schedule) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.GetSchedule(id, schedule_id, schedule); });
}

result_t SchedulerFront::GetSchedules(const ReceiverId& id,
                                      std::vector<ScheduleDescriptor>* schedules) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.GetSchedules(id, schedules); });
}

result_t SchedulerFront::StartScheduling() noexcept {
  return Forward([&](SchedulerImpl& s) { return s.StartScheduling(); });
}

result_t SchedulerFront::StopScheduling() noexcept {
  return Forward([&](SchedulerImpl& s) { return s.StopScheduling(); });
}

result_t SchedulerFront::PumpScheduleEvents() noexcept {
  return Forward([&](SchedulerImpl& s) { return s.PumpScheduleEvents(); });
}

result_t SchedulerFront::Construct(const SchedulerSettings* settings) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.Construct(settings); });
}

result_t SchedulerFront::SetSettings(const SchedulerSettings* settings) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.SetSettings(settings); });
}

result_t SchedulerFront::GetSettings(SchedulerSettings* settings) noexcept {
  return Forward([&](SchedulerImpl& s) { return s.GetSettings(settings); });
}

result_t SchedulerFront::AdjustTimeToConditions(const ScheduleConditions* conditions, DateTime time,
                                                DateTime* adjusted) noexcept {
  return Forward(
      [&](SchedulerImpl& s) { return s.AdjustTimeToConditions(conditions, time, adjusted); });
}

bool SchedulerFront::CalledFromInside() const noexcept {
  for (const CallFrame* frame = t_calls; frame; frame = frame->outer) {
    if (frame->front == this) return true;
  }
  // A receiver of ours on the timer's or the pool's thread: letting the
  // scheduler go would destroy the pump or the pool that runs it.
  return SchedulerImpl::DeliversOnCallingThread(impl_identity_);
}

result_t SchedulerFront::Shutdown() noexcept {
  if (CalledFromInside()) return results::kInvalidState;
  if (stop_.fetch_add(1) != 0) return results::kFalse;
  for (int spins = 0; in_calls_.load() != 0;) {
    if (++spins == kSpinsBeforeSleep) {
      spins = 0;
      platform::Sleep(1);
    }
  }
  // The front holds the only reference: this stops scheduling, saves and
  // destroys the SchedulerImpl.
  impl_.reset();
  return results::kOk;
}

}  // namespace zun::scheduler
