// Clocks and a scripted resolver for the cache's tests.
#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>

#include "network_services/source/dns/dns_cache/cache_clock.h"
#include "network_services/source/dns/dns_cache/dns_cache.h"
#include "network_services/source/dns/resolver/tests/resolver_test_support.h"
#include "platform/time/file_time.h"

namespace zun::testing {

// The system time moved by `offset`, so that waits still end while tests
// age entries at will.
class ShiftedClock final : public network_services::dns::CacheClock {
 public:
  std::uint64_t Now() const noexcept override {
    return (frozen_ ? frozen_at_ : platform::GetSystemTimeAsFileTime()) + offset_.load();
  }
  void Advance(std::uint64_t units) { offset_ += units; }
  // Stops the clock (tests of equal expiries); Advance still moves it.
  void Freeze() {
    frozen_at_ = platform::GetSystemTimeAsFileTime();
    frozen_ = true;
  }
  void Rewind(std::uint64_t units) { offset_ -= units; }

 private:
  std::atomic<std::uint64_t> offset_{0};
  std::atomic<bool> frozen_{false};
  std::uint64_t frozen_at_ = 0;
};

// A forward resolver that answers as its script says and counts its calls.
class ScriptedResolver final : public IForwardResolver,
                               public IResolverTimeout,
                               public IResolverTimeoutProperty,
                               public IResolverEventSource {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid == 0 || iid == IForwardResolver::kIid) *out = static_cast<IForwardResolver*>(this);
    else if (iid == IResolverTimeout::kIid && answer_timeout) *out = static_cast<IResolverTimeout*>(this);
    else if (iid == IResolverTimeoutProperty::kIid && answer_property)
      *out = static_cast<IResolverTimeoutProperty*>(this);
    else if (iid == IResolverEventSource::kIid && answer_source)
      *out = static_cast<IResolverEventSource*>(this);
    else return *out = nullptr, results::kNoInterface;
    AddRef();
    return results::kOk;
  }
  result_t Resolve(const wstring_t& host, const LookupParameters* parameters,
                   std::vector<string_t>* addresses) override {
    ++calls;
    string_t narrow;
    Narrow(host.view(), narrow);  // a name without a narrow form keeps its valid part
    last_host = narrow.c_str();
    last_parameters = parameters;
    if (script) return script(addresses);
    *addresses = {string_t("192.0.2.1"), string_t("192.0.2.2")};
    return results::kOk;
  }
  result_t SetTimeout(const std::uint32_t* ms) override {
    if (ms) timeout = *ms;
    return results::kOk;
  }
  result_t GetTimeout(std::uint32_t* ms) override {
    *ms = timeout;
    return results::kOk;
  }
  result_t Subscribe(IResolverEvents* sink) override {
    ++subscriptions;
    return subscribe_answer;
  }
  result_t Unsubscribe(IResolverEvents*) override {
    --subscriptions;
    return results::kOk;
  }
  std::uint32_t refs() const { return refs_; }

  std::function<result_t(std::vector<string_t>*)> script;
  std::atomic<int> calls{0};
  std::string last_host;
  const LookupParameters* last_parameters = nullptr;
  std::uint32_t timeout = 0;
  int subscriptions = 0;
  result_t subscribe_answer = results::kOk;
  bool answer_timeout = true;
  bool answer_property = true;
  bool answer_source = true;

 private:
  std::atomic<std::uint32_t> refs_{0};
};

// How often `text` occurs in `log` (a peer's query log).
inline int Count(const std::string& log, const std::string& text) {
  int n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

}  // namespace zun::testing
