// Doubles for the provider's tests: a detector that answers from a script
// and counts its calls, a locator that serves it, and a clock set by hand.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "network_services/source/proxy_settings_provider/proxy_settings_provider.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::network_services::proxy::testing {

using proxy_provider::ProxySettings;

inline ProxySettings Proxy(const char16_t* host, std::uint16_t port,
                           const char16_t* user = u"", const char16_t* password = u"") {
  ProxySettings proxy;
  proxy.proxyHost = host;
  proxy.proxyPort = port;
  proxy.proxyType = proxy_type::HTTP;
  proxy.proxyAuth.userName = user;
  proxy.proxyAuth.password = password;
  return proxy;
}

// Counts references but never deletes itself, because it lives as a member of the locator. The
// count starts at 0, so refs() shows just the references that others hold.
class FakeDetector final : public IProxyDetector, public IProxyDetectorSettings {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  result_t QueryInterface(iid_t iid, void** out) override {
    // The two interfaces are separate base subobjects, so each id needs its own cast. Id 0 is
    // answered with the IProxyDetector side.
    if (iid == 0 || iid == IProxyDetector::kIid) {
      *out = static_cast<IProxyDetector*>(this);
    } else if (iid == IProxyDetectorSettings::kIid) {
      *out = static_cast<IProxyDetectorSettings*>(this);
    } else {
      *out = nullptr;
      return results::kNoInterface;
    }
    AddRef();
    return results::kOk;
  }
  result_t GetProxy(const wstring_t&, std::uint32_t, std::uint32_t, ProxyList* out) override {
    ++calls;
    // Lets concurrent calls copy the answer one at a time. Tests cannot take this lock, so they
    // must change answer and result only while no call is running. The answer is copied out even
    // when result is a failure.
    std::lock_guard guard(lock_);
    *out = answer;
    return result;
  }
  result_t SetDetectionSettings(bool use_ie, bool proxy_for_locals) override {
    settings_calls += 1;
    last_use_ie = use_ie;
    last_proxy_for_locals = proxy_for_locals;
    return results::kOk;
  }
  std::uint32_t refs() const { return refs_; }

  ProxyList answer;
  result_t result = results::kOk;
  std::atomic<int> calls{0};
  std::atomic<int> settings_calls{0};
  bool last_use_ie = false;
  bool last_proxy_for_locals = false;

 private:
  std::mutex lock_;
  std::atomic<std::uint32_t> refs_{0};
};

// Serves the detector (unless withheld) after the allocator and the tracer.
class FakeDetectorLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IProxyDetector::kIid && serve_detector) return detector.QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  FakeDetector detector;
  bool serve_detector = true;
};

// Milliseconds set by the test; the provider keeps their low 32 bits.
class HandTicks final : public platform::TickSource {
 public:
  // One millisecond is 10000 ticks, so the starting value of 1000 ms reads as 10000000 ticks.
  std::int64_t Ticks() noexcept override { return ms.load() * 10000; }
  std::int64_t Maximum() const noexcept override { return INT64_MAX; }
  std::atomic<std::int64_t> ms{1000};
};

struct ProviderFixture {
  ProviderFixture() {
    // Must come before the provider is created, so that a lookup made during its construction
    // already reaches the fake detector.
    services.more = &detectors;
    EXPECT_EQ(CreateObject<ProxySettingsProvider>(&services, &provider, ticks), 0);
  }
  ~ProviderFixture() {
    // Runs before the members are destroyed, so the locators and the clock, which the provider
    // refers to, are still alive while it is released.
    if (provider) provider->Release();
  }
  // Starts from the provider's current settings, so a test can change just the fields it cares
  // about and pass the rest back through Set unchanged.
  proxy_provider::ProxySettingsProviderSettings Settings() {
    proxy_provider::ProxySettingsProviderSettings settings;
    provider->GetSettings(&settings);
    return settings;
  }
  void Set(const proxy_provider::ProxySettingsProviderSettings& settings) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(provider->SetSettings(&settings), 0);
  }
  result_t Get(const char16_t* url, ProxyList& out) {
    return provider->GetProxySettings(wstring_t(url), proxy_type::HTTP, 1000, &out);
  }

  zun::testing::TestLocator services;
  FakeDetectorLocator detectors;
  HandTicks ticks;
  ProxySettingsProvider* provider = nullptr;
};

}  // namespace zun::network_services::proxy::testing
