#include "network_services/source/proxy_settings_provider/proxy_detector.h"

#include "zun/rtl/check_trace.h"
#include "zun/rtl/exception.h"

namespace zun::network_services::proxy {
namespace {

constexpr ThreadPoolSettings kPoolSettings{0, 3, 0xFFFFFFFF, 0, true};

// One detection, on the caller's thread or the detector's pool.
class DetectionRequest final : public ServiceObject<DetectionRequest, ITask> {
 public:
  DetectionRequest(IServiceLocator* locator, DetectionEngine* engine, ITokenProvider* tokens,
                   const wstring_t& url, bool use_ie, bool proxy_for_locals,
                   std::uint32_t timeout_ms)
      : ServiceObject(locator),
        engine_(engine),
        tokens_(tokens),
        url_(url),
        use_ie_(use_ie),
        proxy_for_locals_(proxy_for_locals),
        timeout_ms_(timeout_ms) {}

  void Run(void*) noexcept override {
    result_ = Guarded(tracer(), "", [this] {
      InterfacePtr<IUserToken> user;
      InterfacePtr<IUserToken> back;
      if (tokens_) {
        if (const result_t r = tokens_->GetUserToken(user.Out()); Failed(r) || !user)
          throw ResultCodeException("proxy_detector", 256, Failed(r) ? r : results::kUnexpected);
        if (const result_t r = tokens_->GetReturnToken(back.Out()); Failed(r) || !back)
          throw ResultCodeException("proxy_detector", 257, Failed(r) ? r : results::kUnexpected);
      }
      // The thread goes back to its own token however detection ends.
      struct Undo {
        IUserToken* back;
        bool applied;
        ~Undo() {
          if (applied) back->Apply();
        }
      } undo{back.get(), user && user->Apply() == results::kOk};
      engine_->DetectProxy(url_, use_ie_, proxy_for_locals_, timeout_ms_, list_);
      return results::kOk;
    });
  }

  result_t result() const noexcept { return result_; }
  ProxyList& list() noexcept { return list_; }

 private:
  InterfacePtr<DetectionEngine> engine_;
  InterfacePtr<ITokenProvider> tokens_;
  wstring_t url_;
  bool use_ie_;
  bool proxy_for_locals_;
  std::uint32_t timeout_ms_;
  result_t result_ = results::kNotReady;
  ProxyList list_;
};

}  // namespace

ProxyDetector::ProxyDetector(IServiceLocator* locator) : ServiceObject(locator) {}

ProxyDetector::~ProxyDetector() {
  if (timer_ && engine_) timer_->CancelAndWait(engine_.get());
  if (pool_) pool_->WaitForAllTasks();
}

result_t ProxyDetector::Construct() noexcept {
  if (const result_t r = CreateObject(locator(), engine_.Out()); Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << "ProxyDetector: implementation is not available: " << Hex(static_cast<std::uint32_t>(r));
    return r;
  }
  InterfacePtr<IThreadPoolFactory> pools;
  if (const result_t r = locator()->GetInterface(IThreadPoolFactory::kIid, 0, pools.OutVoid());
      Failed(r) || !pools) {
    ZUN_TRACE_ERROR(tracer()) << "ProxyDetector: thread pool factory is not available: " << Hex(static_cast<std::uint32_t>(r));
    return results::kNotSupported;
  }
  if (const result_t r = pools->CreateThreadPool(&kPoolSettings, nullptr, pool_.Out());
      Failed(r) || !pool_) {
    ZUN_TRACE_ERROR(tracer()) << "ProxyDetector: thread pool is not available: " << Hex(static_cast<std::uint32_t>(r));
    return results::kNotSupported;
  }
  if (const result_t r = locator()->GetInterface(ITokenProvider::kIid, 0, tokens_.OutVoid());
      Failed(r)) {
    ZUN_TRACE(tracer(), 600) << "ProxyDetector: token provider is not available: " << Hex(static_cast<std::uint32_t>(r));
  }
  if (const result_t r = locator()->GetInterface(ITimer::kIid, 0, timer_.OutVoid()); Failed(r)) {
    ZUN_TRACE(tracer(), 600) << "ProxyDetector: timer is not available: " << Hex(static_cast<std::uint32_t>(r));
    return results::kOk;
  }
  if (const result_t r = pool_->AddTask(engine_.get(), nullptr); Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << "ProxyDetector: couldnot add task: " << Hex(static_cast<std::uint32_t>(r));
    timer_ = nullptr;
    return r;
  }
  if (const result_t r = timer_->SetPeriodic(engine_.get(), kWpadCheckPeriodMs); Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << "ProxyDetector: couldnot start periodic task: " << Hex(static_cast<std::uint32_t>(r));
    timer_ = nullptr;
    return r;
  }
  return results::kOk;
}

result_t ProxyDetector::SetDetectionSettings(bool use_ie, bool proxy_for_locals) noexcept {
  {
    platform::CriticalSectionLock lock(lock_);
    use_ie_ = use_ie;
    proxy_for_locals_ = proxy_for_locals;
  }
  ZUN_TRACE(tracer(), 600) << "ProxyDetector: settings: use IE - " << static_cast<std::uint32_t>(use_ie)
                           << ", proxy for locals - " << static_cast<std::uint32_t>(proxy_for_locals);
  return results::kOk;
}

result_t ProxyDetector::GetProxy(const wstring_t& url, std::uint32_t type_mask,
                                 std::uint32_t timeout_ms, ProxyList* out) noexcept {
  if (!out) return results::kInvalidArgument;
  if (type_mask != proxy_type::HTTP) {
    TraceCheckFailure(tracer(), "proxy_detector", 202, "typeMask == proxy_type::HTTP", false,
                      nullptr);
    return results::kInvalidArgument;
  }
  DetectionRequest* raw = nullptr;
  bool use_ie, proxy_for_locals;
  {
    platform::CriticalSectionLock lock(lock_);
    use_ie = use_ie_;
    proxy_for_locals = proxy_for_locals_;
  }
  if (const result_t r = CreateObject(locator(), &raw, engine_.get(), tokens_.get(), url, use_ie,
                                      proxy_for_locals, timeout_ms);
      Failed(r))
    return r;
  InterfacePtr<DetectionRequest> request;
  *request.Out() = raw;
  if (timeout_ms == 0 || timeout_ms == 0xFFFFFFFF) {
    request->Run(nullptr);
  } else {
    InterfacePtr<ITaskHandle> handle;
    if (const result_t r = pool_->AddTask(request.get(), handle.Out()); Failed(r)) return r;
    if (const result_t r = handle->Wait(timeout_ms); r != results::kOk) {
      handle->Cancel();
      return r;
    }
  }
  return Guarded(tracer(), "", [&] {
    *out = std::move(request->list());
    return request->result();
  });
}

}  // namespace zun::network_services::proxy
