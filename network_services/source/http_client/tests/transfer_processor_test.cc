// The processing loop against peers on 127.0.0.1 inside a network sandbox:
// a python3 file server, a closed port and a server that never answers (for
// removal and stop), and libcurl's codes as results.
#include "network_services/source/http_client/transfer_processor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "network_services/source/http_client/tests/peers_support.h"
#include "platform/curl/curl_binding.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::http_client {
namespace {

using platform::Curl;

// The response is stored before the promise is set, so a thread that has the future's value reads
// a finished record. The order vector has no lock: the two requests that share it complete on the
// processing thread, and the test reads it after joining that thread.
class RecordingRequest final : public HeapObject<RecordingRequest, ITransferCompletion> {
 public:
  explicit RecordingRequest(std::uint64_t number, std::vector<std::uint64_t>* order = nullptr)
      : number_(number), order_(order) {}
  void OnTransferDone(result_t result, const HttpResponseParams& response) override {
    ++completions;
    if (order_) order_->push_back(number_);
    this->response = response;
    done.set_value(result);
  }
  std::uint64_t RequestNumber() const override { return number_; }

  std::promise<result_t> done;
  HttpResponseParams response;
  std::atomic<int> completions{0};

 private:
  std::uint64_t number_;
  std::vector<std::uint64_t>* order_;
};

// A promise hands out its future once, so this works once per request and a second call would
// throw std::future_error. Forty seconds without a completion become a test failure instead of a
// hang.
result_t Await(RecordingRequest* request) {
  auto future = request->done.get_future();
  if (future.wait_for(std::chrono::seconds(40)) != std::future_status::ready) {
    ADD_FAILURE() << "no completion";
    return results::kUnexpected;
  }
  return future.get();
}

TEST(TransferProcessor, CompletesRemovesAndStops) {
  zun::testing::NetworkSandboxOptions options;
  zun::testing::RunInNetworkSandbox(options, [](zun::testing::NetworkSandbox& box) {
    ASSERT_EQ(platform::LoadCurl(), 0u);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // server can be asked for it.
    std::ofstream(box.directory() + "/hello.txt") << "hello\n";
    auto peers = testing::StartPeers(box);
    // A fatal assertion inside a helper leaves only that helper, so the test has to look for
    // failures itself before it goes on.
    ASSERT_FALSE(::testing::Test::HasFailure());

    zun::testing::TestTracer tracer;
    // With no token provider, Impersonate returns at once and the loop keeps the identity of its
    // thread.
    TransferProcessor processor(&tracer, nullptr);
    std::thread loop([&] { processor.Run(); });

    // An answer, then a refused connection.
    auto* ok = new RecordingRequest(1);
    CURL* ok_easy = testing::DroppingEasy("http://127.0.0.1:8080/hello.txt");
    ASSERT_EQ(processor.AddRequest(ok, ok_easy), results::kOk);
    EXPECT_EQ(Await(ok), results::kOk);
    EXPECT_EQ(ok->response.StatusCode, 200);
    EXPECT_EQ(ok->response.ServerAddress, string_t("127.0.0.1"));
    EXPECT_EQ(ok->response.DataContentType, string_t("text/plain"));
    // Await may return while OnTransferDone is still running; the handle is then listed as
    // completing and this call waits for the loop to finish with it.
    processor.RemoveRequest(ok_easy);  // completed already: nothing more
    EXPECT_EQ(ok->completions.load(), 1);

    auto* refused = new RecordingRequest(2);
    CURL* refused_easy = testing::DroppingEasy("http://127.0.0.1:1/");
    ASSERT_EQ(processor.AddRequest(refused, refused_easy), results::kOk);
    // The refused connection ends as CURLE_COULDNT_CONNECT, which maps to this result.
    EXPECT_EQ(Await(refused), ResultCode(0xa0010006));

    // Removal completes before it returns, once.
    auto* hanging = new RecordingRequest(3);
    CURL* hanging_easy = testing::DroppingEasy("http://127.0.0.1:8081/");
    ASSERT_EQ(processor.AddRequest(hanging, hanging_easy), results::kOk);
    for (int i = 0; i < 200 && !tracer.Holds("Req 3: server IP address"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    processor.RemoveRequest(hanging_easy);
    // Checked before Await on purpose: the count must be 1 when RemoveRequest returns, not some
    // time later.
    EXPECT_EQ(hanging->completions.load(), 1);
    EXPECT_EQ(Await(hanging), ResultCode(0x80000051));
    processor.RemoveRequest(hanging_easy);
    EXPECT_EQ(hanging->completions.load(), 1);

    // Stop cancels what is attached, the newest first, and refuses more.
    std::vector<std::uint64_t> order;
    auto* first = new RecordingRequest(4, &order);
    auto* second = new RecordingRequest(5, &order);
    CURL* first_easy = testing::DroppingEasy("http://127.0.0.1:8081/a");
    CURL* second_easy = testing::DroppingEasy("http://127.0.0.1:8081/b");
    ASSERT_EQ(processor.AddRequest(first, first_easy), results::kOk);
    ASSERT_EQ(processor.AddRequest(second, second_easy), results::kOk);
    // The loop may not have attached both requests yet. The order is the same either way: the
    // final pass takes the queue from its back and then the attached ones from their back, so with
    // 4 attached and 5 still queued it gives 5, then 4.
    processor.Stop();
    // The join comes before the order is read, since the processing thread writes it without a
    // lock.
    loop.join();
    EXPECT_EQ(Await(first), ResultCode(0x80000051));
    EXPECT_EQ(Await(second), ResultCode(0x80000051));
    EXPECT_EQ(order, (std::vector<std::uint64_t>{5, 4}));
    auto* late = new RecordingRequest(6);
    // The refusal comes before the handle is touched or the request queued, so a used handle will
    // do here and no completion follows.
    EXPECT_EQ(processor.AddRequest(late, first_easy), results::kInvalidState);
    EXPECT_EQ(late->completions.load(), 0);
    EXPECT_TRUE(tracer.Holds("httpcli\tAsynchronous HTTP processing thread finished"));

    for (RecordingRequest* r : {ok, refused, hanging, first, second, late}) r->Release();
    // Handles are freed only after the loop has ended, when each has been taken off the multi
    // handle.
    for (CURL* e : {ok_easy, refused_easy, hanging_easy, first_easy, second_easy})
      Curl().curl_easy_cleanup(e);
    testing::StopPeers(box, peers);
  });
}

TEST(TransferProcessor, LibcurlCodesBecomeResults) {
  // The last two rows have no case of their own in the switch and get the general failure
  // 0x80000040 from its default.
  const std::pair<CURLcode, std::uint32_t> cases[] = {
      {CURLE_OK, 0},
      {CURLE_URL_MALFORMAT, 0xa0010003},
      {CURLE_COULDNT_RESOLVE_PROXY, 0xa0010004},
      {CURLE_COULDNT_RESOLVE_HOST, 0xa0010005},
      {CURLE_COULDNT_CONNECT, 0xa0010006},
      {CURLE_REMOTE_ACCESS_DENIED, 0x80000045},
      {CURLE_OUT_OF_MEMORY, 0x80000041},
      {CURLE_OPERATION_TIMEDOUT, 0x80000221},
      {CURLE_SSL_CONNECT_ERROR, 0xa0010008},
      {CURLE_ABORTED_BY_CALLBACK, 0x80000059},
      {CURLE_TOO_MANY_REDIRECTS, 0xa0010007},
      {CURLE_PEER_FAILED_VERIFICATION, 0xa0010002},
      {CURLE_SSL_CACERT_BADFILE, 0xa0010001},
      {CURLE_WRITE_ERROR, 0x80000040},
      // 89 is libcurl's own "no connection available", no cancellation.
      {static_cast<CURLcode>(89), 0x80000040},
  };
  for (const auto& [code, result] : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(ResultFromCurlCode(code)), result) << code;
}

}  // namespace
}  // namespace zun::http_client
