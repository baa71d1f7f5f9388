// The network info provider and its detector, through the network list
// manager's seam: the mapping of connectivity values, the creation's
// failures, and the subscribers.
#include <gtest/gtest.h>

#include <dirent.h>

#include "network_services/source/network_info/network_info_provider_impl.h"
#include "network_services/source/network_info/tests/network_info_support.h"
#include "network_services/source/network_info/vista_net_detector.h"
#include "platform/netlist/network_list_testing.h"

namespace zun::network_services::network_info {
namespace {

using testing::CreateProvider;
using testing::RecordingSubscriber;
using zun::testing::TestLocator;

// Each thread of the process has one entry in this directory; the names "." and ".." are left out
// by their first character. The result is 0 if the directory cannot be opened.
int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

TEST(NetworkInfoDetector, MapsConnectivityToStatus) {
  TestLocator locator;
  auto* detector = new VistaNetDetector(&locator.tracer);
  // Takes the reference that the Release at the end gives back; that Release deletes the detector.
  detector->AddRef();
  // Bits 0x1 and 0x2 alone count as no connection. 0x41 shows that they do not disturb the
  // internet bit, and 0x430 that internet wins when local bits are set as well.
  const struct {
    std::uint32_t connectivity;
    ConnectionStatus status;
  } kCases[] = {{0x0, 0}, {0x1, 0}, {0x2, 0}, {0x10, 1}, {0x20, 1}, {0x200, 1},
                {0x40, 3}, {0x41, 3}, {0x400, 3}, {0x430, 3}};
  for (const auto& c : kCases)
    EXPECT_EQ(detector->NlmConnectivity2ConnectionStatus(c.connectivity), c.status)
        << std::hex << c.connectivity;
  // Starts as a non-null value, so the null seen below must have been written by QueryInterface.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(detector->QueryInterface(platform::kIidINetworkEvents, &out), platform::kENoInterface);
  EXPECT_EQ(out, nullptr);
  detector->Release();
}

TEST(NetworkInfoProvider, FailedVersionQueryTurnsItOff) {
  TestLocator locator;
  NetworkInfoProviderImpl::SetVersionQueryForTesting(
      [](platform::SystemVersion*) { return results::kUnspecified; });
  // Counted before the creation: Construct has to return before it makes the worker, so the number
  // must not change.
  const int threads = ThreadCount();
  result_t r = 0;
  INetworkInfoProvider* provider = CreateProvider(locator, r);
  // The query is shared by the whole process; left in place, it would make the creations in later
  // tests fail too.
  NetworkInfoProviderImpl::SetVersionQueryForTesting(nullptr);
  EXPECT_EQ(r, results::kNotSupported);
  EXPECT_EQ(provider, nullptr);
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_TRUE(locator.tracer.Holds("Unable to get OS version, result = 0x8000004b"));
  EXPECT_TRUE(locator.tracer.Holds("Information about network do not provided on current OS version"));
  EXPECT_EQ(platform::testing::AdvisedConnectivitySinks(), 0u);
}

// A failed connectivity query after the advise must not leave the sink
// advised: the provider is gone when the layer calls it next.
TEST(NetworkInfoProvider, FailedConnectivityQueryLeavesNoSinkAdvised) {
  TestLocator locator;
  platform::testing::SetConnectivityQueryFailure(platform::kEFail);
  result_t r = 0;
  INetworkInfoProvider* provider = CreateProvider(locator, r);
  platform::testing::SetConnectivityQueryFailure(0);
  EXPECT_EQ(r, results::kNotSupported);
  EXPECT_EQ(provider, nullptr);
  EXPECT_TRUE(locator.tracer.Holds("ndet\tVistaNetDetector, get connectivity error: 0x80004005"));
  // Initialize sets the value back to 0 after the failed query, so the trace shows 0x0 along with
  // the error.
  EXPECT_TRUE(locator.tracer.Holds("ndet\tVistaNetDetector::Initialize: initial connectivity = 0x0"));
  EXPECT_EQ(platform::testing::AdvisedConnectivitySinks(), 0u);
  // ConnectivityChanged writes a trace line when it is called, so an unchanged count shows that
  // the delivery reached no detector of this locator.
  const std::size_t lines = locator.tracer.lines().size();
  platform::testing::DeliverConnectivityChange(0x40);  // a freed sink would be met here
  EXPECT_EQ(locator.tracer.lines().size(), lines);
}

// Gives each test a live provider through both of its interfaces. The starting status depends on
// the machine, so the tests work relative to initial_ and not to a fixed value.
class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    result_t r = 0;
    provider_ = CreateProvider(locator_, r);
    ASSERT_EQ(r, 0) << locator_.tracer.Dump();
    ASSERT_EQ(provider_->QueryInterface(INetworkInfoNotifier::kIid, reinterpret_cast<void**>(&notifier_)), 0);
    provider_->GetConnectionStatus(&initial_);
  }
  void TearDown() override {
    // Either pointer may be null here: SetUp can stop early, and a test that releases an interface
    // itself clears the pointer to prevent a second Release.
    if (notifier_) notifier_->Release();
    if (provider_) provider_->Release();
    EXPECT_EQ(platform::testing::AdvisedConnectivitySinks(), 0u);
  }
  // Drives the status through the detector: to `other` and back.
  ConnectionStatus Other() const { return initial_ == kInternet ? kNoConnection : kInternet; }
  // The reverse of the detector's mapping, with one bit for each status: 3 gives 0x40, 1 gives
  // 0x20 and 0 gives 0.
  static std::uint32_t ConnectivityOf(ConnectionStatus s) { return s == kInternet ? 0x40 : s == 1 ? 0x20 : 0; }

  TestLocator locator_;
  INetworkInfoProvider* provider_ = nullptr;
  INetworkInfoNotifier* notifier_ = nullptr;
  ConnectionStatus initial_ = 0;
};

TEST_F(ProviderTest, NotifiesOncePerChangeAndPerEntry) {
  RecordingSubscriber twice, once;
  ASSERT_EQ(notifier_->Subscribe(&twice), 0);
  ASSERT_EQ(notifier_->Subscribe(&twice), 0);
  ASSERT_EQ(notifier_->Subscribe(&once), 0);
  platform::testing::DeliverConnectivityChange(ConnectivityOf(Other()));
  platform::testing::DeliverConnectivityChange(ConnectivityOf(Other()));  // a repeat: nobody
  // Two entries hear the first delivery once each; the repeat equals the stored status and stops
  // in OnStatusChanged.
  EXPECT_EQ(twice.seen(), (std::vector<ConnectionStatus>{Other(), Other()}));
  EXPECT_EQ(once.seen(), (std::vector<ConnectionStatus>{Other()}));
  ConnectionStatus status = 99;
  EXPECT_EQ(provider_->GetConnectionStatus(&status), 0);
  EXPECT_EQ(status, Other());

  EXPECT_EQ(notifier_->Unsubscribe(&twice), 0);
  platform::testing::DeliverConnectivityChange(ConnectivityOf(initial_));
  // One of the two entries is left, so going back to the initial status adds one call to the two
  // before.
  EXPECT_EQ(twice.seen().size(), 3u);
  EXPECT_EQ(notifier_->Unsubscribe(&twice), 0);
  // Both entries are gone by now, so a third removal finds nothing.
  EXPECT_EQ(notifier_->Unsubscribe(&twice), results::kNotFound);
  EXPECT_EQ(notifier_->Unsubscribe(&once), 0);
  EXPECT_EQ(twice.refs(), 0u);
  EXPECT_EQ(once.refs(), 0u);
}

TEST_F(ProviderTest, SubscriberLeavingMidDeliveryStillLetsTheOthersHear) {
  RecordingSubscriber leaving, after;
  // Runs inside the delivery, which works without the list's lock, so Unsubscribe can take it. The
  // delivery holds the current vector, so Remove installs a copy without this subscriber and the
  // loop goes on over the old one.
  leaving.on_call = [&](RecordingSubscriber* self) { EXPECT_EQ(notifier_->Unsubscribe(self), 0); };
  ASSERT_EQ(notifier_->Subscribe(&leaving), 0);
  ASSERT_EQ(notifier_->Subscribe(&after), 0);
  platform::testing::DeliverConnectivityChange(ConnectivityOf(Other()));
  platform::testing::DeliverConnectivityChange(ConnectivityOf(initial_));
  // The call in which it left is still recorded, as on_call runs before the status is stored; the
  // second delivery no longer finds it.
  EXPECT_EQ(leaving.seen().size(), 1u);
  EXPECT_EQ(after.seen().size(), 2u);
  EXPECT_EQ(notifier_->Unsubscribe(&after), 0);
}

TEST_F(ProviderTest, SecondInterfaceReleasesTheObject) {
  // Both interfaces share one count: the creation and SetUp's QueryInterface make two references.
  EXPECT_EQ(provider_->Release(), 1u);  // the notifier's reference is left
  provider_ = nullptr;
  void* other = nullptr;
  // A refused interface must not add a reference, or the next Release would not return 0.
  EXPECT_EQ(notifier_->QueryInterface(0x12345678, &other), results::kNoInterface);
  EXPECT_EQ(notifier_->Release(), 0u);
  notifier_ = nullptr;
  EXPECT_EQ(locator_.allocator.live_blocks(), 0);
}

}  // namespace
}  // namespace zun::network_services::network_info
