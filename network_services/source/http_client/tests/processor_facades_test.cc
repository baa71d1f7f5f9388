// The facades on a real thread manager: the processing loop runs on a
// manager thread from the facade's creation to its release (which cancels
// what is still attached), the worker pool runs posted tasks, and
// credentials are overwritten before their memory is freed.
#include "network_services/source/http_client/processor_facades.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "network_services/source/http_client/tests/peers_support.h"
#include "platform/curl/curl_binding.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/threads/thread_manager.h"

namespace zun::http_client {
namespace {

using platform::Curl;
using zun::testing::StackObject;

// A locator for the facades under test: it answers a test allocator, a test tracer and, when built
// with `with_threads`, one real thread manager for both the manager and the pool factory ids.
// Facades made from it have to be released before it leaves scope, because its destructor shuts
// that manager down.
class ThreadsLocator final : public StackObject<IServiceLocator> {
 public:
  // The manager is created even without threads; only GetInterface withholds it. Passing `this`
  // here works because the allocator and the tracer are already constructed when the body runs.
  explicit ThreadsLocator(bool with_threads) : with_threads_(with_threads) {
    EXPECT_EQ(CreateObject(this, &manager_), results::kOk);
    const ThreadManagerSettings settings{16, 60000};
    EXPECT_EQ(manager_->Init(&settings), results::kOk);
  }
  // The tracer and the allocator are destroyed after this body, so the manager can still use them
  // while it shuts down.
  ~ThreadsLocator() {
    manager_->Shutdown();
    manager_->Release();
  }
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    if (with_threads_ && (iid == IThreadManager::kIid || iid == IThreadPoolFactory::kIid))
      return manager_->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }

  zun::testing::TestAllocator allocator;
  zun::testing::TestTracer tracer;

 private:
  bool with_threads_;
  services::ThreadManager* manager_ = nullptr;
};

TEST(ProcessorFacades, LoopLivesAsLongAsTheFacade) {
  zun::testing::NetworkSandboxOptions options;
  zun::testing::RunInNetworkSandbox(options, [](zun::testing::NetworkSandbox& box) {
    ASSERT_EQ(platform::LoadCurl(), 0u);
    std::ofstream(box.directory() + "/a.txt") << "a";
    auto peers = testing::StartPeers(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    {
      // The inner scope ends the manager and its threads before the peers are stopped.
      ThreadsLocator locator(true);
      ProcessorFacade* facade = nullptr;
      ASSERT_EQ(CreateObject(&locator, &facade), results::kOk) << locator.tracer.Dump();
      // The test keeps its own reference until the end of the block, so `status` can still be read
      // after the completion was delivered.
      auto* ok = new testing::RecordedCompletion;
      CURL* ok_easy = testing::DroppingEasy("http://127.0.0.1:8080/a.txt");
      ASSERT_EQ(facade->AddRequest(ok, ok_easy), results::kOk);
      EXPECT_EQ(ok->Await(), results::kOk);
      EXPECT_EQ(ok->status, 200);

      auto* hanging = new testing::RecordedCompletion;
      CURL* hanging_easy = testing::DroppingEasy("http://127.0.0.1:8081/");
      ASSERT_EQ(facade->AddRequest(hanging, hanging_easy), results::kOk);
      // The silent peer never answers, and the easy handle's own 30 s limit would also end the
      // transfer, so the exact code is checked to show that the release ended it.
      facade->Release();  // stops the loop: the transfer ends as cancelled
      EXPECT_EQ(hanging->Await(), ResultCode(0x80000051));
      EXPECT_TRUE(locator.tracer.Holds("httpcli\tAsynchronous HTTP processing thread finished"));
      EXPECT_TRUE(locator.tracer.Holds("httpcli\tToken provider is not available"));
      ok->Release();
      hanging->Release();
      // The test owns the easy handles. They are cleaned up only after the facade is gone, since
      // libcurl wants a handle out of its multi handle first.
      Curl().curl_easy_cleanup(ok_easy);
      Curl().curl_easy_cleanup(hanging_easy);
    }
    testing::StopPeers(box, peers);
  });
}

TEST(ProcessorFacades, WithoutThreadsNoFacadeIsMade) {
  // Counted before the locator exists and compared after its scope, so a leaked manager or
  // half-built facade would show as a difference.
  const std::uint32_t live = LiveObjects::Count();
  {
    ThreadsLocator locator(false);
    ProcessorFacade* facade = nullptr;
    EXPECT_EQ(CreateObject(&locator, &facade), results::kNoInterface);
    EXPECT_EQ(facade, nullptr);
    WorkerFacade* worker = nullptr;
    EXPECT_EQ(CreateObject(&locator, &worker), results::kNoInterface);
    EXPECT_TRUE(locator.tracer.Holds("Failed to construct object; result = 0x80000001"))
        << locator.tracer.Dump();
  }
  EXPECT_EQ(LiveObjects::Count(), live);
}

class Flag final : public HeapObject<Flag, ITask> {
 public:
  void Run(void*) override { ran = true; }
  // Atomic because a pool thread writes it while the test thread reads it.
  std::atomic<bool> ran{false};
};

TEST(ProcessorFacades, WorkerRunsPostedTasks) {
  ThreadsLocator locator(true);
  WorkerFacade* worker = nullptr;
  ASSERT_EQ(CreateObject(&locator, &worker), results::kOk);
  auto* task = new Flag;
  InterfacePtr<ITaskHandle> handle;
  ASSERT_EQ(worker->Post(task, handle.Out()), results::kOk);
  // Wait returns after the task has run, which is why the flag can be checked at once.
  EXPECT_EQ(handle->Wait(), results::kOk);
  EXPECT_TRUE(task->ran.load());
  handle.reset();
  worker->Release();
  task->Release();
}

// Keeps a copy of every block's bytes as they were when it was freed.
class InspectingAllocator final : public StackObject<IAllocator> {
 public:
  void* Alloc(std::size_t size) override {
    void* p = std::malloc(size);
    sizes_[p] = size;
    return p;
  }
  void* Realloc(void* p, std::size_t size) override {
    if (p && size == 0) return Free(p), nullptr;
    void* q = std::realloc(p, size);
    // The old entry goes before the new one is set: when realloc returns the same address, the
    // opposite order would erase the size just stored.
    sizes_.erase(p);
    sizes_[q] = size;
    return q;
  }
  void Free(void* p) override {
    if (!p) return;
    // The bytes are copied while the block is still allocated; its length comes from `sizes_`, as
    // free is given none.
    freed.emplace_back(static_cast<char*>(p), sizes_[p]);
    sizes_.erase(p);
    std::free(p);
  }
  std::vector<std::string> freed;

 private:
  std::map<void*, std::size_t> sizes_;
};

TEST(ProcessorFacades, CredentialsAreOverwrittenBeforeTheirMemoryIsFreed) {
  InspectingAllocator allocator;
  {
    string_t narrow("a long enough password 123", &allocator);
    wstring_t wide(u"another long secret value", &allocator);
    WipeCredential(narrow);
    WipeCredential(wide);
    EXPECT_TRUE(narrow.empty());
    EXPECT_TRUE(wide.empty());
  }
  ASSERT_EQ(allocator.freed.size(), 2u);
  // Blocks appear in the order they were freed. The narrow text has 26 characters, and the block
  // may be longer, so only its first 26 bytes are compared.
  EXPECT_EQ(allocator.freed[0].substr(0, 26), std::string(26, 'z'));
  const std::string& wide_bytes = allocator.freed[1];
  // Each of the 25 UTF-16 units takes two bytes; on a little-endian machine the even offsets hold
  // the low byte, the 'z'.
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(wide_bytes[2 * i], 'z') << i;
  std::string plain = "secret-that-leaves-sso-buffer";
  WipeCredential(plain);
  EXPECT_TRUE(plain.empty());
}

}  // namespace
}  // namespace zun::http_client
