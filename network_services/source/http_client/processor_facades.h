// The two objects a client factory shares with its clients and requests:
//   - ProcessorFacade: libcurl's global state for its life, and the
//     transfer processor whose loop runs on a thread of the host's thread
//     manager from construction to destruction;
//   - WorkerFacade: a pool of at most four threads for the requests' posted
//     work (proxy retries, callback notifications).
// Beside them, WipeCredential: credentials are overwritten before their
// memory goes back.
#pragma once

#include <curl/curl.h>

#include <future>
#include <memory>
#include <string>

#include "network_services/source/http_client/transfer_processor.h"
#include "zun/rtl/object.h"
#include "zun/rtl/string.h"
#include "zun/system/threads.h"

namespace zun::http_client {

struct IProcessorFacade : IObject {
  static constexpr iid_t kIid = 0x1353b297;
  virtual result_t AddRequest(ITransferCompletion* request, CURL* easy) = 0;
  virtual void RemoveRequest(CURL* easy) = 0;

 protected:
  ~IProcessorFacade() = default;
};

struct IWorkerFacade : IObject {
  static constexpr iid_t kIid = 0x298c8ce6;
  // Queues `task`; `handle` (may be null) lets the caller wait for it.
  virtual result_t Post(ITask* task, ITaskHandle** handle) = 0;

 protected:
  ~IWorkerFacade() = default;
};

class ProcessorFacade final : public ServiceObject<ProcessorFacade, IProcessorFacade> {
 public:
  explicit ProcessorFacade(IServiceLocator* locator);
  ~ProcessorFacade();
  // libcurl's global initialisation, the processor, its loop on a thread
  // manager thread (interface 0x7e948c48 of the locator).
  result_t Construct();

  result_t AddRequest(ITransferCompletion* request, CURL* easy) noexcept override;
  void RemoveRequest(CURL* easy) noexcept override;

 private:
  class LoopTask;

  bool curl_initialised_ = false;
  std::shared_ptr<TransferProcessor> processor_;
  InterfacePtr<LoopTask> loop_;
  std::future<void> loop_ended_;  // valid once the loop was handed to a thread
};

class WorkerFacade final : public ServiceObject<WorkerFacade, IWorkerFacade> {
 public:
  explicit WorkerFacade(IServiceLocator* locator) : ServiceObject(locator) {}
  ~WorkerFacade();
  // The pool, from the locator's IThreadPoolFactory.
  result_t Construct();

  result_t Post(ITask* task, ITaskHandle** handle) noexcept override;

 private:
  InterfacePtr<IThreadPool> pool_;
};

// Overwrites every character with 'z', then frees the string's memory.
void WipeCredential(wstring_t& text) noexcept;
void WipeCredential(string_t& text) noexcept;
void WipeCredential(std::string& text) noexcept;

}  // namespace zun::http_client
