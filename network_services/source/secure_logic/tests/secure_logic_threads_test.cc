// Sessions on several threads at once: each thread makes its own factory
// (SSL_library_init runs concurrently), a server and a client, and talks
// through memory. The objects share only OpenSSL and the module's counts.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "network_services/source/secure_logic/tests/secure_harness_support.h"
#include "zun/rtl/live_objects.h"

namespace zun::network_services::secure_logic::testing {
namespace {

TEST(SecureLogicThreads, PairsOnFourThreadsTalkAtOnce) {
  const TestPki& pki = Pki();
  ASSERT_TRUE(pki.ok);
  const std::uint32_t live = LiveObjects::Count();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pki, t] {
      for (int round = 0; round < 3; ++round) {
        SecureHarness harness;
        auto [client, server] = harness.Pair(ClientSettings(pki.authority), ServerSettings(pki));
        if (!client || !server) return;
        const HandshakeOutcome outcome = Handshake(client.get(), server.get());
        EXPECT_EQ(outcome.client, 0);
        EXPECT_EQ(outcome.server, 0);
        const std::string text(16 * 1024, static_cast<char>('a' + t));
        result_t r = 1;
        EXPECT_EQ(Transfer(client.get(), server.get(), text, &r), text);
        EXPECT_EQ(Transfer(server.get(), client.get(), text, &r), text);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(LiveObjects::Count(), live);
}

}  // namespace
}  // namespace zun::network_services::secure_logic::testing
