// What the provider's tests share: a subscriber that records what it is
// told, and a provider made through the component's factory.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "zun/network/network_info.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::network_services::network_info::testing {

class RecordingSubscriber final : public zun::testing::StackObject<INetworkInfoSubscriber> {
 public:
  result_t OnConnectionStatusChanged(const ConnectionStatus* status) override {
    if (on_call) on_call(this);
    std::lock_guard guard(lock_);
    seen_.push_back(*status);
    changed_.notify_all();
    return results::kOk;
  }
  std::vector<ConnectionStatus> seen() const {
    std::lock_guard guard(lock_);
    return seen_;
  }
  // Waits at most `ms` for `count` calls.
  bool WaitFor(std::size_t count, int ms = 10000) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(ms),
                             [&] { return seen_.size() >= count; });
  }
  std::function<void(RecordingSubscriber*)> on_call;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<ConnectionStatus> seen_;
};

// A provider of class 0x618fa0f7 (its first interface), or null with `result`.
INetworkInfoProvider* CreateProvider(zun::testing::TestLocator& locator, result_t& result);

}  // namespace zun::network_services::network_info::testing
