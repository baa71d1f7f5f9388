/*
 * Runs one provider under 16 threads at once and checks that each request succeeds with the full
 * answer of two proxies, whatever the other threads change meanwhile.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "network_services/source/proxy_settings_provider/tests/provider_support.h"

namespace zun::network_services::proxy::testing {
namespace {

// Sixteen threads ask for targets of their own and shared ones, report
// credentials and change the lifetimes while the clock moves on.
TEST(ProxySettingsProviderThreads, SixteenCallers) {
  ProviderFixture f;
  f.detectors.detector.answer = {Proxy(u"a.test", 8080), Proxy(u"b.test", 3128)};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&f, t] {
      for (int i = 0; i < 200; ++i) {
        ProxyList out;
        const std::u16string url =
            u"http://192.0.2." + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"/";
        EXPECT_EQ(f.provider->GetProxySettings(wstring_t(std::u16string_view(url)),
                                               proxy_type::HTTP, 1000, &out),
                  0);
        EXPECT_EQ(out.size(), 2u);
        if (i % 7 == 0)
          f.provider->UpdateProxyAuthentication(u"", Proxy(u"a.test", 8080, u"u", u"p"));
        if (t == 0 && i % 50 == 0) {
          auto s = f.Settings();
          // Gives 1000, 1050, 1100 and 1150 ms. The clock moves 16 * 200 * 3 = 9600 ms in all, so
          // entries expire during the run.
          s.cacheTimeout = 1000 + i;
          f.provider->SetSettings(&s);
        }
        f.ticks.ms += 3;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Ten targets need a detection each; expiry and timing can add more, so just the lower bound is
  // fixed.
  EXPECT_GE(f.detectors.detector.calls, 10);
}

}  // namespace
}  // namespace zun::network_services::proxy::testing
