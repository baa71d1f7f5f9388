// The provider's status from the kernel's links, addresses and routes, in a
// network namespace of the test's own: a veth pair it makes and changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "network_services/source/network_info/tests/network_info_support.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"

namespace zun::network_services::network_info {
namespace {

using testing::CreateProvider;
using testing::RecordingSubscriber;
using zun::testing::NetworkSandbox;
using zun::testing::RunInNetworkSandbox;
using zun::testing::TestLocator;

bool Ip(const std::string& args) { return std::system(("ip " + args + " >/dev/null 2>&1").c_str()) == 0; }

TEST(ConnectivitySandbox, FollowsLinksAddressesAndRoutes) {
  RunInNetworkSandbox({}, [](NetworkSandbox&) {
    TestLocator locator;
    result_t r = 0;
    INetworkInfoProvider* provider = CreateProvider(locator, r);
    ASSERT_EQ(r, 0) << locator.tracer.Dump();
    INetworkInfoNotifier* notifier = nullptr;
    ASSERT_EQ(provider->QueryInterface(INetworkInfoNotifier::kIid, reinterpret_cast<void**>(&notifier)), 0);
    ConnectionStatus status = 99;
    EXPECT_EQ(provider->GetConnectionStatus(&status), 0);
    EXPECT_EQ(status, kNoConnection);  // loopback only
    RecordingSubscriber subscriber;
    ASSERT_EQ(notifier->Subscribe(&subscriber), 0);

    ASSERT_TRUE(Ip("link add name zv0 type veth peer name zv1"));
    ASSERT_TRUE(Ip("link set zv1 up"));
    ASSERT_TRUE(Ip("link set zv0 up"));
    ASSERT_TRUE(Ip("addr add 192.0.2.1/24 dev zv0"));
    ASSERT_TRUE(Ip("-6 addr add 2001:db8::1/64 dev zv0 nodad"));
    ASSERT_TRUE(subscriber.WaitFor(1)) << locator.tracer.Dump();
    EXPECT_EQ(provider->GetConnectionStatus(&status), 0);
    EXPECT_EQ(status, kLocalNetwork);

    ASSERT_TRUE(Ip("route add default via 192.0.2.254"));
    ASSERT_TRUE(Ip("-6 route add default via 2001:db8::fe"));
    ASSERT_TRUE(subscriber.WaitFor(2));
    EXPECT_EQ(provider->GetConnectionStatus(&status), 0);
    EXPECT_EQ(status, kInternet);

    ASSERT_TRUE(Ip("route del default via 192.0.2.254"));
    ASSERT_TRUE(Ip("-6 route del default via 2001:db8::fe"));
    ASSERT_TRUE(subscriber.WaitFor(3));
    ASSERT_TRUE(Ip("link set zv0 down"));
    ASSERT_TRUE(subscriber.WaitFor(4));
    // Every batch of messages is followed by a dump: give a stray one time
    // to show up before the count is taken.
    EXPECT_FALSE(subscriber.WaitFor(5, 300));
    EXPECT_EQ(subscriber.seen(), (std::vector<ConnectionStatus>{1, 3, 1, 0}));

    EXPECT_EQ(notifier->Unsubscribe(&subscriber), 0);
    notifier->Release();
    provider->Release();
  });
}

}  // namespace
}  // namespace zun::network_services::network_info
