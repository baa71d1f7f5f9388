/*
 * Listens to the network list manager and turns its connectivity bits into the provider's status.
 * Initialize advises this object as an event sink and stores the first status; later changes come
 * in through ConnectivityChanged and go on to the provider. Deinitialize undoes the advise and has
 * to run before the provider goes away, because provider_ is a plain pointer that holds no
 * reference.
 */
#include "network_services/source/network_info/vista_net_detector.h"

#include "network_services/source/network_info/network_info_provider_impl.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::network_services::network_info {

namespace nl = platform;

VistaNetDetector::~VistaNetDetector() {
  if (connection_point_) connection_point_->Release();
}

nl::HResult VistaNetDetector::QueryInterface(const Guid& iid, void** out) {
  if (!out) return nl::kEPointer;
  // Only these two ids are served; for others the out pointer is cleared, so a caller never keeps
  // a stale value.
  if (IsEqualGuid(iid, nl::kIidIUnknown) || IsEqualGuid(iid, nl::kIidINetworkListManagerEvents)) {
    *out = static_cast<nl::INetworkListManagerEvents*>(this);
    AddRef();
    return nl::kSOk;
  }
  *out = nullptr;
  return nl::kENoInterface;
}

std::uint32_t VistaNetDetector::AddRef() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t VistaNetDetector::Release() {
  // The acquire and release order lets the thread that drops the last reference see what the
  // others wrote before it deletes the object.
  const std::int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return static_cast<std::uint32_t>(left);
}

nl::HResult VistaNetDetector::Initialize(NetworkInfoProviderImpl* provider) noexcept {
  if (!ZUN_INTERNAL_CHECK(provider != nullptr)) return nl::kEPointer;
  // Stored before Advise, since the sink can be called as soon as it is advised and would drop a
  // change while this is null.
  provider_.store(provider);
  nl::INetworkListManager* manager = nullptr;
  nl::HResult r = nl::CoCreateInstance(nl::kClsidNetworkListManager, nullptr, nl::kClsctxAll,
                                       nl::kIidINetworkListManager, reinterpret_cast<void**>(&manager));
  if (r < 0) {
    ZUN_TRACE_ERROR(tracer_) << "ndet\tVistaNetDetector cannot create instance: "
                             << Hex(static_cast<std::uint32_t>(r));
    return r;
  }
  nl::IConnectionPointContainer* container = nullptr;
  r = manager->QueryInterface(nl::kIidIConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (r < 0) {
    ZUN_TRACE_ERROR(tracer_) << "ndet\tVistaNetDetector cannot query interface: "
                             << Hex(static_cast<std::uint32_t>(r));
    manager->Release();
    return r;
  }
  const auto release_both = [&] {
    container->Release();
    manager->Release();
  };
  // Kept as a member beyond this method: Deinitialize needs the same connection point, with
  // cookie_, to undo the advise.
  r = container->FindConnectionPoint(nl::kIidINetworkListManagerEvents, &connection_point_);
  if (r < 0) {
    ZUN_TRACE_ERROR(tracer_) << "ndet\tVistaNetDetector cannot find connection point: "
                             << Hex(static_cast<std::uint32_t>(r));
    release_both();
    return r;
  }
  r = connection_point_->Advise(static_cast<nl::INetworkListManagerEvents*>(this), &cookie_);
  if (r < 0) {
    connection_point_->Release();
    // Null means "not advised" to Deinitialize, and it keeps the destructor from releasing the
    // point a second time.
    connection_point_ = nullptr;
    ZUN_TRACE_ERROR(tracer_) << "ndet\tVistaNetDetector, advise error: "
                             << Hex(static_cast<std::uint32_t>(r));
    release_both();
    return r;
  }
  std::uint32_t connectivity = 0;
  r = manager->GetConnectivity(&connectivity);
  if (r >= 0) {
    // Stored without a notification: Construct is still waiting for the worker, so nobody can have
    // subscribed yet.
    provider->StoreInitialStatus(NlmConnectivity2ConnectionStatus(connectivity));
  } else {
    ZUN_TRACE_ERROR(tracer_) << "ndet\tVistaNetDetector, get connectivity error: "
                             << Hex(static_cast<std::uint32_t>(r));
    connectivity = 0;
  }
  ZUN_TRACE_DETAIL(tracer_) << "ndet\tVistaNetDetector::Initialize: initial connectivity = "
                            << Hex(connectivity);
  // Leaves r alone, so the test below still sees the result of GetConnectivity.
  release_both();
  if (r < 0) {
    // The worker gives up on a failure and lets the provider go: nothing may
    // call this sink for it afterwards.
    connection_point_->Unadvise(cookie_);
    connection_point_->Release();
    connection_point_ = nullptr;
    provider_.store(nullptr);
  }
  return r < 0 ? r : nl::kSOk;
}

nl::HResult VistaNetDetector::Deinitialize() noexcept {
  ZUN_TRACE_DETAIL(tracer_) << "ndet\tVistaNetDetector::Deinitialize";
  nl::HResult r = nl::kSOk;
  // Null after a failed Initialize or an earlier call, which makes a repeated Deinitialize
  // harmless.
  if (connection_point_) {
    r = connection_point_->Unadvise(cookie_);
    ZUN_INTERNAL_CHECK(r >= 0);
    connection_point_->Release();
    connection_point_ = nullptr;
  }
  // From here on ConnectivityChanged still traces and maps a value but passes it to nobody.
  provider_.store(nullptr);
  return r;
}

nl::HResult VistaNetDetector::ConnectivityChanged(std::uint32_t connectivity) {
  ZUN_TRACE_DETAIL(tracer_) << "ndet\tVistaNetDetector::ConnectivityChanged: " << Hex(connectivity);
  const ConnectionStatus status = NlmConnectivity2ConnectionStatus(connectivity);
  if (NetworkInfoProviderImpl* provider = provider_.load()) provider->OnStatusChanged(status);
  return nl::kSOk;
}

ConnectionStatus VistaNetDetector::NlmConnectivity2ConnectionStatus(std::uint32_t connectivity) noexcept {
  ConnectionStatus status = kNoConnection;
  // The two masks come to 0x330 and 0x440. 0x200 meets the first and gives 1, 0x40 meets the
  // second and gives 3, and 0x430 meets both, where 1 | 3 is still 3. Bits outside the masks, such
  // as 0x1, leave the status at 0.
  if (connectivity & (0x30 | 0x300)) status = kLocalNetwork;
  if (connectivity & (0x400 | 0x40)) status |= kInternet;
  ZUN_TRACE_DETAIL(tracer_) << "ndet\tVistaNetDetector::NlmConnectivity2ConnectionStatus: "
                            << Hex(status);
  return status;
}

}  // namespace zun::network_services::network_info
