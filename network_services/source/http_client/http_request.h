// One HTTP or HTTPS transfer of a client: its easy handle, its proxy walk
// and its completion.
//
// The client constructs a request (the easy handle is built then), starts
// it (it enters the client's outstanding list and the processor's queue),
// and waits for it or lets its callback report the end. When the processor
// reports a transfer, the request either finishes or, after a 305 or 407 or
// a proxy that could not be reached, tries again with other credentials or
// the next proxy on the worker pool. Every request has a number, unique in
// the process, that its trace lines carry.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "network_services/source/http_client/easy_setup.h"
#include "network_services/source/http_client/processor_facades.h"
#include "network_services/source/http_client/transfer_callbacks.h"
#include "network_services/source/http_client/transfer_processor.h"
#include "zun/network/http_client.h"
#include "zun/network/proxy_interfaces.h"
#include "zun/rtl/object.h"

namespace zun::http_client {

class ClientImpl;

struct RequestInputs {
  const wstring_t* url = nullptr;
  const HttpRequestParams* params = nullptr;
  IServiceLocator* locator = nullptr;
  ClientImpl* client = nullptr;
  std::uint32_t type = 0;
  IIO* input = nullptr;
  IIO* output = nullptr;
  IHttpRequestCallback* callback = nullptr;  // null: the caller waits
  IProcessorFacade* processor = nullptr;
  IWorkerFacade* worker = nullptr;
  IProxySettingsProvider* provider = nullptr;  // null: the client's proxy settings
  IProxyCredentials* credentials = nullptr;
  std::string cipher_list;
  bool allow_reuse = true;
  std::uint32_t requester_id = 0;
};

class HttpRequest final : public HeapObject<HttpRequest, ITransferCompletion> {
 public:
  // Builds the easy handle; throws what the set-up refuses (0x80000046 for
  // bad input, 0xa0010003 for a URL libcurl cannot parse).
  HttpRequest(const RequestInputs& inputs, ITracer* tracer);
  ~HttpRequest();

  // Into the client's outstanding list and the processor's queue.
  void Start();

  // Until the request finished (its callback, if any, returned): 0;
  // 0x8000006a from inside its own callback (the wait could never end).
  result_t Wait();
  // 0x80000221 when `milliseconds` ran out first (the request goes on).
  result_t WaitFor(std::uint32_t milliseconds);
  // Ends the transfer (reported as 0x80000051 unless it had ended) and
  // waits for the request's end; 0.
  result_t Cancel();
  // The counts; 0 while the request runs, 1 once it finished.
  result_t GetProgress(HttpProgressInfo* out);

  result_t result() const;
  HttpResponseParams response() const;
  std::uint64_t number() const { return number_; }

  // Called by the client's destruction: the client goes away.
  void ForgetClient();

  void OnTransferDone(result_t result, const HttpResponseParams& response) override;
  std::uint64_t RequestNumber() const override { return number_; }

 private:
  class Step;
  using StepFunction = void (HttpRequest::*)();

  // Under the lock.
  void Post(StepFunction step);
  void FinishLocked();
  void Retry(bool next_proxy_line);
  void SetProxyFromSettings(const HttpProxySettings& proxy);
  void SetProxyFromList();
  std::string ProxyText() const;
  bool ProxyInUse() const;
  void Rewind();
  HttpRequestInfo RequestInfo() const;
  bool OnNotifyingThread() const { return notifying_thread_.load() == std::this_thread::get_id(); }

  // Posted steps, on the worker pool.
  void TrySpecifiedProxy();
  void AuthenticateWithProxy();
  void Notify();
  // The end of a finished request: the client's list, the event.
  void EndLocked();

  const std::uint64_t number_;
  ITracer* tracer_;
  InterfacePtr<ITracer> tracer_ref_;
  InterfacePtr<IAllocator> allocator_;
  ClientImpl* client_;
  const std::uint32_t type_;
  const wstring_t url_;
  const std::string narrow_url_;
  HttpRequestParams params_;
  InterfacePtr<IIO> input_;
  InterfacePtr<IIO> output_;
  result_t result_ = results::kOk;
  HttpResponseParams response_;
  InterfacePtr<IHttpRequestCallback> callback_;
  InterfacePtr<IProcessorFacade> processor_;
  InterfacePtr<IWorkerFacade> worker_;
  ResponseHeaders headers_;
  TransferProgress progress_;
  DebugTarget debug_;
  // Keeps libcurl's global state and the multi handle until the easy handle
  // is gone; `processor_` is cleared by Cancel.
  InterfacePtr<IProcessorFacade> keeper_;
  EasyHandle easy_;
  InterfacePtr<ITaskHandle> pending_;
  bool started_ = false;
  bool finishing_ = false;
  bool finished_ = false;  // the event
  std::condition_variable finished_changed_;
  mutable std::mutex lock_;
  InterfacePtr<IHttpProxyCredentialsPrompt> prompt_;
  HttpProxySettings proxy_;
  ProxyRecord record_;  // the proxy of the last try (credentials wiped once applied)
  InterfacePtr<IProxySettingsProvider> provider_;
  InterfacePtr<IProxyCredentials> credentials_;
  const std::uint32_t requester_id_;
  ProxyList proxies_;
  std::size_t proxy_index_ = 0;
  std::atomic<std::thread::id> notifying_thread_{};
};

// What CreateRequest hands out: the request's wait, cancel and progress.
// Its last release cancels the request.
class HttpRequestHandle final
    : public HeapObject<HttpRequestHandle, IHttpRequestHandle, IHttpRequestProgress> {
 public:
  explicit HttpRequestHandle(HttpRequest* request) : request_(request) {}
  ~HttpRequestHandle();

  result_t Wait() noexcept override { return request_->Wait(); }
  result_t WaitFor(std::uint32_t milliseconds) noexcept override {
    return request_->WaitFor(milliseconds);
  }
  result_t Cancel() noexcept override { return request_->Cancel(); }
  result_t GetProgress(HttpProgressInfo* out) noexcept override {
    return request_->GetProgress(out);
  }

 private:
  InterfacePtr<HttpRequest> request_;
};

// The method's name in trace lines ("HTTP GET", ..., "UNKNOWN").
const char* RequestTypeName(std::uint32_t type) noexcept;
// The URL without its user information ("user:password@").
wstring_t UrlForTrace(const wstring_t& url);

}  // namespace zun::http_client
