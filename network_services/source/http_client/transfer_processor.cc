/*
 * Runs many libcurl transfers on one thread, the one that calls Run. Other threads only put work
 * in queues under the lock and wake the loop, which applies the queues, drives the multi handle
 * and collects finished transfers. Callbacks are made from a separate list after the lock is
 * released, so they may add or remove requests themselves. While they run, their handles stand in
 * a completing list, which RemoveRequest checks before its caller may free a handle. After Stop,
 * the loop cancels what is left and Run returns.
 */
#include "network_services/source/http_client/transfer_processor.h"

#include <algorithm>

#include "platform/curl/curl_binding.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::http_client {
namespace {

using platform::Curl;

// The longest wait without a wake-up: transfers and their time-outs wake
// curl_multi_poll earlier, requests and Stop wake it at once.
constexpr int kIdleWaitMs = 10000;

}  // namespace

result_t ResultFromCurlCode(CURLcode code) noexcept {
  switch (code) {
    case CURLE_OK:
      return results::kOk;
    case CURLE_URL_MALFORMAT:
      return ResultCode(0xa0010003);
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ResultCode(0xa0010004);
    case CURLE_COULDNT_RESOLVE_HOST:
      return ResultCode(0xa0010005);
    case CURLE_COULDNT_CONNECT:
      return ResultCode(0xa0010006);
    case CURLE_REMOTE_ACCESS_DENIED:
      return ResultCode(0x80000045);
    case CURLE_OUT_OF_MEMORY:
      return ResultCode(0x80000041);
    case CURLE_OPERATION_TIMEDOUT:
      return ResultCode(0x80000221);
    case CURLE_SSL_CONNECT_ERROR:
      return ResultCode(0xa0010008);
    case CURLE_ABORTED_BY_CALLBACK:
      return ResultCode(0x80000059);
    case CURLE_TOO_MANY_REDIRECTS:
      return ResultCode(0xa0010007);
    case CURLE_PEER_FAILED_VERIFICATION:  // 60, the old CURLE_SSL_CACERT
      return ResultCode(0xa0010002);
    case CURLE_SSL_CACERT_BADFILE:
      return ResultCode(0xa0010001);
    default:
      return ResultCode(0x80000040);
  }
}

// Throws when libcurl cannot be loaded or gives no multi handle, so a constructed processor has a
// usable one.
TransferProcessor::TransferProcessor(ITracer* tracer, ITokenProvider* tokens)
    : tracer_(tracer), tokens_(tokens) {
  if (platform::LoadCurl() != 0) throw CheckFailedException(ZUN_SOURCE_FILE, __LINE__);
  multi_ = Curl().curl_multi_init();
  if (!multi_) throw CheckFailedException(ZUN_SOURCE_FILE, __LINE__);
}

TransferProcessor::~TransferProcessor() {
  // Run has ended (or never started): nothing is attached any more.
  ZUN_INTERNAL_CHECK(attached_.empty() && to_add_.empty());
  Curl().curl_multi_cleanup(multi_);
}

// Only queues the request, since a multi handle must not be used from two threads at once. When
// this fails, no completion follows.
result_t TransferProcessor::AddRequest(ITransferCompletion* request, CURL* easy) {
  if (!ZUN_INTERNAL_CHECK(request && easy)) return results::kInvalidArgument;
  {
    std::lock_guard guard(lock_);
    // Tested under the lock that the loop's final pass also takes: a request either gets in before
    // that pass and is cancelled by it, or is refused here.
    if (stop_.load()) return results::kInvalidState;
    to_add_.push_back({easy, InterfacePtr<ITransferCompletion>(request)});
  }
  // curl_multi_wakeup is the multi call meant for other threads. Sent before the loop polls, it
  // makes the next poll return at once, so it is not lost.
  Curl().curl_multi_wakeup(multi_);
  return results::kOk;
}

void TransferProcessor::RemoveRequest(CURL* easy) {
  std::vector<Done> done;
  std::unique_lock guard(lock_);
  const auto queued = std::find_if(to_add_.begin(), to_add_.end(),
                                   [&](const Attached& a) { return a.easy == easy; });
  // libcurl has not seen this handle yet, so the calling thread takes the request back and
  // completes it itself.
  if (queued != to_add_.end()) {
    done.push_back({easy, std::move(queued->request), CURLE_OK, true});
    to_add_.erase(queued);
  } else if (loop_thread_.load() == std::this_thread::get_id()) {
    // From a completion on the processing thread, which is outside any
    // multi call now.
    for (std::size_t i = 0; i < attached_.size(); ++i) {
      if (attached_[i].easy == easy) DetachLocked(i, done, CURLE_OK, true);
    }
  } else {
    const bool attached = std::any_of(attached_.begin(), attached_.end(),
                                      [&](const Attached& a) { return a.easy == easy; });
    // Detached, but perhaps with its callback still running: Complete reads the handle, so the
    // caller must not free it yet.
    const bool completing = std::find(completing_.begin(), completing_.end(), easy) != completing_.end();
    // Completed before or never added: there is nothing to report.
    if (!attached && !completing) return;
    if (attached) {
      to_remove_.push_back(easy);
      Curl().curl_multi_wakeup(multi_);
    }
    // Until the processing thread detached and completed it (or it ended).
    removed_.wait(guard, [&] {
      return std::find(to_remove_.begin(), to_remove_.end(), easy) == to_remove_.end() &&
             std::find(completing_.begin(), completing_.end(), easy) == completing_.end();
    });
    return;
  }
  // Complete calls foreign code that may come back into this class, so the lock is released first.
  guard.unlock();
  for (Done& d : done) Complete(d);
}

// Needs the lock, and only moves the request to the done list; the caller completes it later
// without the lock. Entries behind the index move down by one.
void TransferProcessor::DetachLocked(std::size_t index, std::vector<Done>& done, CURLcode code,
                                     bool cancelled) {
  Attached& a = attached_[index];
  if (Curl().curl_multi_remove_handle(multi_, a.easy) != CURLM_OK) ZUN_INTERNAL_CHECK_FAILED();
  done.push_back({a.easy, std::move(a.request), code, cancelled});
  // The erase ends the life of what the reference names, so the handle and request are taken out
  // before it.
  attached_.erase(attached_.begin() + static_cast<std::ptrdiff_t>(index));
  // With nothing attached any more, the next transfer to arrive makes the loop fetch the user's
  // token afresh.
  if (attached_.empty()) impersonation_needed_ = true;
}

void TransferProcessor::ApplyQueuedLocked(std::vector<Done>& done) {
  for (Attached& a : to_add_) {
    if (Curl().curl_multi_add_handle(multi_, a.easy) != CURLM_OK) {
      ZUN_INTERNAL_CHECK_FAILED();
      // A handle that libcurl refuses still gets its completion; CURLE_FAILED_INIT becomes
      // 0x80000040.
      done.push_back({a.easy, std::move(a.request), CURLE_FAILED_INIT, false});
      continue;
    }
    attached_.push_back(std::move(a));
  }
  to_add_.clear();
  for (CURL* easy : to_remove_) {
    // No match means the transfer ended by itself after its removal was queued. Clearing the queue
    // below is then what lets the waiting thread go on.
    for (std::size_t i = 0; i < attached_.size(); ++i) {
      if (attached_[i].easy == easy) {
        DetachLocked(i, done, CURLE_OK, true);
        break;
      }
    }
  }
  to_remove_.clear();
}

void TransferProcessor::Impersonate() {
  if (!tokens_) return;
  // The thread returns to its own identity first, so the new tokens are not requested under the
  // previous user's.
  if (revert_) {
    revert_->Apply();
    revert_.reset();
  }
  InterfacePtr<IUserToken> user;
  InterfacePtr<IUserToken> revert;
  result_t r = tokens_->GetUserToken(user.Out());
  if (!Failed(r)) r = tokens_->GetReturnToken(revert.Out());
  // A provider that reports success without both tokens counts as failed: without the return token
  // the thread could not change back.
  if (!Failed(r) && (!user || !revert)) r = results::kUnexpected;
  if (!Failed(r)) r = user->Apply();
  if (Failed(r)) {
    ZUN_TRACE_ERROR(tracer_) << "httpcli\tProcessing thread runs without the user's token: "
                             << Hex(static_cast<std::uint32_t>(r));
    if (revert) revert->Apply();
    return;
  }
  ZUN_TRACE_INFO(tracer_) << "httpcli\tAsynchronous HTTP processing thread has been successfully "
                             "impersonated";
  // Kept only after the user's token was applied, so a stored token means there is something to
  // revert.
  revert_ = std::move(revert);
}

// Call without the lock. A cancelled transfer reports 0x80000051 with an empty response and its
// handle is not queried.
void TransferProcessor::Complete(Done& done) {
  const std::uint64_t number = done.request->RequestNumber();
  HttpResponseParams response;
  result_t result = ResultCode(0x80000051);
  if (!done.cancelled) {
    const auto& curl = Curl();
    char* ip = nullptr;
    if (curl.curl_easy_getinfo(done.easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip) {
      ZUN_TRACE_DETAIL(tracer_) << "httpcli\tReq " << number << ": server IP address: " << ip;
      response.ServerAddress = string_t(ip);
    }
    CURLcode code = done.code;
    long status = 0;
    if (code == CURLE_RECV_ERROR) {
      // A proxy that refused the CONNECT with 4xx or 5xx: the answer is the
      // proxy's status.
      curl.curl_easy_getinfo(done.easy, CURLINFO_HTTP_CONNECTCODE, &status);
      // Integer division picks the class: 407 / 100 is 4, so a refused tunnel reports success with
      // StatusCode 407. After a CONNECT answered with 200 the receive error stays an error.
      if (status / 100 == 4 || status / 100 == 5) {
        ZUN_TRACE_INFO(tracer_) << "httpcli\tReq " << number
                                << ": special case for CURLE_RECV_ERROR & HTTP 4XX/5XX after "
                                   "CONNECT; code = "
                                << static_cast<std::int32_t>(status);
        code = CURLE_OK;
      }
    } else if (code == CURLE_OK) {
      curl.curl_easy_getinfo(done.easy, CURLINFO_RESPONSE_CODE, &status);
    }
    response.StatusCode = static_cast<std::uint16_t>(status);
    if (code == CURLE_OK) {
      char* type = nullptr;
      if (curl.curl_easy_getinfo(done.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.DataContentType = string_t(type);
      ZUN_TRACE_INFO(tracer_) << "httpcli\tReq " << number
                              << " curl returned Ok: " << std::uint32_t{response.StatusCode};
    } else {
      ZUN_TRACE_INFO(tracer_) << "httpcli\tReq " << number
                              << " curl returned: " << static_cast<std::int32_t>(code);
    }
    result = ResultFromCurlCode(code);
  }
  done.request->OnTransferDone(result, response);
  // The reference goes before the handle leaves the completing list, so a thread waiting in
  // RemoveRequest returns after the processor has let go of the request.
  done.request.reset();
}

void TransferProcessor::Run() {
  // Lets RemoveRequest recognise a call from a completion, which would otherwise wait for its own
  // thread.
  loop_thread_.store(std::this_thread::get_id());
  ZUN_TRACE(tracer_, 600) << "httpcli\tAsynchronous HTTP processing thread started";
  const auto& curl = Curl();
  std::vector<Done> done;
  // Callbacks run unlocked, then the handles leave the completing list, then waiters are told. It
  // runs every round, even with nothing done, because a waiter may depend on the removal queue
  // alone.
  auto complete_all = [&] {
    for (Done& d : done) Complete(d);
    {
      std::lock_guard guard(lock_);
      completing_.clear();
    }
    done.clear();
    removed_.notify_all();
  };
  for (;;) {
    bool impersonate = false;
    {
      std::lock_guard guard(lock_);
      if (stop_.load()) break;
      ApplyQueuedLocked(done);
      impersonate = impersonation_needed_ && !attached_.empty();
      if (impersonate) impersonation_needed_ = false;
    }
    // Comes before curl_multi_perform, so that new transfers start under the user's token, and
    // outside the lock.
    if (impersonate) Impersonate();
    {
      std::lock_guard guard(lock_);
      int running = 0;
      if (curl.curl_multi_perform(multi_, &running) != CURLM_OK) ZUN_INTERNAL_CHECK_FAILED();
      int queued = 0;
      while (CURLMsg* message = curl.curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        const auto found = std::find_if(attached_.begin(), attached_.end(), [&](const Attached& a) {
          return a.easy == message->easy_handle;
        });
        if (!ZUN_INTERNAL_CHECK(found != attached_.end())) continue;
        // The result is passed by value because the message is no longer valid once the handle is
        // removed from the multi handle.
        DetachLocked(static_cast<std::size_t>(found - attached_.begin()), done,
                     message->data.result, false);
      }
      for (const Done& d : done) completing_.push_back(d.easy);
    }
    complete_all();
    // Stop may have been called during the callbacks; this skips the poll.
    if (stop_.load()) break;
    curl.curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
  }
  {
    // Stopped: the newest transfer completes first.
    std::lock_guard guard(lock_);
    // Queued requests are newer than attached ones, so they go first, each list from its back.
    for (auto it = to_add_.rbegin(); it != to_add_.rend(); ++it)
      done.push_back({it->easy, std::move(it->request), CURLE_OK, true});
    to_add_.clear();
    while (!attached_.empty()) DetachLocked(attached_.size() - 1, done, CURLE_OK, true);
    to_remove_.clear();
    for (const Done& d : done) completing_.push_back(d.easy);
  }
  complete_all();
  // Reverted only after the last callbacks, which therefore still run under the user's token.
  if (revert_) {
    revert_->Apply();
    revert_.reset();
  }
  ZUN_TRACE(tracer_, 600) << "httpcli\tAsynchronous HTTP processing thread finished";
  loop_thread_.store(std::thread::id{});
}

void TransferProcessor::Stop() {
  // The flag is set before the wake-up: in the other order the loop could wake, see no stop and
  // poll again for up to ten seconds. Stop does not wait; the owner joins the thread that runs the
  // loop.
  stop_.store(true);
  Curl().curl_multi_wakeup(multi_);
}

}  // namespace zun::http_client
