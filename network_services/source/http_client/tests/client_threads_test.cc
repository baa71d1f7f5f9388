// Eight threads send 50 requests each on one client, synchronous and
// asynchronous, cancelling some while they run: each asynchronous request
// reaches its callback exactly once, and the client and its factory go
// away with nothing left.
#include "network_services/source/http_client/client_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "network_services/source/http_client/http_client_factory.h"
#include "network_services/source/http_client/tests/peers_support.h"
#include "zun/rtl/live_objects.h"

namespace zun::http_client {
namespace {

// One object serves all asynchronous requests, so its counters are atomic. A failure with a code
// other than 0x80000051 raises calls but neither succeeded nor cancelled, which makes the sum
// compared at the end fall short.
class CountingCallback final : public HeapObject<CountingCallback, IHttpRequestCallback> {
 public:
  void OnRequestSucceeded(const HttpRequestInfo*, const HttpResponseParams* response, IIO*) override {
    if (response->StatusCode == 200) ++succeeded;
    ++calls;
  }
  void OnRequestFailed(const HttpRequestInfo*, result_t result) override {
    if (result == ResultCode(0x80000051)) ++cancelled;
    ++calls;
  }
  std::atomic<int> calls{0}, succeeded{0}, cancelled{0};
};

TEST(HttpClientThreads, ManyThreadsShareOneClient) {
  zun::testing::NetworkSandboxOptions options;
  options.time_limit_ms = 240000;
  zun::testing::RunInNetworkSandbox(options, [](zun::testing::NetworkSandbox& box) {
    std::filesystem::create_directories(box.directory() + "/www/slow");
    std::ofstream(box.directory() + "/www/hello.txt") << "hello\n";
    std::ofstream(box.directory() + "/www/slow/big.bin") << std::string(64 * 1024, 's');
    auto nginx = testing::StartNginx(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // Counted before the test creates its own objects; the inner block makes the locator and the
    // pointers go before the count is compared again.
    const std::uint32_t live = LiveObjects::Count();
    {
      testing::ClientLocator locator;
      locator.tracer.set_max_level(500);
      HttpClientFactory* made = nullptr;
      ASSERT_EQ(CreateObject(&locator, &made), results::kOk);
      auto factory = InterfacePtr<IHttpClientFactory>::Adopt(made);
      InterfacePtr<IHttpClient> client;
      ASSERT_EQ(factory->CreateClient(client.Out()), results::kOk);
      factory.reset();  // the client holds it

      constexpr int kThreads = 8, kEach = 50;
      std::atomic<int> sync_ok{0}, async_started{0}, async_waited{0}, unexpected{0};
      auto* callback = new CountingCallback;
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while threads start; the rest is shared by
        // reference and outlives the threads, which are joined in the same block.
        threads.emplace_back([&, t] {
          const std::uint32_t get = http_request_type::kGet;
          HttpRequestParams params;
          for (int i = 0; i < kEach; ++i) {
            // One thread gets 12 or 13 requests of a kind, but over t = 0 to 7 each kind comes to
            // exactly 100 of the 400, the kThreads * kEach / 4 expected below.
            const int kind = (t + i) % 4;
            if (kind == 0) {
              HttpResponseParams response;
              const result_t r = client->SendRequest(wstring_t(u"http://127.0.0.1:8090/hello.txt"), &params,
                                                     &get, nullptr, nullptr, &response);
              if (r == results::kOk && response.StatusCode == 200) ++sync_ok; else ++unexpected;
              continue;
            }
            const wstring_t url(kind == 1 ? u"http://127.0.0.1:8090/hello.txt"
                                          : u"http://127.0.0.1:8090/slow/big.bin");
            InterfacePtr<IHttpRequestHandle> handle;
            // Kind 3 asks for no handle, so this thread can neither wait for the request nor
            // cancel it.
            if (client->CreateRequest(url, &params, &get, nullptr, nullptr, callback,
                                      kind == 3 ? nullptr : handle.Out()) != results::kOk) {
              ++unexpected;
              continue;
            }
            ++async_started;
            if (kind == 1) {
              if (handle->Wait() == results::kOk) ++async_waited;
            } else if (kind == 2) {
              // Sleeps of 0, 1 or 2 ms vary the moment of the cancel: thread 0 comes here with i =
              // 2, 6, 10 and sleeps 2, 0, 1 ms.
              std::this_thread::sleep_for(std::chrono::milliseconds(i % 3));
              handle->Cancel();
              ++async_waited;
            }
          }
        });
      }
      for (auto& thread : threads) thread.join();
      client.reset();  // cancels what runs still and waits for it
      EXPECT_EQ(unexpected.load(), 0);
      EXPECT_EQ(sync_ok.load(), kThreads * kEach / 4);
      // Both sides are 300 when nothing was unexpected. The counters are final only because the
      // client was released first; a lost callback leaves calls too low, a repeated one too high.
      EXPECT_EQ(callback->calls.load(), async_started.load());
      EXPECT_EQ(callback->succeeded.load() + callback->cancelled.load(), async_started.load());
      EXPECT_GE(callback->cancelled.load(), kThreads * kEach / 4);  // every slow one
      // The test keeps its own reference until here so that the counters can be read after the
      // client is gone.
      callback->Release();
    }
    EXPECT_EQ(LiveObjects::Count(), live);
    box.StopPeer(nginx);
  });
}

}  // namespace
}  // namespace zun::http_client
