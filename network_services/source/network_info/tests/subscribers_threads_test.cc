// Deliveries while subscribers come and go, and while other providers
// advise and unadvise their sinks at the network list manager.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "network_services/source/network_info/tests/network_info_support.h"
#include "platform/netlist/network_list_testing.h"

namespace zun::network_services::network_info {
namespace {

using testing::CreateProvider;
using testing::RecordingSubscriber;
using zun::testing::TestLocator;

// Runs deliveries on this thread against four threads that change the list and one that creates
// and drops whole providers.
TEST(NetworkInfoThreads, DeliveriesWhileSubscribersComeAndGo) {
  TestLocator locator;
  result_t r = 0;
  INetworkInfoProvider* provider = CreateProvider(locator, r);
  ASSERT_EQ(r, 0) << locator.tracer.Dump();
  INetworkInfoNotifier* notifier = nullptr;
  ASSERT_EQ(provider->QueryInterface(INetworkInfoNotifier::kIid, reinterpret_cast<void**>(&notifier)), 0);

  RecordingSubscriber staying;
  ASSERT_EQ(notifier->Subscribe(&staying), 0);
  constexpr int kDeliveries = 400;
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  // Sized once and never grown, so the references the threads and the list hold stay valid.
  std::vector<RecordingSubscriber> passing(4);
  for (RecordingSubscriber& subscriber : passing) {
    threads.emplace_back([&] {
      while (!done.load()) {
        EXPECT_EQ(notifier->Subscribe(&subscriber), 0);
        EXPECT_EQ(notifier->Unsubscribe(&subscriber), 0);
      }
    });
  }
  // Other providers' sinks advised and unadvised at the layer meanwhile.
  threads.emplace_back([&] {
    while (!done.load()) {
      TestLocator other_locator;
      result_t other_r = 0;
      // Releasing at once runs the full cycle of worker start, advise, unadvise and stop.
      if (INetworkInfoProvider* other = CreateProvider(other_locator, other_r)) other->Release();
    }
  });
  // Alternates internet (3) and no connection (0), so each delivery differs from the one before
  // and counts as a change.
  for (int i = 0; i < kDeliveries; ++i)
    platform::testing::DeliverConnectivityChange(i % 2 ? 0x0 : 0x40);
  done.store(true);
  for (std::thread& t : threads) t.join();

  // Every change reached the subscriber that stayed, in order.
  const std::vector<ConnectionStatus> seen = staying.seen();
  // The first delivery is 0x40; if the machine was already at internet it changes nothing, which
  // leaves 399 of the 400.
  ASSERT_GE(seen.size(), static_cast<std::size_t>(kDeliveries - 1));
  // Two equal neighbours would mean a lost or repeated change.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << i;
  // Each thread ends its loop with Unsubscribe, and no delivery is running any more, so neither
  // the list nor an old vector still holds a reference.
  for (RecordingSubscriber& subscriber : passing) EXPECT_EQ(subscriber.refs(), 0u);
  EXPECT_EQ(notifier->Unsubscribe(&staying), 0);
  EXPECT_EQ(staying.refs(), 0u);
  notifier->Release();
  provider->Release();
  EXPECT_EQ(platform::testing::AdvisedConnectivitySinks(), 0u);
  EXPECT_EQ(locator.allocator.live_blocks(), 0);
}

}  // namespace
}  // namespace zun::network_services::network_info
