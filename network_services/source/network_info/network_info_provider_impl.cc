/*
 * Runs the connectivity detector on a worker thread and passes its status changes to the
 * subscribers. Construct starts the worker and waits until the detector is ready or has failed;
 * the worker then sleeps until the destructor sets the release event, and takes the detector down
 * itself. flags_ carries the outcome between the threads, and the public methods check it before
 * anything else. The detector calls in through StoreInitialStatus and OnStatusChanged.
 */
#include "network_services/source/network_info/network_info_provider_impl.h"

#include "network_services/source/network_info/vista_net_detector.h"

#include <iomanip>
#include <ios>

#include "platform/netlist/network_list.h"
#include "zun/rtl/check_trace.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/fs/thread_start.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/win32_result.h"
#include "zun/source/system/timer/system_version.h"

namespace zun::network_services::network_info {
namespace {

constexpr const char* kSource = "windows/network_info_provider_impl";
constexpr const char* kNotProvided = "Information about network do not provided on current OS version";

// Shared by the whole process and read in the constructor, so a replacement has to be set before
// the provider is created.
std::atomic<NetworkInfoProviderImpl::VersionQuery> g_version_query{nullptr};

}  // namespace

// The worker's runnable: the thread's reference is its own.
class NetworkInfoProviderImpl::Worker final : public IThreadRunnable {
 public:
  explicit Worker(NetworkInfoProviderImpl* provider) noexcept : provider_(provider) {}
  result_t Run() override { return provider_->WorkerThread(); }
  // Nothing is counted here: the first Release deletes the object, so it can have just one owner.
  std::uint32_t Release() override {
    delete this;
    return 0;
  }

 private:
  NetworkInfoProviderImpl* const provider_;
};

void NetworkInfoProviderImpl::SetVersionQueryForTesting(VersionQuery query) noexcept {
  g_version_query.store(query);
}

NetworkInfoProviderImpl::NetworkInfoProviderImpl(IServiceLocator* locator)
    : ServiceObject(locator) {
  // Linux has the kernel's routing messages and the system bus since long
  // before any release this runs on: only a failed query turns it off.
  platform::SystemVersion version;
  const VersionQuery query = g_version_query.load();
  const result_t r = query ? query(&version) : services::QuerySystemVersion(&version);
  if (Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << "Unable to get OS version, result = 0x" << std::hex
                              << std::setw(8) << std::setfill('0')
                              << static_cast<std::uint32_t>(r);
    // A constructor has no result to return, so the failure is kept as a flag that Construct and
    // CheckState turn into kNotSupported.
    flags_.fetch_or(kNotSupported);
  }
}

NetworkInfoProviderImpl::~NetworkInfoProviderImpl() {
  if (flags_.load() & kInitialized) {
    // Must come before StopThread: the worker sits in an infinite wait on this event.
    release_event_->Set();
    StopThread(worker_thread_);
  }
  flags_.fetch_and(~kInitialized);
  // Also reached when kInitialized was never set, as after a failed Initialize. The thread has to
  // be dealt with in this body: members are destroyed in reverse order, so both events would go
  // before worker_thread_, and the worker uses them.
  StopThread(worker_thread_);
}

result_t NetworkInfoProviderImpl::Construct() noexcept {
  if (flags_.load() & kNotSupported) {
    ZUN_TRACE_DETAIL(tracer()) << kNotProvided;
    return results::kNotSupported;
  }
  init_complete_event_ = platform::Event::Create(true, false);
  if (!init_complete_event_) {
    const result_t r = FailureFromLastError();
    TraceCheckFailure(tracer(), kSource, __LINE__, "m_initCompleteEvent.Create()", r, nullptr);
    return r;
  }
  release_event_ = platform::Event::Create(true, false);
  if (!release_event_) {
    const result_t r = FailureFromLastError();
    TraceCheckFailure(tracer(), kSource, __LINE__, "m_releaseEvent.Create()", r, nullptr);
    return r;
  }
  auto* worker = new (std::nothrow) Worker(this);
  const result_t started = worker ? StartThread(worker, worker_thread_) : results::kOutOfMemory;
  if (Failed(started)) {
    TraceCheckFailure(tracer(), kSource, __LINE__,
                      "m_workerThread.Create(&NetworkInfoProviderImpl::WorkerThread, this)", started,
                      nullptr);
    return started;
  }
  // The worker signals on success and on each early return, so being signaled does not yet mean
  // that the detector runs; the flag read below tells the two apart.
  if (init_complete_event_->Wait(platform::kInfinite) != platform::WaitOutcome::kSignaled) {
    const result_t r = FailureFromLastError();
    TraceCheckFailure(tracer(), kSource, __LINE__, "m_initCompleteEvent.Wait()", r, nullptr);
    return r;
  }
  return (flags_.load() & kInitialized) ? results::kOk : results::kNotSupported;
}

result_t NetworkInfoProviderImpl::WorkerThread() noexcept {
  // Wakes Construct on the failure paths, which would otherwise leave it waiting forever. Declared
  // first, it is destroyed last, after COM has been uninitialized.
  struct SignalOnExit {
    platform::Event* event;
    ~SignalOnExit() { event->Set(); }
  } signal_on_exit{init_complete_event_.get()};
  const platform::HResult com = platform::CoInitializeEx(nullptr, platform::kCoinitMultithreaded);
  // The check wants exactly 0, but only a negative result ends the worker; a positive one is still
  // a success that needs its CoUninitialize.
  ZUN_INTERNAL_CHECK(com == 0);
  if (com < 0) return -1;
  struct Uninitialize {
    ~Uninitialize() { platform::CoUninitialize(); }
  } uninitialize;
  auto* detector = new (std::nothrow) VistaNetDetector(tracer());
  if (!detector) return -1;
  detector->AddRef();
  if (detector->Initialize(this) < 0) {
    detector->Release();
    return -1;
  }
  // The flag goes before the event, or Construct could wake, miss it and return kNotSupported.
  flags_.fetch_or(kInitialized);
  init_complete_event_->Set();
  release_event_->Wait(platform::kInfinite);
  // Cuts the detector's link to this provider before the reference is dropped, as the detector
  // lives on if someone else still holds one.
  detector->Deinitialize();
  detector->Release();
  return 0;
}

result_t NetworkInfoProviderImpl::CheckState() noexcept {
  const std::uint32_t flags = flags_.load();
  if (flags & kNotSupported) {
    ZUN_TRACE_DETAIL(tracer()) << kNotProvided;
    return results::kNotSupported;
  }
  return (flags & kInitialized) ? results::kOk : results::kNotReady;
}

// Returns from the method that uses it. Being a macro, it also makes __LINE__ name the line of
// that method.
#define ZUN_CHECK_STATE()                                                       \
  if (const result_t state = CheckState(); Failed(state)) {                     \
    TraceCheckFailure(tracer(), kSource, __LINE__, "CheckState()", state, nullptr); \
    return state;                                                               \
  }

result_t NetworkInfoProviderImpl::GetConnectionStatus(ConnectionStatus* status) noexcept {
  ZUN_CHECK_STATE();
  if (!status) return results::kInvalidArgument;
  *status = status_.load();
  return results::kOk;
}

result_t NetworkInfoProviderImpl::Subscribe(INetworkInfoSubscriber* subscriber) noexcept {
  ZUN_CHECK_STATE();
  if (!ZUN_INTERNAL_CHECK(subscriber != nullptr)) return results::kInvalidArgument;
  InterfacePtr<INetworkInfoSubscriber> hold(subscriber);
  try {
    subscribers_.Add(subscriber);
  } catch (...) {
    return ResultFromCurrentException(locator(), "");
  }
  return results::kOk;
}

result_t NetworkInfoProviderImpl::Unsubscribe(INetworkInfoSubscriber* subscriber) noexcept {
  ZUN_CHECK_STATE();
  if (!ZUN_INTERNAL_CHECK(subscriber != nullptr)) return results::kInvalidArgument;
  InterfacePtr<INetworkInfoSubscriber> hold(subscriber);
  try {
    return subscribers_.Remove(subscriber);
  } catch (...) {
    return ResultFromCurrentException(locator(), "");
  }
}

void NetworkInfoProviderImpl::OnStatusChanged(ConnectionStatus status) noexcept {
  // The exchange stores the new value and yields the old one in a single step: from 0, the calls
  // 3, 3, 0 notify twice. As the store comes first, a subscriber asking for the status during its
  // call already finds the change.
  if (status_.exchange(status) == status) return;
  subscribers_.ForEach([&](INetworkInfoSubscriber* subscriber) {
    // The pointer is good only during the call; a subscriber that wants the status later must copy
    // the value.
    const ConnectionStatus copy = status;
    subscriber->OnConnectionStatusChanged(&copy);
  });
}

result_t GetNetworkInfoFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetOnlyFactory<NetworkInfoProviderImpl>(class_id, factory);
}

}  // namespace zun::network_services::network_info
