// Eight threads add and remove transfers on one processor while it runs:
// every request completes exactly once, removed ones as cancelled.
#include "network_services/source/http_client/transfer_processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "network_services/source/http_client/tests/peers_support.h"
#include "platform/curl/curl_binding.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::http_client {
namespace {

using platform::Curl;

// The result is stored before the count is raised and the promise set, so a worker that saw the
// future ready reads the final value. Only the first completion sets the promise: a second one
// raises the count for the test to find, where another set_value would throw.
class CountingRequest final : public HeapObject<CountingRequest, ITransferCompletion> {
 public:
  void OnTransferDone(result_t result, const HttpResponseParams&) override {
    last = result;
    if (completions.fetch_add(1) == 0) done.set_value();
  }
  std::uint64_t RequestNumber() const override { return 0; }

  std::promise<void> done;
  std::atomic<int> completions{0};
  std::atomic<result_t> last{results::kOk};
};

// Eight workers with 50 transfers each make 400 completions on one loop. Workers only count
// failures in an atomic, which the main thread checks once after all joins.
TEST(TransferProcessorThreads, AddsAndRemovesFromManyThreads) {
  zun::testing::NetworkSandboxOptions options;
  options.time_limit_ms = 180000;
  zun::testing::RunInNetworkSandbox(options, [](zun::testing::NetworkSandbox& box) {
    ASSERT_EQ(platform::LoadCurl(), 0u);
    std::ofstream(box.directory() + "/one.txt") << "1";
    auto peers = testing::StartPeers(box);
    ASSERT_FALSE(::testing::Test::HasFailure());

    zun::testing::TestTracer tracer;
    tracer.set_max_level(600);
    TransferProcessor processor(&tracer, nullptr);
    std::thread loop([&] { processor.Run(); });
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
      workers.emplace_back([&, t] {
        for (int i = 0; i < 50; ++i) {
          auto* request = new CountingRequest;
          CURL* easy = testing::DroppingEasy("http://127.0.0.1:8080/one.txt");
          auto done = request->done.get_future();
          if (Failed(processor.AddRequest(request, easy))) ++failures;
          // Spreads removals over the threads: worker 0 cancels rounds 0, 3, 6 and so on, worker 1
          // rounds 2, 5, 8, so each cancels 16 or 17 of its 50.
          const bool cancel = (i + t) % 3 == 0;
          // Coming right after the add, the removal may find the transfer queued, attached,
          // completing or done, which is why both success and cancellation are accepted below.
          if (cancel) processor.RemoveRequest(easy);
          if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) ++failures;
          // The future is ready before OnTransferDone has returned, so this also waits until the
          // loop is through with the handle that is freed below.
          processor.RemoveRequest(easy);  // after completion: nothing
          if (request->completions.load() != 1) ++failures;
          const result_t last = request->last.load();
          if (last != results::kOk && last != ResultCode(0x80000051)) ++failures;
          if (cancel && request->completions.load() != 1) ++failures;
          request->Release();
          Curl().curl_easy_cleanup(easy);
        }
      });
    }
    // Workers are joined before Stop, as a stopped processor would refuse their remaining
    // requests.
    for (auto& w : workers) w.join();
    processor.Stop();
    loop.join();
    EXPECT_EQ(failures.load(), 0);
    testing::StopPeers(box, peers);
  });
}

}  // namespace
}  // namespace zun::http_client
