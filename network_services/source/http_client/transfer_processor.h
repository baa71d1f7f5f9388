// All transfers of one client factory on one libcurl multi handle, driven
// by one processing thread (the thread that calls Run).
//
// libcurl's multi handle belongs to that thread alone: AddRequest and
// RemoveRequest, called on request threads, queue their change and wake
// the thread out of curl_multi_poll (the one multi call that other threads
// may make), so the thread never waits while holding the lock and no socket
// limit applies. A transfer that ends, is removed or is still attached at
// Stop completes its request once, outside the lock, so a request may add
// or remove itself from its completion.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "zun/network/http_records.h"
#include "zun/network/proxy_interfaces.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/trace.h"

namespace zun::http_client {

// What a request gives the processor with its easy handle.
struct ITransferCompletion : IObject {
  static constexpr iid_t kIid = 0x2e37edde;
  // The transfer's result (0 whenever the server answered) with
  // DataContentType, StatusCode and ServerAddress filled.
  virtual void OnTransferDone(result_t result, const HttpResponseParams& response) = 0;
  // The number the request's trace lines carry.
  virtual std::uint64_t RequestNumber() const = 0;

 protected:
  ~ITransferCompletion() = default;
};

// libcurl's code as a result: 0xa0010001 to 0xa0010008 for certificate,
// URL, resolution, connection, redirect and TLS failures, 0x80000221 for a
// time-out, 0x80000040 for anything else without a code of its own.
result_t ResultFromCurlCode(CURLcode code) noexcept;

class TransferProcessor {
 public:
  // `tokens` (may be null) gives the user token the thread runs under while
  // transfers are attached. Throws when libcurl gives no multi handle.
  TransferProcessor(ITracer* tracer, ITokenProvider* tokens);
  ~TransferProcessor();
  TransferProcessor(const TransferProcessor&) = delete;
  TransferProcessor& operator=(const TransferProcessor&) = delete;

  // Attaches `easy` (holding `request` until it completes); 0x8000006a once
  // stopped.
  result_t AddRequest(ITransferCompletion* request, CURL* easy);
  // Detaches a transfer that has not completed and completes it as
  // cancelled (0x80000051) before returning; nothing for any other handle.
  void RemoveRequest(CURL* easy);

  // The processing loop, until Stop; then every attached transfer
  // completes as cancelled.
  void Run();
  void Stop();
  // Whether the caller is the thread in Run.
  bool OnLoopThread() const noexcept { return loop_thread_.load() == std::this_thread::get_id(); }

 private:
  struct Attached {
    CURL* easy;
    InterfacePtr<ITransferCompletion> request;
  };
  struct Done {
    CURL* easy;
    InterfacePtr<ITransferCompletion> request;
    CURLcode code;
    bool cancelled;
  };

  // Under the lock, on the processing thread.
  void ApplyQueuedLocked(std::vector<Done>& done);
  void DetachLocked(std::size_t index, std::vector<Done>& done, CURLcode code, bool cancelled);
  void Complete(Done& done);
  void Impersonate();

  ITracer* tracer_;
  InterfacePtr<ITokenProvider> tokens_;
  InterfacePtr<IUserToken> revert_;
  CURLM* multi_ = nullptr;

  std::mutex lock_;
  std::condition_variable removed_;
  std::vector<Attached> attached_;  // on the multi handle, in the order of addition
  std::vector<Attached> to_add_;
  std::vector<CURL*> to_remove_;
  std::vector<CURL*> completing_;  // detached, being completed outside the lock
  bool impersonation_needed_ = true;
  std::atomic<bool> stop_{false};
  std::atomic<std::thread::id> loop_thread_{};
};

}  // namespace zun::http_client
