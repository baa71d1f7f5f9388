// The first uses of the getter from many threads at once: every thread gets
// its factory and one root is kept, whichever provider call came first.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "remoting/source/host_objects/file_io_proxy_getter.h"
#include "remoting/source/host_objects/host_root.h"
#include "remoting/source/host_objects/tests/host_doubles.h"
#include "zun/remoting/host_object_proxies.h"

namespace zun::remoting::testing {
namespace {

// Hands out one of two roots, alternating, so that a root stored twice
// would show.
class AlternatingProvider final : public zun::testing::StackObject<host::IHostRootProvider> {
 public:
  result_t GetRoot(host::HostRoot** out) override {
    *out = (calls.fetch_add(1) % 2 == 0) ? first : second;
    return results::kOk;
  }
  host::HostRoot* first = nullptr;
  host::HostRoot* second = nullptr;
  std::atomic<int> calls{0};
};

class ProviderLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == host::IHostRootProvider::kIid) return provider->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  AlternatingProvider* provider = nullptr;
};

TEST(GetterThreads, ConcurrentFirstCallsKeepOneRoot) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    ForgetHostRootForTesting();
    ScriptedRoot a, b;
    AlternatingProvider provider;
    provider.first = &a;
    provider.second = &b;
    ProviderLocator locator;
    locator.provider = &provider;
    std::atomic<bool> go{false};
    std::atomic<int> succeeded{0};
    std::vector<host::HostRoot*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        while (!go.load()) std::this_thread::yield();
        IObjectFactory* factory = nullptr;
        if (GetFileIoProxyFactory(&locator, class_ids::kNfioFileFactory, &factory) ==
                results::kOk &&
            factory)
          succeeded.fetch_add(1);
        seen[i] = HostRootObject();
      });
    }
    go.store(true);
    for (auto& t : threads) t.join();
    EXPECT_EQ(succeeded.load(), kThreads);
    host::HostRoot* kept = HostRootObject();
    ASSERT_TRUE(kept == &a || kept == &b);
    for (host::HostRoot* root : seen) EXPECT_EQ(root, kept);
    EXPECT_GE(provider.calls.load(), 1);
    EXPECT_EQ(provider.refs(), 0u);
    EXPECT_EQ(locator.refs(), 0u);
  }
  ForgetHostRootForTesting();
}

}  // namespace
}  // namespace zun::remoting::testing
