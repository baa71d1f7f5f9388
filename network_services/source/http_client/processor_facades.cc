#include "network_services/source/http_client/processor_facades.h"

#include <algorithm>
#include <mutex>

#include "platform/curl/curl_binding.h"
#include "zun/network/proxy_interfaces.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/system/shutdown.h"

namespace zun::http_client {
namespace {

using platform::Curl;

constexpr char kTag[] = "httpcli\t";

// libcurl's global state counts its users; calls are not thread-safe.
std::mutex g_curl_global_lock;

void CurlGlobalCleanup() {
  std::lock_guard guard(g_curl_global_lock);
  Curl().curl_global_cleanup();
}

}  // namespace

// The processing loop as a thread manager task; tells when it has ended.
// It shares the processor with the facade, so that a facade released on
// the processing thread itself (from a completion) can leave the end of the
// loop, and libcurl's clean-up, to the task.
class ProcessorFacade::LoopTask final : public HeapObject<LoopTask, ITask> {
 public:
  explicit LoopTask(std::shared_ptr<TransferProcessor> processor)
      : processor_(std::move(processor)) {}
  void Run(void*) override {
    processor_->Run();
    processor_.reset();
    if (cleanup_on_end.load()) CurlGlobalCleanup();
    ended_.set_value();
  }
  std::future<void> Ended() { return ended_.get_future(); }

  std::atomic<bool> cleanup_on_end{false};

 private:
  std::shared_ptr<TransferProcessor> processor_;
  std::promise<void> ended_;
};

namespace {

constexpr ThreadPoolSettings kWorkerPool{0, 4, thread_limits::kUnboundedQueue, 0, true};

template <class S>
void Wipe(S& text) noexcept {
  std::fill(text.data(), text.data() + text.size(), 'z');
  // Keeps the writes from being dropped as dead stores.
  asm volatile("" : : "r"(text.data()) : "memory");
}

}  // namespace

ProcessorFacade::ProcessorFacade(IServiceLocator* locator) : ServiceObject(locator) {}

result_t ProcessorFacade::Construct() {
  return Guarded(tracer(), kTag, [&] {
    if (const std::uint32_t loaded = platform::LoadCurl(); loaded != 0) {
      ZUN_TRACE_ERROR(tracer()) << "httpcli\tCan not create HttpClientFactory: libcurl is not "
                                   "available: "
                                << loaded;
      return results::kNotSupported;
    }
    {
      std::lock_guard guard(g_curl_global_lock);
      const CURLcode code = Curl().curl_global_init(CURL_GLOBAL_DEFAULT);
      if (code != CURLE_OK) {
        ZUN_TRACE_ERROR(tracer())
            << "httpcli\tCan not create HttpClientFactory: curl initialization failed with code "
            << static_cast<std::int32_t>(code);
        return results::kUnexpected;
      }
      curl_initialised_ = true;
    }
    InterfacePtr<ITokenProvider> tokens;
    if (Failed(locator()->GetInterface(ITokenProvider::kIid, 0, tokens.OutVoid()))) {
      tokens.reset();
      ZUN_TRACE(tracer(), 600) << "httpcli\tToken provider is not available";
    } else {
      ZUN_TRACE(tracer(), 600) << "httpcli\tToken provider is available";
    }
    processor_ = std::make_shared<TransferProcessor>(tracer(), tokens.get());
    InterfacePtr<IThreadManager> threads;
    ZUN_THROW_IF_FAILED(locator()->GetInterface(IThreadManager::kIid, 0, threads.OutVoid()));
    auto* task = new LoopTask(processor_);
    loop_ = InterfacePtr<LoopTask>::Adopt(task);
    std::future<void> ended = task->Ended();
    if (const result_t r = threads->RunTask(task); Failed(r)) {
      loop_.reset();
      ZUN_THROW_IF_FAILED(r);
    }
    loop_ended_ = std::move(ended);
    return results::kOk;
  });
}

ProcessorFacade::~ProcessorFacade() {
  if (processor_) processor_->Stop();
  if (loop_ended_.valid() && processor_->OnLoopThread()) {
    // Released from a completion: the loop ends when this returns to it.
    loop_->cleanup_on_end.store(curl_initialised_);
    return;
  }
  if (loop_ended_.valid()) loop_ended_.wait();
  processor_.reset();
  if (curl_initialised_) CurlGlobalCleanup();
}

result_t ProcessorFacade::AddRequest(ITransferCompletion* request, CURL* easy) noexcept {
  if (!ZUN_INTERNAL_CHECK(processor_ != nullptr)) return results::kInvalidState;
  return processor_->AddRequest(request, easy);
}

void ProcessorFacade::RemoveRequest(CURL* easy) noexcept {
  if (!ZUN_INTERNAL_CHECK(processor_ != nullptr)) return;
  processor_->RemoveRequest(easy);
}

result_t WorkerFacade::Construct() {
  return Guarded(tracer(), kTag, [&] {
    InterfacePtr<IThreadPoolFactory> pools;
    ZUN_THROW_IF_FAILED(locator()->GetInterface(IThreadPoolFactory::kIid, 0, pools.OutVoid()));
    ZUN_THROW_IF_FAILED(pools->CreateThreadPool(&kWorkerPool, nullptr, pool_.Out()));
    return results::kOk;
  });
}

WorkerFacade::~WorkerFacade() {
  if (!pool_) return;
  InterfacePtr<IShutdown> stop;
  if (!Failed(pool_->QueryInterface(IShutdown::kIid, stop.OutVoid())) && stop) stop->Shutdown();
}

result_t WorkerFacade::Post(ITask* task, ITaskHandle** handle) noexcept {
  return pool_->AddTask(task, handle);
}

void WipeCredential(wstring_t& text) noexcept {
  Wipe(text);
  wstring_t().swap(text);
}

void WipeCredential(string_t& text) noexcept {
  Wipe(text);
  string_t().swap(text);
}

void WipeCredential(std::string& text) noexcept {
  Wipe(text);
  text.clear();
  text.shrink_to_fit();
}

}  // namespace zun::http_client
