// A results sink for tests: keeps each OnForwardResolved / OnReverseLookedUp
// it gets (texts in UTF-8), answers `answer`, runs `inside` during a call.
// The cache's four notifications answer 0x80000043.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "zun/network/resolver_events.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/text_conversion.h"

namespace zun::testing {

// Notifications may come from pool threads while the test thread reads, so lock_ guards the events
// and WaitFor lets a test sleep until enough have come. The lock does not cover answer and inside:
// set them before the first call can arrive.
class RecordingSink final : public StackObject<IResolverEvents> {
 public:
  struct Event {
    std::string name;
    std::vector<std::string> results;
    LookupParameters parameters;
  };

  result_t OnForwardResolution(const wstring_t&, const CacheQueryParameters*,
                               std::vector<string_t>*) override {
    return results::kNotImplemented;
  }
  result_t OnReverseLookup(const string_t&, const CacheQueryParameters*,
                           std::vector<wstring_t>*) override {
    return results::kNotImplemented;
  }
  result_t OnForwardResolutionFailed(const wstring_t&, const LookupParameters*) override {
    return results::kNotImplemented;
  }
  result_t OnReverseLookupFailed(const string_t&, const LookupParameters*) override {
    return results::kNotImplemented;
  }
  result_t OnForwardResolved(const wstring_t& host, const LookupParameters* parameters,
                             const std::vector<string_t>& addresses) override {
    // Null parameters are stored as a default LookupParameters, so the event alone does not tell
    // the two apart.
    Event event{Narrow(host.view()).c_str(), {}, parameters ? *parameters : LookupParameters{}};
    for (const string_t& a : addresses) event.results.emplace_back(a.c_str());
    return Add(std::move(event));
  }
  result_t OnReverseLookedUp(const string_t& address, const LookupParameters* parameters,
                             const std::vector<wstring_t>& names) override {
    Event event{address.c_str(), {}, parameters ? *parameters : LookupParameters{}};
    for (const wstring_t& n : names) event.results.emplace_back(Narrow(n.view()).c_str());
    return Add(std::move(event));
  }

  // Waits at most `ms` for `count` events.
  std::vector<Event> WaitFor(std::size_t count, int ms = 10000) {
    std::unique_lock hold(lock_);
    // Events that came before the wait count too. After the time-out the list is returned as it
    // is, so it may be shorter than count, and callers check its size.
    arrived_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return events_.size() >= count; });
    return events_;
  }
  std::vector<Event> events() {
    std::lock_guard hold(lock_);
    return events_;
  }

  result_t answer = results::kOk;
  std::function<void()> inside;

 private:
  result_t Add(Event event) {
    // Runs before the lock is taken, so that inside may call events() without a deadlock; the
    // current event is not in the list yet.
    if (inside) inside();
    std::lock_guard hold(lock_);
    events_.push_back(std::move(event));
    arrived_.notify_all();
    // The event is kept even when the answer is a failure.
    return answer;
  }

  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<Event> events_;
};

}  // namespace zun::testing
