/*
 * Runs one HTTP request from set-up to callback, over as many proxy tries as it needs. The
 * constructor prepares the easy handle, Start gives it to the processor, and OnTransferDone either
 * posts a proxy step to the worker or finishes. A step hands the same handle back through Retry or
 * calls FinishLocked, which posts Notify when there is a callback; EndLocked then lets go of the
 * streams and wakes the waiters. lock_ guards the state these threads share and is released around
 * prompts and callbacks. Cancel takes processor_ away, and later stages read that null as the
 * order to finish instead of retrying.
 */
#include "network_services/source/http_client/http_request.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "network_services/source/http_client/client_impl.h"
#include "platform/curl/curl_binding.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/result_texts.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/wide_utf8.h"

namespace zun::http_client {
namespace {

// Shared by all requests. fetch_add returns the old value, so the constructor adds 1 and the first
// request is number 1.
std::atomic<std::uint64_t> g_request_numbers{0};

constexpr char kTag[] = "httpcli\t";

// Transfers of one request beyond its first, over all proxies and prompts.
constexpr std::uint32_t kMaxTries = 16;

// Kinds are those of the proxy lists: 1 basic, 2 NTLM. The descriptor is compared before the
// object is read as that type; any other descriptor leaves the record's default kind and no
// credentials.
ProxyRecord RecordFromSettings(const HttpProxySettings& proxy) {
  ProxyRecord record;
  record.host = std::string(proxy.Host.view());
  record.port = static_cast<std::uint16_t>(proxy.Port);
  const AnyObjectPtr& auth = proxy.AuthorizationSettings;
  if (auth.descriptor == DescriptorOf<HttpProxyBasicAuthorization>()) {
    if (const auto* basic = auth.get<HttpProxyBasicAuthorization>()) {
      record.kind = 1;
      record.user = std::string(basic->UserName.view());
      record.password = std::string(basic->Password.view());
    }
  } else if (auth.descriptor == DescriptorOf<HttpProxyNtlmAuthorization>()) {
    if (const auto* ntlm = auth.get<HttpProxyNtlmAuthorization>()) {
      record.kind = 2;
      // Domain "CORP" and user "ann" become "CORP\ann"; an empty domain gives the bare user name,
      // without a leading backslash.
      record.user = ntlm->DomainName.empty() ? Narrow(ntlm->UserName)
                                              : Narrow(ntlm->DomainName) + "\\" + Narrow(ntlm->UserName);
      record.password = Narrow(ntlm->Password);
    }
  }
  return record;
}

ProxyRecord RecordFromEntry(const proxy_provider::ProxySettings& entry) {
  ProxyRecord record;
  record.host = Narrow(entry.proxyHost);
  record.port = entry.proxyPort;
  // An unknown kind does not fail the request here; the record just keeps its default kind.
  if (entry.proxyAuth.authType <= 2) record.kind = entry.proxyAuth.authType;
  record.user = Narrow(entry.proxyAuth.userName);
  record.password = Narrow(entry.proxyAuth.password);
  return record;
}

void WipeAuthorization(AnyObjectPtr& auth) {
  if (auth.descriptor == DescriptorOf<HttpProxyBasicAuthorization>()) {
    if (auto* basic = auth.get<HttpProxyBasicAuthorization>()) WipeCredential(basic->Password);
  } else if (auth.descriptor == DescriptorOf<HttpProxyNtlmAuthorization>()) {
    if (auto* ntlm = auth.get<HttpProxyNtlmAuthorization>()) WipeCredential(ntlm->Password);
  }
}

void WipeRecord(ProxyRecord& record) {
  WipeCredential(record.user);
  WipeCredential(record.password);
}

}  // namespace

const char* RequestTypeName(std::uint32_t type) noexcept {
  switch (type) {
    case http_request_type::kGet:
      return "HTTP GET";
    case http_request_type::kPost:
      return "HTTP POST";
    case http_request_type::kPut:
      return "HTTP PUT";
    case http_request_type::kDelete:
      return "HTTP DELETE";
    case http_request_type::kHead:
      return "HTTP HEAD";
    default:
      return "UNKNOWN";
  }
}

// Cuts the user name and password out of a URL before it is traced. The search ends at the first
// slash, question mark or hash, so an @ in the path stays. The last @ counts, because a password
// may hold one: after the scheme, "ann:p@ss@host/x" becomes "host/x".
wstring_t UrlForTrace(const wstring_t& url) {
  const std::u16string_view text = url.view();
  const std::size_t scheme = text.find(u"://");
  if (scheme == std::u16string_view::npos) return url;
  const std::size_t start = scheme + 3;
  const std::size_t end = std::min(text.find_first_of(u"/?#", start), text.size());
  const std::size_t at = text.substr(start, end - start).rfind(u'@');
  if (at == std::u16string_view::npos) return url;
  std::u16string out(text.substr(0, start));
  out += text.substr(start + at + 1);
  return wstring_t(out);
}

// A posted step: runs one operation of its request on the worker pool.
class HttpRequest::Step final : public HeapObject<Step, ITask> {
 public:
  // Takes a reference, so a step waiting in the worker's queue keeps its request alive.
  Step(HttpRequest* request, StepFunction step) : request_(request), step_(step) {}
  // The request is let go inside Run: once a wait for the step returns,
  // only the request's own holders keep it.
  void Run(void*) override {
    InterfacePtr<HttpRequest> request = std::move(request_);
    if (request) (request.get()->*step_)();
  }

 private:
  InterfacePtr<HttpRequest> request_;
  StepFunction step_;
};

HttpRequest::HttpRequest(const RequestInputs& in, ITracer* tracer)
    : number_(g_request_numbers.fetch_add(1) + 1),
      tracer_(tracer),
      tracer_ref_(tracer),
      allocator_(GetAllocator(in.locator)),
      client_(in.client),
      type_(in.type),
      url_(*in.url),
      narrow_url_(Narrow(*in.url)),
      params_(*in.params),
      input_(in.input),
      output_(in.output),
      callback_(in.callback),
      processor_(in.processor),
      worker_(in.worker),
      provider_(in.provider),
      credentials_(in.credentials),
      requester_id_(in.requester_id) {
  // Cancel empties processor_, but keeper_ still holds the facade, and with it libcurl's global
  // state, which the easy handle needs for as long as it exists.
  keeper_ = processor_;
  debug_.tracer = tracer_;
  debug_.request_number = number_;
  ZUN_TRACE(tracer_, 600) << "httpcli\tNew request (Req " << number_ << "): " << RequestTypeName(type_)
                          << " \"" << UrlForTrace(url_) << "\" [hdrs: "
                          << static_cast<std::uint32_t>(params_.HeaderFields.size())
                          << ", timeouts: " << params_.ConnectionTimeOut << "/" << params_.RequestTimeOut
                          << ", redirs: " << std::uint32_t{params_.MaximumRedirectsCount}
                          << ", auth: " << (params_.AuthorizationSettings.object ? "yes" : "no")
                          << ", certpath: \"" << params_.SslCerificatesFile << "\"], IOs: "
                          << static_cast<const void*>(input_.get()) << "/"
                          << static_cast<const void*>(output_.get()) << ", ciphers: " << in.cipher_list;

  // The proxy of the first try.
  if (!provider_) {
    if (!ZUN_INTERNAL_CHECK(client_ != nullptr)) throw CheckFailedException(ZUN_SOURCE_FILE, __LINE__);
    HttpProxySettings proxy;
    if (Failed(client_->GetProxySettings(&proxy))) ZUN_INTERNAL_CHECK_FAILED();
    SetProxyFromSettings(proxy);
  } else {
    const result_t r = provider_->GetProxySettings(url_, proxy_type::HTTP, params_.RequestTimeOut, &proxies_);
    // A failed lookup does not fail the request. The list is cleared in case the provider filled
    // part of it, and the first try goes out without a proxy from it.
    if (Failed(r)) {
      ZUN_TRACE(tracer_, 500) << "httpcli\tReq " << number_ << ": ResolveProxy failed: "
                              << Hex(static_cast<std::uint32_t>(r));
      proxies_.clear();
    }
    if (!proxies_.empty()) record_ = RecordFromEntry(proxies_[0]);
  }
  ZUN_TRACE(tracer_, 700) << "httpcli\tReq " << number_ << ": using proxy: " << ProxyText();

  EasyInputs easy;
  easy.url = &url_;
  easy.params = &params_;
  easy.type = type_;
  easy.input = input_.get();
  easy.output = output_.get();
  easy.cipher_list = in.cipher_list;
  easy.allow_reuse = in.allow_reuse;
  // These three are passed by address and used long after this call: transfers fill in headers and
  // progress while they run, so the members must stay in place as long as the handle does.
  easy.headers = &headers_;
  easy.progress = &progress_;
  easy.debug = &debug_;
  if (const result_t r = SetUpEasy(easy, easy_); Failed(r)) {
    // The destructor does not run when a constructor throws, so the credentials in record_ have to
    // be wiped here.
    WipeRecord(record_);
    // One code covers a bad type and bad parameters alike, so the message is picked by looking at
    // the type again.
    if (r == results::kInvalidArgument)
      throw InvalidArgumentException(ZUN_SOURCE_FILE, __LINE__, r,
                                     wstring_t(type_ > http_request_type::kHead
                                                   ? u"Invalid request type"
                                                   : u"Invalid request parameters"));
    ZUN_THROW_IF_FAILED(r);
  }
  ApplyUrlAndProxy(easy_.get(), narrow_url_, record_);
  // The credentials are needed only while they are applied to the handle. Each later try rebuilds
  // record_ from proxy_ or proxies_ first.
  WipeRecord(record_);
  Rewind();
}

HttpRequest::~HttpRequest() {
  WipeAuthorization(params_.AuthorizationSettings);
  WipeAuthorization(proxy_.AuthorizationSettings);
  for (proxy_provider::ProxySettings& entry : proxies_) WipeCredential(entry.proxyAuth.password);
}

void HttpRequest::SetProxyFromSettings(const HttpProxySettings& proxy) {
  proxy_ = proxy;
  record_ = RecordFromSettings(proxy_);
}

bool HttpRequest::ProxyInUse() const { return !proxies_.empty() || !proxy_.Host.empty(); }

std::string HttpRequest::ProxyText() const {
  std::string text = "[";
  if (record_.host.empty()) {
    text += "empty";
  } else {
    text += "\"" + record_.host + ":" + std::to_string(record_.port) + "\", ";
    if (record_.kind == 0) {
      text += "no auth";
    } else {
      text += record_.kind == 2 ? "ntlm" : "basic";
      text += record_.user.empty() ? " without authstr" : " with authstr";
    }
  }
  return text + "]";
}

// Runs before every try: the upload has to be sent from its start again, and the body of a refused
// answer, such as the page of a 407, must not stay in front of the real one.
void HttpRequest::Rewind() {
  if (input_) input_->Seek(0, 0, nullptr);
  if (output_) {
    output_->SetSize(0);
    output_->Seek(0, 0, nullptr);
  }
}

// The parameters are copied into a new object, so a prompt or callback that changes what it is
// given does not change the request.
HttpRequestInfo HttpRequest::RequestInfo() const {
  HttpRequestInfo info;
  info.Url = url_;
  info.RequestType = type_;
  *info.RequestParams.Create<HttpRequestParams>(DescriptorOf<HttpRequestParams>(), allocator_.get()) =
      params_;
  return info;
}

// Registration and started_ come before AddRequest and are undone if it fails, which also lets
// waiters return. lock_ is held throughout, so a transfer that ends at once waits in
// OnTransferDone until the start is complete.
void HttpRequest::Start() {
  std::lock_guard guard(lock_);
  if (client_) client_->AddOutstanding(this);
  started_ = true;
  const result_t r = processor_ ? processor_->AddRequest(this, easy_.get()) : results::kInvalidState;
  if (Failed(r)) {
    started_ = false;
    if (client_) client_->RemoveOutstanding(this);
    ZUN_THROW_IF_FAILED(r);
  }
}

result_t HttpRequest::Wait() {
  // finished_ is set only after the callback returns, so waiting for it inside the callback would
  // never end.
  if (OnNotifyingThread()) return results::kInvalidState;
  {
    std::unique_lock guard(lock_);
    finished_changed_.wait(guard, [&] { return finished_ || !started_; });
  }
  // A second wait is needed because finished_ is set while the last step is still running on the
  // worker. pending_ is read only now, as each posted step replaces it.
  InterfacePtr<ITaskHandle> pending;
  {
    std::lock_guard guard(lock_);
    pending = pending_;
  }
  if (!pending) return results::kOk;
  const result_t r = pending->Wait();
  return r == results::kInvalidState ? results::kOk : r;  // from inside its own task
}

// Running out of time does not cancel anything: the transfer goes on, and a later wait can still
// see its end.
result_t HttpRequest::WaitFor(std::uint32_t milliseconds) {
  if (OnNotifyingThread()) return results::kInvalidState;
  {
    std::unique_lock guard(lock_);
    if (!finished_changed_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                    [&] { return finished_ || !started_; }))
      return ResultCode(0x80000221);
  }
  InterfacePtr<ITaskHandle> pending;
  {
    std::lock_guard guard(lock_);
    pending = pending_;
  }
  if (!pending) return results::kOk;
  const result_t r = pending->Wait(milliseconds);
  return r == results::kInvalidState ? results::kOk : r;
}

// Taking processor_ under the lock makes this the last try, as no step can start another.
// RemoveRequest is called after the lock is released, since the completion it causes goes through
// OnTransferDone, which takes lock_. A second Cancel finds processor_ null and only waits.
result_t HttpRequest::Cancel() {
  InterfacePtr<IProcessorFacade> processor;
  {
    std::lock_guard guard(lock_);
    processor = std::move(processor_);
  }
  if (processor) {
    ZUN_TRACE(tracer_, 600) << "httpcli\tReq " << number_ << ": cancel";
    // Completes the transfer as cancelled unless it had ended.
    processor->RemoveRequest(easy_.get());
    processor.reset();
  }
  // From the request's own callback the end comes once it returns.
  if (!OnNotifyingThread()) {
    std::unique_lock guard(lock_);
    finished_changed_.wait(guard, [&] { return finished_ || !started_; });
  }
  InterfacePtr<ITaskHandle> pending;
  {
    std::lock_guard guard(lock_);
    pending = pending_;
  }
  // Called from the request's own callback, this wait is refused with a code instead of blocking,
  // and the code is ignored.
  if (pending) pending->Wait();
  return results::kOk;
}

result_t HttpRequest::GetProgress(HttpProgressInfo* out) {
  if (!out) return results::kInvalidArgument;
  *out = progress_.Get();
  std::lock_guard guard(lock_);
  return finished_ ? ResultCode(1) : results::kOk;
}

result_t HttpRequest::result() const {
  std::lock_guard guard(lock_);
  return result_;
}

HttpResponseParams HttpRequest::response() const {
  std::lock_guard guard(lock_);
  return response_;
}

// From here on the end of the request skips RemoveOutstanding, and a prompt asked later receives a
// null client.
void HttpRequest::ForgetClient() {
  std::lock_guard guard(lock_);
  client_ = nullptr;
}

// Callers hold lock_, so a step that starts at once stops at its own lock until pending_ names it.
// When the worker refuses, this throws and pending_ keeps the earlier handle.
void HttpRequest::Post(StepFunction step) {
  InterfacePtr<ITaskHandle> handle;
  auto task = InterfacePtr<Step>::Adopt(new Step(this, step));
  ZUN_THROW_IF_FAILED(worker_ ? worker_->Post(task.get(), handle.Out()) : results::kInvalidState);
  pending_ = std::move(handle);
}

void HttpRequest::OnTransferDone(result_t result, const HttpResponseParams& response) {
  std::lock_guard guard(lock_);
  result_ = result;
  if (!Failed(result)) {
    response_.HeaderFields = headers_.items;
    response_.DataContentType = response.DataContentType;
    response_.StatusCode = response.StatusCode;
    // Through a proxy the connected peer is the proxy, so its address is not passed off as the
    // server's.
    response_.ServerAddress = ProxyInUse() ? string_t() : response.ServerAddress;
  }
  try {
    if (!processor_) return FinishLocked();  // cancelled
    const std::uint16_t status = response_.StatusCode;
    if (!provider_) {
      // Without a provider, only a 305 or 407 answer leads to another try, and only if a prompt
      // exists; the prompt is fetched once and kept for later tries.
      if (result == results::kOk && (status == 305 || status == 407)) {
        if (!prompt_ && client_) prompt_ = client_->GetCredentialsPrompt();
        if (prompt_) return Post(&HttpRequest::TrySpecifiedProxy);
      }
      return FinishLocked();
    }
    // Either of these two failures leads to the proxy step just as a 407 answer does. With no list
    // entry to work on, the request ends with the result it has.
    if (result == ResultCode(0xa0010004) || result == ResultCode(0xa0010006) ||
        (result == results::kOk && status == 407)) {
      if (proxy_index_ < proxies_.size()) return Post(&HttpRequest::AuthenticateWithProxy);
      return FinishLocked();
    }
    // The proxy is reported as working only for statuses 200 to 399: 302 / 100 is 3 and passes,
    // 404 / 100 is 4 and does not.
    if (result == results::kOk && status / 100 >= 2 && status / 100 <= 3 && proxy_index_ < proxies_.size())
      provider_->UpdateProxyAuthentication(url_, proxies_[proxy_index_]);
    FinishLocked();
  } catch (...) {
    result_ = ResultFromCaughtException(tracer_, kTag);
    if (!finishing_) {
      // With callback_ gone, FinishLocked does not turn to the worker again but ends the request
      // at once, so waiters are not left hanging.
      callback_.reset();  // the worker took no notification
      FinishLocked();
    }
  }
}

// Needs lock_ held and record_ already set to the proxy to use. Sixteen calls start a transfer and
// the seventeenth finishes, so a request makes at most 17 transfers.
void HttpRequest::Retry(bool next_proxy_line) {
  if (++tries_ > kMaxTries) {
    // A prompt or a proxy side that keeps answering with credentials the
    // proxy refuses would otherwise loop for ever: the last answer stands.
    ZUN_TRACE(tracer_, 500) << "httpcli\tReq " << number_ << ": no more tries after " << kMaxTries;
    WipeRecord(record_);
    return FinishLocked();
  }
  // Traced before the wipe, because ProxyText looks at the user name in record_.
  ZUN_TRACE(tracer_, 700) << "httpcli\tReq " << number_
                          << (next_proxy_line ? ": try next proxy: " : ": try specified proxy: ")
                          << ProxyText();
  ApplyUrlAndProxy(easy_.get(), narrow_url_, record_);
  WipeRecord(record_);
  Rewind();
  // Otherwise the new answer's headers would be added to those of the refused one.
  headers_ = ResponseHeaders{};
  if (!processor_ || Failed(processor_->AddRequest(this, easy_.get()))) {
    // No completion will arrive for a transfer that was not taken, so the request has to be ended
    // here.
    result_ = ResultCode(0x80000051);
    FinishLocked();
  }
}

void HttpRequest::TrySpecifiedProxy() {
  // The prompt and the proxy side's credentials are asked outside the lock:
  // they may call back into the client or the request.
  InterfacePtr<IHttpProxyCredentialsPrompt> prompt;
  HttpRequestInfo info;
  HttpProxySettings proxy;
  IHttpClient* client = nullptr;
  std::uint16_t status = 0;
  {
    std::lock_guard guard(lock_);
    if (finishing_) return;
    if (!processor_ || !prompt_) return FinishLocked();
    prompt = prompt_;
    info = RequestInfo();
    // The prompt edits a copy; proxy_ changes only once the answer is accepted.
    proxy = proxy_;
    client = client_;
    status = response_.StatusCode;
  }
  const result_t answer = prompt->PromptProxySettings(client, status, &info, &proxy);
  std::lock_guard guard(lock_);
  // State is tested again because the request may have been cancelled or ended while the prompt
  // was open.
  if (finishing_) return;
  // When the prompt declines, result_ is still kOk, so the callback reports success with the 305
  // or 407 status.
  if (answer != results::kOk || !processor_) return FinishLocked();
  SetProxyFromSettings(proxy);
  Retry(false);
}

void HttpRequest::AuthenticateWithProxy() {
  proxy_provider::ProxySettings entry;
  bool retry = false;
  bool ask = false;
  {
    std::lock_guard guard(lock_);
    if (finishing_) return;
    if (!processor_) return FinishLocked();
    entry = proxies_[proxy_index_];
    // An entry without a kind takes the one the proxy offers: NTLM is tried at once, basic only if
    // a user name is known, otherwise the user is asked. An entry that already has a kind asks
    // only after a 407. In the remaining cases neither flag is set and the next proxy gets its
    // turn.
    if (entry.proxyAuth.authType == 0) {
      const std::uint32_t offered = OfferedProxyAuthentication(response_.HeaderFields);
      if (offered == 2) {
        entry.proxyAuth.authType = 2;
        retry = true;
      } else if (offered == 1) {
        entry.proxyAuth.authType = 1;
        retry = !entry.proxyAuth.userName.empty();
        ask = !retry;
      }
    } else {
      ask = result_ == results::kOk && response_.StatusCode == 407;
    }
    // Storing the kind stops a loop: if the same proxy answers 407 again, the entry is no longer
    // of kind 0, so credentials are asked for instead of the same try being repeated.
    proxies_[proxy_index_].proxyAuth.authType = entry.proxyAuth.authType;
    if (ask) {
      ZUN_TRACE(tracer_, 700) << "httpcli\tReq " << number_ << ": going to prompt user/pwd";
    }
  }
  if (ask) retry = credentials_ && !Failed(credentials_->RequestCredentials(&entry));
  std::lock_guard guard(lock_);
  if (finishing_) return;
  if (!processor_) return FinishLocked();
  if (ask && retry) proxies_[proxy_index_] = entry;
  WipeCredential(entry.proxyAuth.password);
  // A retry stays on the same entry. Otherwise, with two proxies, index 0 moves on to 1, and at
  // index 1 the request finishes, since 1 + 1 reaches the size.
  if (!retry) {
    if (proxy_index_ + 1 >= proxies_.size()) return FinishLocked();
    ++proxy_index_;
  }
  record_ = RecordFromEntry(proxies_[proxy_index_]);
  Retry(true);
}

// Needs lock_ held. finishing_ lets only the first call through, so the callback is posted at most
// once. finished_ is left alone here: it is set after the callback, which is why a wait also
// covers the callback.
void HttpRequest::FinishLocked() {
  if (finishing_) return;
  finishing_ = true;
  if (Failed(result_)) {
    ZUN_TRACE(tracer_, 600) << "httpcli\tReq " << number_ << " failed: "
                            << Hex(static_cast<std::uint32_t>(result_)) << " " << ResultText(result_);
  } else {
    const HttpProgressInfo p = progress_.Get();
    ZUN_TRACE(tracer_, 600) << "httpcli\tReq " << number_ << " succeeded: "
                            << std::uint32_t{response_.StatusCode}
                            << ", content-type: " << response_.DataContentType
                            << ", hdrs: " << static_cast<std::uint32_t>(response_.HeaderFields.size())
                            << ", bytes (cur/tot): " << p.UploadProcessedSize << "/" << p.UploadFullSize
                            << " sent, " << p.DownloadCurrentSize << "/" << p.DownloadFullSize << " rcvd";
  }
  if (callback_) {
    try {
      return Post(&HttpRequest::Notify);
    } catch (...) {
      ResultFromCaughtException(tracer_, kTag);  // no notification: the end comes now
    }
  }
  EndLocked();
}

void HttpRequest::Notify() {
  InterfacePtr<IHttpRequestCallback> callback;
  HttpRequestInfo info;
  HttpResponseParams response;
  result_t result;
  InterfacePtr<IIO> output;
  {
    std::lock_guard guard(lock_);
    callback = std::move(callback_);
    info = RequestInfo();
    response = response_;
    result = result_;
    output = output_;
  }
  if (callback) {
    // Marks this thread for Wait, WaitFor and Cancel, which would otherwise block on the callback
    // they are called from. lock_ is not held, so the callback can use the request.
    notifying_thread_.store(std::this_thread::get_id());
    if (Failed(result))
      callback->OnRequestFailed(&info, result);
    else
      callback->OnRequestSucceeded(&info, &response, output.get());
    notifying_thread_.store(std::thread::id{});
  }
  // Released before finished_ is set, so once a wait returns the request no longer holds the
  // callback.
  callback.reset();
  std::lock_guard guard(lock_);
  EndLocked();
}

// Dropping the handle cancels the request and waits for its end, except on the thread that is
// running its callback.
HttpRequestHandle::~HttpRequestHandle() { request_->Cancel(); }

// Needs lock_ held. The streams and the client are let go before finished_ is set, so a woken
// waiter finds the request holding none of them.
void HttpRequest::EndLocked() {
  input_.reset();
  output_.reset();
  callback_.reset();
  if (client_) client_->RemoveOutstanding(this);
  client_ = nullptr;
  finished_ = true;
  finished_changed_.notify_all();
}

}  // namespace zun::http_client
