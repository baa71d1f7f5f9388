/*
 * Answers which category a connected network has, lists the wireless networks in reach, and passes
 * wireless and category events to subscribers. Construct opens the WLAN session, registers the
 * callback that ends in OnNotification, then starts a thread that hosts a NetworkCategoryListener
 * and waits until that thread has reported. Category events go from the listener's Update through
 * GetConnectionCategory and GetNetworkCategory to DeliverCategory. The lookups by name and by
 * adapter, like GetWlanNetworks, open their own manager or handle per call and share no session
 * with the event side. Close ends the thread before it gives up the WLAN handle.
 */
#include "network_services/source/network_category/wlan_info_provider.h"

#include <cstring>
#include <string>
#include <vector>

#include "network_services/source/network_category/wlan_networks.h"
#include "platform/dbus/sd_bus_binding.h"
#include "platform/registry/registry.h"
#include "zun/rtl/check_trace.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/fs/thread_start.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/win32_result.h"

namespace zun::network_services::network_category {
namespace nl = platform;
namespace {

constexpr const char* kSource = "wlan_info_provider";
constexpr const char* kLocationsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\HomeGroup\\NetworkLocations";
constexpr const char* kHomeKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\HomeGroup\\NetworkLocations\\Home";
// Both keys are opened for reading values only, and in the 64-bit registry view whatever the
// bitness of the process.
constexpr std::uint32_t kAccess = platform::kKeyQueryValue | platform::kKeyWow64_64Key;

// The braced form of `id`, as the platform writes it.
std::string GuidText(const Guid& id) {
  // 39 is 38 visible characters (32 hex digits, 4 hyphens, 2 braces) plus the terminating null,
  // which StringFromGUID2 counts in its result.
  char16_t wide[39];
  if (nl::StringFromGUID2(id, wide, 39) != 39) return "{invalid GUID}";
  // Leaves the null out. Narrowing each character loses nothing, since the text is plain ASCII.
  return std::string(wide, wide + 38);
}

// The 16 bytes in their stored order.
std::string GuidBytesText(const Guid& id) {
  // Unlike GuidText this does not swap the integer fields: on a little-endian machine a first
  // field of 0x00112233 comes out as 33221100. The same network can therefore look different in
  // lines written by the two functions.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto* b = reinterpret_cast<const std::uint8_t*>(&id);
  std::string text = "{";
  for (int i = 0; i < 16; ++i) {
    // Hyphens go in before bytes 4, 6, 8 and 10, which gives the usual 8-4-4-4-12 grouping of
    // digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[b[i] >> 4];
    text += kDigits[b[i] & 0xF];
  }
  return text + "}";
}

// 0 listed (or no home-group locations at all), 1 not listed, or a failure.
result_t IsNetworkInHomeGroup(const std::u16string& id_text) {
  // The network is looked up as a value named by its braced id under the Home key. The result has
  // three outcomes, so callers must test for a negative code before they compare with 0.
  platform::RegistryKey key{};
  const std::uint32_t locations =
      platform::RegOpenKeyExA(platform::kHkeyLocalMachine, kLocationsKey, kAccess, &key);
  // This first open only asks whether the parent key exists. Win32 error 2 (file not found) means
  // it does not, and the network then counts as listed; on another error the answer is left to the
  // open of the Home key below.
  if (locations == 0) platform::RegCloseKey(key);
  else if (locations == 2) return 0;
  const std::uint32_t home = platform::RegOpenKeyExA(platform::kHkeyLocalMachine, kHomeKey, kAccess, &key);
  // A missing Home key under an existing parent ends here as a failure, not as "not listed".
  if (home != 0) return ResultFromWin32Error(home);
  std::uint32_t type = 0;
  // With null data pointers the query tests only that the value exists; its type and content play
  // no part in the answer.
  const std::uint32_t r = platform::RegQueryValueExW(key, id_text.c_str(), &type, nullptr, nullptr);
  platform::RegCloseKey(key);
  if (r == 0) return 0;
  if (r == 2) return 1;
  return ResultFromWin32Error(r);
}

}  // namespace

// Maps the platform's category to the provider's own: public stays public, domain becomes work,
// and private is split into home or work by the home-group list. When GetCategory itself fails,
// `category` is left untouched; after a later failure it holds kCategoryUnknown. A platform value
// outside the three known ones gives kCategoryUnknown with kOk.
result_t GetNetworkCategory(ITracer* tracer, nl::INetwork* network, NetworkCategory* category) {
  std::uint32_t value = 0;
  nl::HResult r = network->GetCategory(&value);
  if (r < 0) {
    ZUN_TRACE_ERROR(tracer) << "Cannot get network category: " << Hex(static_cast<std::uint32_t>(r));
    return results::kUnspecified;
  }
  *category = kCategoryUnknown;
  if (value == nl::kNetworkCategoryPublic) {
    *category = kCategoryPublic;
  } else if (value == nl::kNetworkCategoryDomainAuthenticated) {
    *category = kCategoryWork;
  } else if (value == nl::kNetworkCategoryPrivate) {
    Guid id;
    r = network->GetNetworkId(&id);
    if (r < 0) {
      ZUN_TRACE_ERROR(tracer) << "Cannot get network id: " << Hex(static_cast<std::uint32_t>(r));
      return results::kUnspecified;
    }
    char16_t text[39];
    // The registry value name must not contain the terminating null, so 38 of the 39 characters
    // are passed on. For a private network, code 0 then leads to home, code 1 to work, and a
    // negative code is returned as the failure it is.
    const result_t code = nl::StringFromGUID2(id, text, 39) != 39
                              ? results::kUnspecified
                              : IsNetworkInHomeGroup(std::u16string(text, 38));
    if (code < 0) {
      ZUN_TRACE_ERROR(tracer) << "Cannot get network category: " << static_cast<std::int32_t>(code);
      return code;
    }
    *category = code == 0 ? kCategoryHome : kCategoryWork;
  }
  return results::kOk;
}

namespace {

// Goes from a connection to the network it belongs to. The reference that GetNetwork hands out is
// dropped here on success and failure alike, so the caller keeps only its own reference on the
// connection.
result_t GetConnectionCategory(ITracer* tracer, nl::INetworkConnection* connection,
                               NetworkCategory* category) {
  nl::INetwork* network = nullptr;
  const nl::HResult r = connection->GetNetwork(&network);
  if (r < 0) {
    ZUN_TRACE_ERROR(tracer) << "Cannot get instance of INetwork: " << Hex(static_cast<std::uint32_t>(r));
    return results::kUnspecified;
  }
  const result_t result = GetNetworkCategory(tracer, network, category);
  network->Release();
  return result;
}

}  // namespace

// The sink of network events: one record per connection of a network whose
// connectivity or category changed.
class NetworkCategoryListener final : public nl::INetworkEvents {
 public:
  // The reference count starts at 0, so the creator has to call AddRef before it passes the object
  // on; otherwise the first AddRef and Release pair made by someone else would delete it.
  explicit NetworkCategoryListener(WlanInfoProvider* owner, ITracer* tracer) : owner_(owner), tracer_(tracer) {}

  nl::HResult QueryInterface(const Guid& iid, void** out) override {
    if (!out) return nl::kEPointer;
    if (IsEqualGuid(iid, nl::kIidIUnknown) || IsEqualGuid(iid, nl::kIidINetworkEvents)) {
      *out = static_cast<nl::INetworkEvents*>(this);
      // The pointer handed out carries its own reference, as COM requires; the caller releases it.
      AddRef();
      return nl::kSOk;
    }
    *out = nullptr;
    return nl::kENoInterface;
  }
  std::uint32_t AddRef() override { return ++count_; }
  std::uint32_t Release() override {
    // The decremented value is kept in a local because the object, and count_ with it, may be gone
    // after the delete.
    const std::uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }

  // Connects to the network list manager's events: manager, then its connection point container,
  // then the point for INetworkEvents, then Advise. A failure leaves what was obtained so far in
  // the members, so the caller must run Deinitialize after a failed call too. manager_ is kept
  // after success because Update looks networks up through it.
  nl::HResult Initialize() noexcept {
    nl::HResult r = nl::CoCreateInstance(nl::kClsidNetworkListManager, nullptr, nl::kClsctxAll,
                                         nl::kIidINetworkListManager, reinterpret_cast<void**>(&manager_));
    if (r < 0) {
      ZUN_TRACE_ERROR(tracer_) << "NetworkCategoryListener cannot create instance: " << Hex(static_cast<std::uint32_t>(r));
      return r;
    }
    nl::IConnectionPointContainer* container = nullptr;
    r = manager_->QueryInterface(nl::kIidIConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (r < 0) {
      ZUN_TRACE_ERROR(tracer_) << "NetworkCategoryListener cannot query interface: " << Hex(static_cast<std::uint32_t>(r));
      return r;
    }
    r = container->FindConnectionPoint(nl::kIidINetworkEvents, &point_);
    // The container serves only to find the point, so it is released before the result is looked
    // at, which covers both outcomes.
    container->Release();
    if (r < 0) {
      ZUN_TRACE_ERROR(tracer_) << "NetworkCategoryListener cannot find connection point: " << Hex(static_cast<std::uint32_t>(r));
      return r;
    }
    r = point_->Advise(static_cast<nl::INetworkEvents*>(this), &cookie_);
    if (r < 0) {
      // Clearing point_ keeps Deinitialize from calling Unadvise with a cookie that Advise never
      // gave out.
      point_->Release();
      point_ = nullptr;
      ZUN_TRACE_ERROR(tracer_) << "NetworkCategoryListener, advise error: " << Hex(static_cast<std::uint32_t>(r));
      return r;
    }
    ZUN_TRACE_DETAIL(tracer_) << "NetworkCategoryListener::Initialize: init competed";
    return nl::kSOk;
  }

  // Undoes Initialize, whether it succeeded or stopped part way; the null tests also make a second
  // call harmless. Unadvise comes first, while the point is still held. The returned code is that
  // of Unadvise, or kSOk when there was nothing to unadvise.
  nl::HResult Deinitialize() noexcept {
    ZUN_TRACE_DETAIL(tracer_) << "NetworkCategoryListener::Deinitialize";
    nl::HResult r = nl::kSOk;
    if (point_) {
      r = point_->Unadvise(cookie_);
      ZUN_INTERNAL_CHECK(r >= 0);
      point_->Release();
      point_ = nullptr;
    }
    if (manager_) manager_->Release();
    manager_ = nullptr;
    // The object can outlive this call if others still hold references. With owner_ and manager_
    // null, Update returns at once and does not reach the provider.
    owner_ = nullptr;
    return r;
  }

  // Adding or deleting a network is only traced; records come from the two change events below.
  nl::HResult NetworkAdded(Guid id) override {
    ZUN_TRACE_DETAIL(tracer_) << "NetworkCategoryListener::NetworkAdded: " << GuidBytesText(id);
    return nl::kSOk;
  }
  nl::HResult NetworkDeleted(Guid id) override {
    ZUN_TRACE_DETAIL(tracer_) << "NetworkCategoryListener::NetworkDeleted: " << GuidBytesText(id);
    return nl::kSOk;
  }
  nl::HResult NetworkConnectivityChanged(Guid id, std::uint32_t connectivity) override {
    ZUN_TRACE_INFO(tracer_) << "NetworkCategoryListener::NetworkConnectivityChanged: " << GuidBytesText(id)
                            << ", newConnectivity = " << static_cast<std::int32_t>(connectivity);
    // The mask is 0x660. A connectivity of 0x40 shares a bit with it and leads to Update, while 0
    // or 0x11 does not and is only traced.
    if (connectivity & (0x60 | 0x600)) Update(id);
    return nl::kSOk;
  }
  nl::HResult NetworkPropertyChanged(Guid id, std::uint32_t flags) override {
    // Written as the connectivity line, as the platform's other handler does.
    ZUN_TRACE_INFO(tracer_) << "NetworkCategoryListener::NetworkConnectivityChanged: " << GuidBytesText(id)
                            << ", flags = " << static_cast<std::int32_t>(flags);
    // Other property changes end with the trace line; only one that touches the category is worth
    // reading the category again.
    if (flags & nl::kNetworkPropertyChangeCategoryValue) Update(id);
    return nl::kSOk;
  }

 private:
  // Private, so the object can be neither placed on the stack nor deleted from outside: Release is
  // the way it ends. Only references that Deinitialize has not already dropped are released here.
  ~NetworkCategoryListener() {
    if (point_) point_->Release();
    if (manager_) manager_->Release();
  }

  // Delivers the current category for every connection of network `id` that can be read. A network
  // with two adapters gives two records with the same networkId and different adapterId values;
  // one without connections gives none.
  void Update(const Guid& id) {
    WlanInfoProvider* owner = owner_;
    if (!owner || !manager_) return;
    nl::INetwork* network = nullptr;
    nl::HResult r = manager_->GetNetwork(id, &network);
    if (r < 0) {
      ZUN_TRACE_ERROR(tracer_) << "Cannot create instance of INetwork: " << Hex(static_cast<std::uint32_t>(r));
      return;
    }
    nl::IEnumNetworkConnections* connections = nullptr;
    r = network->GetNetworkConnections(&connections);
    if (r < 0) {
      ZUN_TRACE_ERROR(tracer_) << "Cannot get network connections: " << Hex(static_cast<std::uint32_t>(r));
      network->Release();
      return;
    }
    for (;;) {
      nl::INetworkConnection* connection = nullptr;
      // Asking for one element at a time is what allows the null count pointer. kSFalse marks the
      // end of the list, and a negative code also ends the loop, but with a trace line.
      r = connections->Next(1, &connection, nullptr);
      if (r == nl::kSFalse) break;
      if (r < 0) {
        ZUN_TRACE_ERROR(tracer_) << "Cannot get instance of INetworkConnection: " << Hex(static_cast<std::uint32_t>(r));
        break;
      }
      NetworkCategoryRecord record{};
      r = connection->GetAdapterId(&record.adapterId);
      // A connection whose adapter id cannot be read is passed over and the loop goes on, so the
      // other connections still get their records.
      if (r < 0) {
        ZUN_TRACE_ERROR(tracer_) << "Cannot get adapter id: " << Hex(static_cast<std::uint32_t>(r));
      } else {
        record.networkId = id;
        // A record goes out only with a category that was read successfully; the failure has
        // already been traced by the functions called.
        if (GetConnectionCategory(tracer_, connection, &record.category) == 0) owner->DeliverCategory(record);
      }
      connection->Release();
    }
    connections->Release();
    network->Release();
  }

  // Not owned. Set at construction and cleared by Deinitialize.
  WlanInfoProvider* owner_;
  ITracer* const tracer_;
  nl::INetworkListManager* manager_ = nullptr;
  // Once Initialize has returned, a non-null pointer means that the subscription identified by
  // cookie_ stands.
  nl::IConnectionPoint* point_ = nullptr;
  std::uint32_t cookie_ = 0;
  std::atomic<std::uint32_t> count_{0};
};

class WlanInfoProvider::ListenerThread final : public IThreadRunnable {
 public:
  explicit ListenerThread(WlanInfoProvider* owner) : owner_(owner) {}
  result_t Run() override { return owner_->NetworkCategoryListenerThread(); }
  // There is no reference count: a single Release destroys the object, so it must come from new
  // and have one owner.
  std::uint32_t Release() override {
    delete this;
    return 0;
  }

 private:
  // A plain pointer, which is why the provider has to stop the thread before its own members go
  // away.
  WlanInfoProvider* const owner_;
};

// Only the function table is filled here; the session, the callback and the thread wait for
// Construct, which can report a failure.
WlanInfoProvider::WlanInfoProvider(IServiceLocator* locator) : ServiceObject(locator) { LoadWlanApi(); }

// The thread has to end before the members are destroyed. The events are declared after
// listener_thread_ and so go first; a thread still running would be waiting on an event that no
// longer exists.
WlanInfoProvider::~WlanInfoProvider() {
  Close();
  StopThread(listener_thread_);
}

// api_.module doubles as the "WLAN present" flag: Construct and GetWlanNetworks test it before
// they call through the table, and with a null module the function pointers stay null.
void WlanInfoProvider::LoadWlanApi() noexcept {
  api_ = WlanApi{};
  const platform::ModuleHolder* module = platform::SdBusModule();
  if (!module) return;  // no library: no WLAN service, and no error
  api_.module = module;
  // The cast takes its type from the field, so the compiler cannot tell whether the name given
  // belongs to that field. A new entry needs the same function in both places.
  const auto resolve = [](auto& field, const char* name) {
    void* address = platform::WlanProcAddress(name);
    ZUN_INTERNAL_CHECK(address != nullptr);
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(address);
  };
  resolve(api_.WlanOpenHandle, "WlanOpenHandle");
  resolve(api_.WlanCloseHandle, "WlanCloseHandle");
  resolve(api_.WlanRegisterNotification, "WlanRegisterNotification");
  resolve(api_.WlanGetAvailableNetworkList, "WlanGetAvailableNetworkList");
  resolve(api_.WlanEnumInterfaces, "WlanEnumInterfaces");
  resolve(api_.WlanQueryInterface, "WlanQueryInterface");
  resolve(api_.WlanFreeMemory, "WlanFreeMemory");
}

// Missing or failing WLAN services are not an error: the object is still built and kOk returned,
// but the listener thread is then not started, and category subscriptions answer kNotSupported.
// Lookups by name and by adapter keep working, as they do not use this state. Only trouble with
// the events or the thread makes construction fail.
result_t WlanInfoProvider::Construct() noexcept {
  if (!api_.module) return results::kOk;
  std::uint32_t negotiated = 0;
  std::uint32_t r = api_.WlanOpenHandle(2, nullptr, &negotiated, &handle_);
  if (r != 0) {
    ZUN_TRACE_ERROR(tracer()) << "Unable to open WLAN service, error=" << r;
    handle_ = nullptr;
    return results::kOk;
  }
  // A different negotiated version is noted and accepted; the session is used as it is.
  if (negotiated != 2) {
    ZUN_TRACE_INFO(tracer()) << "Supported WLAN API service version differs from requested: " << negotiated;
  }
  // handle_ is set before the registration because OnNotification queries the interface through
  // it. The lambda captures nothing, so that it converts to a plain function pointer, and gets the
  // provider back from the context argument.
  r = api_.WlanRegisterNotification(
      handle_, platform::kWlanNotificationSourceAll, true,
      [](platform::WlanNotificationData* data, void* context) {
        static_cast<WlanInfoProvider*>(context)->OnNotification(data);
      },
      this, nullptr, nullptr);
  if (r != 0) {
    ZUN_TRACE_ERROR(tracer()) << "Unable to register notification callback, error=" << r;
    return results::kOk;
  }
  // Both events must exist before the thread starts, since its body uses them without testing for
  // null.
  listener_init_complete_event_ = platform::Event::Create(true, false);
  if (!listener_init_complete_event_) {
    const result_t f = FailureFromLastError();
    TraceCheckFailure(tracer(), kSource, __LINE__, "m_categoryListenerInitCompleteEvent.Create()", f, nullptr);
    return f;
  }
  listener_release_event_ = platform::Event::Create(true, false);
  if (!listener_release_event_) {
    const result_t f = FailureFromLastError();
    TraceCheckFailure(tracer(), kSource, __LINE__, "m_categoryListenerReleaseEvent.Create()", f, nullptr);
    return f;
  }
  auto* runnable = new (std::nothrow) ListenerThread(this);
  // The non-throwing new gives null when memory runs out, which becomes kOutOfMemory here and is
  // handled like a failed start.
  const result_t started = runnable ? StartThread(runnable, listener_thread_) : results::kOutOfMemory;
  if (Failed(started)) {
    TraceCheckFailure(tracer(), kSource, __LINE__,
                      "m_categoryListenerThread.Create(&WlanInfoProvider::NetworkCategoryListenerThread, this)",
                      started, nullptr);
    return started;
  }
  // Waits until the thread has either subscribed or given up, so listener_running_ is settled when
  // Construct returns. A listener that could not start also sets the event: construction then
  // succeeds, with listener_running_ still 0.
  if (listener_init_complete_event_->Wait(platform::kInfinite) != platform::WaitOutcome::kSignaled) {
    const result_t f = FailureFromLastError();
    TraceCheckFailure(tracer(), kSource, __LINE__, "m_categoryListenerInitCompleteEvent.Wait()", f, nullptr);
    return f;
  }
  return results::kOk;
}

// Body of the listener thread: it enters COM, subscribes, reports, then sleeps until Close sets
// the release event. The listener is created, initialized and taken down on this one thread,
// between CoInitializeEx and CoUninitialize.
result_t WlanInfoProvider::NetworkCategoryListenerThread() noexcept {
  // Sets the event on every way out, or Construct would wait forever after an early return.
  // Declared first, it is destroyed last, after CoUninitialize has run. On the normal path the
  // event has been set before and this repeats it.
  struct SignalOnExit {
    platform::Event* event;
    ~SignalOnExit() { event->Set(); }
  } signal_on_exit{listener_init_complete_event_.get()};
  const nl::HResult com = nl::CoInitializeEx(nullptr, nl::kCoinitMultithreaded);
  ZUN_INTERNAL_CHECK(com == 0);
  if (com < 0) return -1;
  // Declared after the test of `com`, so that CoUninitialize is paired only with a CoInitializeEx
  // that succeeded.
  struct Uninitialize {
    ~Uninitialize() { nl::CoUninitialize(); }
  } uninitialize;
  auto* listener = new (std::nothrow) NetworkCategoryListener(this, tracer());
  if (!listener) return -1;
  // Takes the count from 0 to 1. This reference is held until the end of the function and keeps
  // the listener alive while the connection point takes and drops its own.
  listener->AddRef();
  if (listener->Initialize() < 0) {
    listener->Deinitialize();
    listener->Release();
    return -1;
  }
  // Stored before the event is set: once Construct wakes and returns, a Subscribe must already see
  // 1.
  listener_running_.store(1);
  listener_init_complete_event_->Set();
  listener_release_event_->Wait(platform::kInfinite);
  listener->Deinitialize();
  listener->Release();
  return 0;
}

// The release event must be set before the thread is stopped, because the thread waits on it
// without a time limit. Each member is tested first, so this also works after a Construct that
// returned early, when the events or the handle may be null.
void WlanInfoProvider::Close() noexcept {
  if (listener_release_event_) listener_release_event_->Set();
  StopThread(listener_thread_);
  listener_running_.store(0);
  if (handle_) {
    // Source "none" with a null callback withdraws the registration. It comes before the handle is
    // closed, as it needs the handle; a failure is traced and the handle closed anyway.
    const std::uint32_t r = api_.WlanRegisterNotification(handle_, platform::kWlanNotificationSourceNone,
                                                          false, nullptr, nullptr, nullptr, nullptr);
    if (r != 0) {
      ZUN_TRACE_ERROR(tracer()) << "Unable to unregister notification callback, error=" << r;
    }
    api_.WlanCloseHandle(handle_, nullptr);
    handle_ = nullptr;
  }
}

// Fills in bssid, auth and cipher from the interface's current connection; state, ssid and
// interfaceId stay the caller's task. On false, bssidLength is 0 and auth and cipher are as they
// were.
bool WlanInfoProvider::QueryCurrentConnection(platform::WlanHandle handle, const Guid& id,
                                              WlanNetworkRecord& record) {
  std::uint32_t size = 0;
  void* data = nullptr;
  const std::uint32_t r = api_.WlanQueryInterface(handle, &id, platform::kWlanIntfOpcodeCurrentConnection,
                                                  nullptr, &size, &data, nullptr);
  if (r != 0) {
    ZUN_TRACE_ERROR(tracer()) << "Unable to get current connection on interface: " << GuidText(id)
                              << ", error=" << r;
    record.bssidLength = 0;
    return false;
  }
  // The block is read as one fixed structure, so any other size is refused. The query succeeded,
  // so the block still has to be freed on this path.
  if (!ZUN_INTERNAL_CHECK(size == sizeof(platform::WlanConnectionAttributes))) {
    api_.WlanFreeMemory(data);
    record.bssidLength = 0;
    return false;
  }
  const auto* attributes = static_cast<const platform::WlanConnectionAttributes*>(data);
  record.bssidLength = 6;
  std::memcpy(record.bssid, attributes->bssid, 6);
  record.auth = WlanAuthOf(attributes->auth_algorithm);
  record.cipher = WlanCipherOf(attributes->cipher_algorithm);
  // `attributes` points into this block, so the values are copied out before it is freed.
  api_.WlanFreeMemory(data);
  return true;
}

// Adds the networks seen by one interface to `set`. The caller passes the same set for each
// interface, so MergeRecord also meets records from interfaces handled earlier. An interface that
// cannot be read adds nothing and does not stop the others.
void WlanInfoProvider::GetAvailableNetworks(platform::WlanHandle handle,
                                            const platform::WlanInterfaceInfo& info,
                                            std::vector<WlanNetworkRecord>& set) {
  const std::u16string_view description(info.description);
  platform::WlanAvailableNetworkList* list = nullptr;
  const std::uint32_t r = api_.WlanGetAvailableNetworkList(handle, &info.interface_guid, 0, nullptr, &list);
  if (r != 0) {
    ZUN_TRACE_ERROR(tracer()) << "Unable to get networks on interface: " << GuidText(info.interface_guid)
                              << "-" << description << ", error=" << r;
    return;
  }
  ZUN_TRACE_INFO(tracer()) << "Number of networks found on interface" << GuidText(info.interface_guid)
                           << "-" << description << " :" << list->number_of_items;
  for (std::uint32_t i = 0; i < list->number_of_items; ++i) {
    const platform::WlanAvailableNetwork& n = list->network[i];
    ZUN_TRACE_DETAIL(tracer()) << "profile:" << std::u16string_view(n.profile_name)
                               << ", ssid:" << SsidText(n.ssid.ssid, n.ssid.length)
                               << ", bsstype:" << n.bss_type << ", bssid count:" << n.number_of_bssids
                               << ", auth:" << n.default_auth_algorithm
                               << ", cipher:" << n.default_cipher_algorithm << ", flags:" << n.flags;
    WlanNetworkRecord record{};
    ZUN_INTERNAL_CHECK(n.ssid.length <= 32);
    // The length is cut to 32, the longest SSID that 802.11 allows: a reported 40 fails the check
    // above, and 32 bytes are copied.
    record.ssidLength = n.ssid.length > 32 ? 32 : n.ssid.length;
    std::memcpy(record.ssid, n.ssid.ssid, record.ssidLength);
    record.interfaceId = info.interface_guid;
    // The connected flag alone is not enough: if the details of the connection cannot be read, the
    // network is listed as merely available, with the default algorithms from the list. The states
    // are bits, 2 for connected and 1 for available, so that GetWlanNetworks can filter by mask.
    if ((n.flags & platform::kWlanAvailableNetworkConnected) &&
        QueryCurrentConnection(handle, info.interface_guid, record)) {
      record.state = 2;
    } else {
      record.state = 1;
      record.bssidLength = 0;
      record.auth = WlanAuthOf(n.default_auth_algorithm);
      record.cipher = WlanCipherOf(n.default_cipher_algorithm);
    }
    switch (MergeRecord(set, record)) {
      case Merge::kUpdated: ZUN_TRACE_DETAIL(tracer()) << "Found duplicated SSID, updated"; break;
      case Merge::kSkipped: ZUN_TRACE_DETAIL(tracer()) << "Found duplicated SSID, skipped"; break;
      default: break;
    }
  }
  api_.WlanFreeMemory(list);
}

// Lists networks over all interfaces, filtered by `mask`: 1 gives the available ones, 2 the
// connected ones, 3 both. A service that cannot be opened or enumerated gives kOk with an empty
// vector, so the result code does not tell that apart from no networks in reach.
result_t WlanInfoProvider::GetWlanNetworks(std::uint32_t mask, PodVector<WlanNetworkRecord>* networks) noexcept {
  if (!api_.module || !networks) return results::kOk;
  networks->clear();
  platform::WlanHandle handle = nullptr;
  std::uint32_t negotiated = 0;
  std::uint32_t r = api_.WlanOpenHandle(2, nullptr, &negotiated, &handle);
  if (r != 0) {
    ZUN_TRACE_ERROR(tracer()) << "Unable to open WLAN service, error=" << r;
    return results::kOk;
  }
  // Closes this call's own handle on each return below. It is separate from handle_, which belongs
  // to the notifications.
  struct CloseOnExit {
    const WlanApi& api;
    platform::WlanHandle handle;
    ~CloseOnExit() { api.WlanCloseHandle(handle, nullptr); }
  } close_on_exit{api_, handle};
  platform::WlanInterfaceInfoList* interfaces = nullptr;
  r = api_.WlanEnumInterfaces(handle, nullptr, &interfaces);
  if (r != 0) {
    ZUN_TRACE_ERROR(tracer()) << "Unable to enum WLAN interfaces, error=" << r;
    return results::kOk;
  }
  try {
    ZUN_TRACE_INFO(tracer()) << "Number of WLAN interfaces found: " << interfaces->number_of_items;
    std::vector<WlanNetworkRecord> set;
    for (std::uint32_t i = 0; i < interfaces->number_of_items; ++i)
      GetAvailableNetworks(handle, interfaces->items[i], set);
    api_.WlanFreeMemory(interfaces);
    // Cleared because push_back below can still throw; the handler would otherwise free the list a
    // second time.
    interfaces = nullptr;
    // Filtering comes after merging, so duplicates are settled over all states first and the mask
    // sees only the surviving record.
    for (const WlanNetworkRecord& record : set)
      if (record.state & mask) networks->push_back(record);
  } catch (...) {
    if (interfaces) api_.WlanFreeMemory(interfaces);
    ResultFromCurrentException(locator(), "");
  }
  return results::kOk;
}

// Turns the WLAN API's notifications into subscriber events. Only two codes of the ACM source go
// further, connection complete and disconnected; the rest end with the trace line.
void WlanInfoProvider::OnNotification(const platform::WlanNotificationData* data) noexcept {
  if (!ZUN_INTERNAL_CHECK(data != nullptr)) return;
  ZUN_TRACE_DETAIL(tracer()) << "source:" << data->source << ", code:" << data->code
                             << ", iface:" << GuidText(data->interface_guid) << ", size:" << data->data_size;
  if (data->source != platform::kWlanNotificationSourceAcm ||
      (data->code != platform::kWlanNotificationAcmConnectionComplete &&
       data->code != platform::kWlanNotificationAcmDisconnected))
    return;
  WlanNetworkRecord record{};
  // The data is read as a connection structure below, so a shorter block is refused; a longer one
  // is accepted and its tail ignored.
  if (!ZUN_INTERNAL_CHECK(data->data != nullptr &&
                          data->data_size >= sizeof(platform::WlanConnectionNotificationData)))
    return;
  const auto* connection = static_cast<const platform::WlanConnectionNotificationData*>(data->data);
  const auto copy_ssid = [&] {
    record.interfaceId = data->interface_guid;
    ZUN_INTERNAL_CHECK(connection->ssid.length <= 32);
    record.ssidLength = connection->ssid.length > 32 ? 32 : connection->ssid.length;
    std::memcpy(record.ssid, connection->ssid.ssid, record.ssidLength);
  };
  if (data->code == platform::kWlanNotificationAcmConnectionComplete) {
    // "Complete" also covers failed attempts, which a non-zero reason code tells; the interface is
    // then not queried. Without readable connection details no event is sent either.
    if (connection->reason_code != 0 || !QueryCurrentConnection(handle_, data->interface_guid, record)) {
      ZUN_TRACE_DETAIL(tracer()) << "WLAN connection failed";
      return;
    }
    copy_ssid();
    ZUN_TRACE_INFO(tracer()) << "WLAN connected: " << SsidText(record.ssid, record.ssidLength);
    record.state = 2;
  } else {
    // After a disconnect there is no current connection to query, so the record carries only the
    // interface and SSID from the notification, an empty bssid, and 0xFFFFFFFF for both
    // algorithms.
    copy_ssid();
    record.auth = 0xFFFFFFFF;
    record.cipher = 0xFFFFFFFF;
    record.bssidLength = 0;
    record.state = 1;
  }
  // The record is a local variable: a subscriber that needs it after OnWlanEvent returns must copy
  // it.
  wlan_subscribers_.ForEach([&](IWlanEventSubscriber* s) { s->OnWlanEvent(&record); });
}

// Called by the listener from within its event handler. `record` belongs to the caller, so
// subscribers may use the pointer only during the call.
void WlanInfoProvider::DeliverCategory(const NetworkCategoryRecord& record) noexcept {
  category_subscribers_.ForEach([&](INetworkCategorySubscriber* s) { s->OnNetworkCategory(&record); });
}

result_t WlanInfoProvider::Subscribe(IWlanEventSubscriber* subscriber) noexcept {
  if (!ZUN_INTERNAL_CHECK(subscriber != nullptr)) return results::kInvalidArgument;
  InterfacePtr<IWlanEventSubscriber> hold(subscriber);
  // The list can throw, and nothing may leave a noexcept method, so exceptions become result codes
  // here and in the three methods below.
  try {
    wlan_subscribers_.Add(subscriber);
  } catch (...) {
    return ResultFromCurrentException(locator(), "");
  }
  return results::kOk;
}

result_t WlanInfoProvider::Unsubscribe(IWlanEventSubscriber* subscriber) noexcept {
  if (!ZUN_INTERNAL_CHECK(subscriber != nullptr)) return results::kInvalidArgument;
  InterfacePtr<IWlanEventSubscriber> hold(subscriber);
  try {
    return wlan_subscribers_.Remove(subscriber);
  } catch (...) {
    return ResultFromCurrentException(locator(), "");
  }
}

result_t WlanInfoProvider::Subscribe(INetworkCategorySubscriber* subscriber) noexcept {
  // Tested before the argument: without a running listener no category event could arrive, so even
  // a null subscriber gets kNotSupported and not kInvalidArgument.
  if (!listener_running_.load()) return results::kNotSupported;
  if (!ZUN_INTERNAL_CHECK(subscriber != nullptr)) return results::kInvalidArgument;
  InterfacePtr<INetworkCategorySubscriber> hold(subscriber);
  try {
    category_subscribers_.Add(subscriber);
  } catch (...) {
    return ResultFromCurrentException(locator(), "");
  }
  return results::kOk;
}

result_t WlanInfoProvider::Unsubscribe(INetworkCategorySubscriber* subscriber) noexcept {
  if (!listener_running_.load()) return results::kNotSupported;
  if (!ZUN_INTERNAL_CHECK(subscriber != nullptr)) return results::kInvalidArgument;
  InterfacePtr<INetworkCategorySubscriber> hold(subscriber);
  try {
    return category_subscribers_.Remove(subscriber);
  } catch (...) {
    return ResultFromCurrentException(locator(), "");
  }
}

// Looks among the connected networks for the first whose name equals `name` exactly, so "Office"
// does not find "office". kNotFound means the list was read to its end without a match; any error
// on the way ends the search, even if a later network would have matched.
result_t WlanInfoProvider::GetCategoryByName(const wstring_t& name, NetworkCategory* category) noexcept {
  if (!category) return results::kInvalidArgument;
  try {
    nl::INetworkListManager* manager = nullptr;
    nl::HResult r = nl::CoCreateInstance(nl::kClsidNetworkListManager, nullptr, nl::kClsctxInprocServer,
                                         nl::kIidINetworkListManager, reinterpret_cast<void**>(&manager));
    if (r < 0) {
      ZUN_TRACE_ERROR(tracer()) << "Cannot create instance of INetworkListManager: " << Hex(static_cast<std::uint32_t>(r));
      return results::kNotSupported;
    }
    nl::IEnumNetworks* networks = nullptr;
    r = manager->GetNetworks(nl::kEnumNetworkConnected, &networks);
    // The manager is needed only to get the enumerator, which by COM's rules keeps alive what it
    // depends on. Releasing it here covers the failure path as well.
    manager->Release();
    if (r < 0) {
      ZUN_TRACE_ERROR(tracer()) << "Cannot create instance of IEnumNetworks: " << Hex(static_cast<std::uint32_t>(r));
      return results::kUnspecified;
    }
    result_t result = results::kNotFound;
    for (;;) {
      nl::INetwork* network = nullptr;
      r = networks->Next(1, &network, nullptr);
      if (r == nl::kSFalse) break;
      if (r < 0) {
        ZUN_TRACE_ERROR(tracer()) << "Cannot get instance of IEnumNetworks: " << Hex(static_cast<std::uint32_t>(r));
        result = results::kUnspecified;
        break;
      }
      std::u16string network_name;
      r = network->GetName(&network_name);
      if (r < 0) {
        ZUN_TRACE_ERROR(tracer()) << "Cannot get network name: " << Hex(static_cast<std::uint32_t>(r));
        network->Release();
        result = results::kUnspecified;
        break;
      }
      if (network_name == name.view()) {
        // The result of the category query is returned as it is, so a network that is found but
        // cannot be read gives that failure and not kNotFound.
        result = GetNetworkCategory(tracer(), network, category);
        network->Release();
        break;
      }
      network->Release();
    }
    networks->Release();
    return result;
  } catch (...) {
    return ResultFromCurrentException(locator(), "");
  }
}

// Same walk as GetCategoryByName, but over connections, matched by adapter. The first connection
// on the adapter decides, even if its category cannot be read.
result_t WlanInfoProvider::GetCategoryByAdapterId(const Guid& adapter_id, NetworkCategory* category) noexcept {
  if (!category) return results::kInvalidArgument;
  nl::INetworkListManager* manager = nullptr;
  nl::HResult r = nl::CoCreateInstance(nl::kClsidNetworkListManager, nullptr, nl::kClsctxInprocServer,
                                       nl::kIidINetworkListManager, reinterpret_cast<void**>(&manager));
  if (r < 0) {
    ZUN_TRACE_ERROR(tracer()) << "Cannot create instance of INetworkListManager: " << Hex(static_cast<std::uint32_t>(r));
    return results::kNotSupported;
  }
  nl::IEnumNetworkConnections* connections = nullptr;
  r = manager->GetNetworkConnections(&connections);
  manager->Release();
  if (r < 0) {
    ZUN_TRACE_ERROR(tracer()) << "Cannot get network connections: " << Hex(static_cast<std::uint32_t>(r));
    return results::kUnspecified;
  }
  result_t result = results::kNotFound;
  for (;;) {
    nl::INetworkConnection* connection = nullptr;
    r = connections->Next(1, &connection, nullptr);
    if (r == nl::kSFalse) break;
    if (r < 0) {
      ZUN_TRACE_ERROR(tracer()) << "Cannot get instance of INetworkConnection: " << Hex(static_cast<std::uint32_t>(r));
      result = results::kUnspecified;
      break;
    }
    Guid id;
    r = connection->GetAdapterId(&id);
    // Here an unreadable id only skips that connection, whereas GetCategoryByName stops at an
    // unreadable name. If nothing else matches, the result stays kNotFound.
    if (r < 0) {
      ZUN_TRACE_ERROR(tracer()) << "Cannot get adapter id: " << Hex(static_cast<std::uint32_t>(r));
    } else if (IsEqualGuid(id, adapter_id)) {
      result = GetConnectionCategory(tracer(), connection, category);
      connection->Release();
      break;
    }
    connection->Release();
  }
  connections->Release();
  return result;
}

result_t GetNetworkCategoryFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetOnlyFactory<WlanInfoProvider>(class_id, factory);
}

}  // namespace zun::network_services::network_category
