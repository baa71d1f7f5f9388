/*
 * Keeps a client's settings and turns send calls into HttpRequest objects that run on the
 * processor and worker the factory supplied. MakeRequest copies the current cipher list and reuse
 * flag into a request, so a later change reaches only requests made after it. SendRequest starts a
 * request and blocks until it ends or its time is up, while CreateRequest starts one and returns a
 * handle. Two separate locks are used: lock_ for the settings and outstanding_lock_ for the list
 * of running requests.
 */
#include "network_services/source/http_client/client_impl.h"

#include <algorithm>

#include "network_services/source/http_client/cipher_combinations.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::http_client {
namespace {

constexpr char kTag[] = "httpcli\t";

}  // namespace

ClientImpl::ClientImpl(IServiceLocator* locator, const ClientParts& parts)
    : ServiceObject(locator),
      factory_(parts.factory),
      processor_(parts.processor),
      worker_(parts.worker),
      holder_(parts.holder),
      provider_(parts.provider),
      credentials_(parts.credentials),
      requester_id_(parts.requester_id) {}

// Takes a snapshot and lets go of the lock before cancelling. The mutex is not recursive, so a
// RemoveOutstanding reached from Cancel on this thread would otherwise deadlock.
ClientImpl::~ClientImpl() {
  std::shared_ptr<const RequestList> snapshot;
  {
    std::lock_guard guard(outstanding_lock_);
    snapshot = outstanding_;
  }
  for (const InterfacePtr<HttpRequest>& request : *snapshot) {
    request->Cancel();
    // MakeRequest gave the request a plain pointer to this client. A request that someone else
    // still holds outlives the client, so it has to drop that pointer here.
    request->ForgetClient();
  }
}

result_t ClientImpl::SetProxySettings(const HttpProxySettings* settings) noexcept {
  // A client without a holder is of the proxy kind, which gets its proxy from a provider and takes
  // no settings or prompt of its own.
  if (!holder_) return results::kInvalidState;
  if (!ZUN_INTERNAL_CHECK(settings != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), kTag, [&] {
    std::lock_guard guard(lock_);
    own_proxy_ = *settings;
    // Raised after the copy, so that a copy that throws does not mark the settings as the client's
    // own.
    own_proxy_set_ = true;
    return results::kOk;
  });
}

result_t ClientImpl::GetProxySettings(HttpProxySettings* out) noexcept {
  if (!holder_) return results::kInvalidState;
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), kTag, [&] {
    std::lock_guard guard(lock_);
    if (own_proxy_set_) {
      *out = own_proxy_;
      return results::kOk;
    }
    *out = holder_->GetProxySettings();
    // Code 1 instead of kOk tells the caller that these are the factory's settings, not the
    // client's own.
    return ResultCode(1);
  });
}

result_t ClientImpl::SetCredentialsPrompt(IHttpProxyCredentialsPrompt* prompt) noexcept {
  if (!holder_) return results::kInvalidState;
  std::lock_guard guard(lock_);
  own_prompt_ = InterfacePtr<IHttpProxyCredentialsPrompt>(prompt);
  // A null prompt counts as set too: it hides the holder's prompt instead of bringing it back.
  own_prompt_set_ = true;
  return results::kOk;
}

InterfacePtr<IHttpProxyCredentialsPrompt> ClientImpl::GetCredentialsPrompt() {
  if (!holder_) return {};
  std::lock_guard guard(lock_);
  return own_prompt_set_ ? own_prompt_ : holder_->GetCredentialsPrompt();
}

result_t ClientImpl::SetConnectionReuse(std::uint8_t allow_reuse, std::uint32_t value) noexcept {
  std::lock_guard guard(lock_);
  allow_reuse_ = allow_reuse != 0;
  reuse_value_ = value;
  return results::kOk;
}

result_t ClientImpl::SetCipherCombinations(const std::vector<HttpsEncryptionInfo>& combinations) noexcept {
  return Guarded(tracer(), kTag, [&] {
    std::string list;
    // The list is built before the lock is taken, since the first call may probe OpenSSL. A
    // refused vector leaves the earlier list in force.
    if (const result_t r = MakeCipherList(combinations, tracer(), list); Failed(r)) return r;
    std::lock_guard guard(lock_);
    cipher_list_ = std::move(list);
    return results::kOk;
  });
}

// Builds a new list instead of changing the shared one, so a snapshot already taken by the
// destructor stays as it was.
void ClientImpl::AddOutstanding(HttpRequest* request) {
  std::lock_guard guard(outstanding_lock_);
  auto grown = std::make_shared<RequestList>(*outstanding_);
  grown->emplace_back(request);
  outstanding_ = std::move(grown);
}

void ClientImpl::RemoveOutstanding(HttpRequest* request) {
  std::shared_ptr<const RequestList> old;  // its last reference may go outside the lock
  std::lock_guard guard(outstanding_lock_);
  auto shrunk = std::make_shared<RequestList>(*outstanding_);
  // The old list still holds its reference to the request, so erasing from the copy cannot destroy
  // it under the lock. Locals go in reverse order: the guard unlocks first, then `old` is
  // released.
  std::erase_if(*shrunk, [&](const InterfacePtr<HttpRequest>& r) { return r.get() == request; });
  old = std::exchange(outstanding_, std::move(shrunk));
}

// `in` and the plain pointers in it live only for the constructor call. A null params or type
// throws, which is why both callers come here from inside Guarded.
InterfacePtr<HttpRequest> ClientImpl::MakeRequest(const wstring_t& url, const HttpRequestParams* params,
                                                  const std::uint32_t* type, IIO* input, IIO* output,
                                                  IHttpRequestCallback* callback) {
  if (!params || !type) throw CheckFailedException(ZUN_SOURCE_FILE, __LINE__);
  RequestInputs in;
  in.url = &url;
  in.params = params;
  in.locator = locator();
  in.client = this;
  in.type = *type;
  in.input = input;
  in.output = output;
  in.callback = callback;
  in.processor = processor_.get();
  in.worker = worker_.get();
  in.provider = provider_.get();
  in.credentials = credentials_.get();
  in.requester_id = requester_id_;
  {
    std::lock_guard guard(lock_);
    in.cipher_list = cipher_list_;
    in.allow_reuse = allow_reuse_;
  }
  return InterfacePtr<HttpRequest>::Adopt(new HttpRequest(in, tracer()));
}

result_t ClientImpl::SendRequest(const wstring_t& url, const HttpRequestParams* params,
                                 const std::uint32_t* type, IIO* input, IIO* output,
                                 HttpResponseParams* response) noexcept {
  return Guarded(tracer(), kTag, [&]() -> result_t {
    InterfacePtr<HttpRequest> request = MakeRequest(url, params, type, input, output, nullptr);
    request->Start();
    // Safe to read params only because MakeRequest has thrown on null. Time-outs of 5000 and 10000
    // give a wait of 15000 ms; two zeros give a wait without limit.
    const std::uint32_t limit = params->ConnectionTimeOut + params->RequestTimeOut;
    if (limit == 0) {
      ZUN_THROW_IF_FAILED(request->Wait());
    } else {
      const result_t waited = request->WaitFor(limit);
      if (waited == ResultCode(0x80000221)) {
        // The transfer is still running when the wait runs out, so it is cancelled before the code
        // is returned.
        ZUN_THROW_IF_FAILED(request->Cancel());
        ZUN_TRACE(tracer(), 600) << "httpcli\tReq " << request->number() << " timed out";
        return waited;
      }
      ZUN_THROW_IF_FAILED(waited);
    }
    ZUN_THROW_IF_FAILED(request->Cancel());
    const result_t result = request->result();
    // libcurl's own limit of the same length may end the transfer first.
    if (result == ResultCode(0x80000221)) {
      ZUN_TRACE(tracer(), 600) << "httpcli\tReq " << request->number() << " timed out";
    }
    // The response is filled in on success alone, and a caller that does not want it may pass
    // null.
    if (!Failed(result) && response) *response = request->response();
    return result;
  });
}

result_t ClientImpl::CreateRequest(const wstring_t& url, const HttpRequestParams* params,
                                   const std::uint32_t* type, IIO* input, IIO* output,
                                   IHttpRequestCallback* callback, IHttpRequestHandle** handle) noexcept {
  if (!ZUN_INTERNAL_CHECK(callback != nullptr)) return results::kInvalidArgument;
  // Cleared first, so that a caller sees null after any later failure.
  if (handle) *handle = nullptr;
  return Guarded(tracer(), kTag, [&]() -> result_t {
    InterfacePtr<HttpRequest> request = MakeRequest(url, params, type, input, output, callback);
    // The handle is made before the start, so a failed allocation here cannot leave a request
    // running that nobody can cancel.
    auto made = InterfacePtr<HttpRequestHandle>::Adopt(new HttpRequestHandle(request.get()));
    request->Start();
    // Without a holder the handle goes now, and its release cancels.
    if (handle) *handle = made.Detach();
    return results::kOk;
  });
}

}  // namespace zun::http_client
