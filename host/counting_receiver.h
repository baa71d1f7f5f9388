// A receiver of the host's that counts the firings of one schedule id.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "zun/system/scheduler.h"

namespace zunhost {

// A receiver that counts the firings it is given.
class CountingReceiver final : public zun::IScheduleReceiver {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  zun::result_t QueryInterface(zun::iid_t iid, void** out) override {
    if (iid != 0 && iid != zun::IScheduleReceiver::kIid)
      return *out = nullptr, zun::results::kNoInterface;
    *out = this;
    AddRef();
    return zun::results::kOk;
  }
  zun::result_t ProcessScheduleEvent(std::uint32_t schedule_id) override {
    std::lock_guard guard(lock_);
    if (schedule_id == kScheduleId) ++firings_;
    fired_.notify_all();
    return zun::results::kOk;
  }
  // False when no firing came within `ms`.
  bool WaitForFiring(int ms) {
    std::unique_lock guard(lock_);
    return fired_.wait_for(guard, std::chrono::milliseconds(ms), [&] { return firings_ > 0; });
  }
  std::uint32_t refs() const { return refs_; }

  static constexpr std::uint32_t kScheduleId = 7;

 private:
  std::atomic<std::uint32_t> refs_{0};
  std::mutex lock_;
  std::condition_variable fired_;
  int firings_ = 0;
};

// Now as a DateTime: 100 ns units since 1601-01-01 UTC.
std::uint64_t Now();

}  // namespace zunhost
