#include "zun/source/system/root/root_service_locator.h"

#include <array>
#include <new>

#include "zun/rtl/exception.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/source/system/root/malloc_allocator.h"
#include "zun/system/threads.h"
#include "zun/system/timer.h"

namespace zun::services {
namespace {

constexpr const char* kSource = "source/root_service_locator";

constexpr clsid_t kTracerClass = 0x16fafd30;
constexpr clsid_t kThreadManagerClass = 0x88130f32;
constexpr clsid_t kTimerClass = 0x002849bc;

// The ids the thread manager answers as the root's shared context.
constexpr std::array<iid_t, 3> kSharedContextIds = {0x7e948c48, 0x58fa01bf, 0xfe5341d4};

enum class Getter { kStorage, kSystem };

struct StandardService {
  iid_t service_id;
  clsid_t class_id;
  Getter getter;
  const char* name;
};

// Created at initialisation, in this order.
constexpr std::array<StandardService, 8> kStandardServices{{
    {service_ids::kBinarySerializer, 0x7bbedf0d, Getter::kStorage, "ZUN Binary Serializer"},
    {service_ids::kStorageSerializer, 0x79131e29, Getter::kStorage, "ZUN Storage Serializer"},
    {service_ids::kXmlStorageFactory, 0x624d978f, Getter::kStorage, "ZUN XML Storage Factory"},
    {service_ids::kXmlStorageFactory2, 0x6332d8fd, Getter::kStorage, "ZUN XML Storage Factory 2"},
    {service_ids::kRegistryStorageFactory, 0x6df6c1d8, Getter::kStorage,
     "ZUN Registry Storage Factory"},
    {service_ids::kThreadPool1, 0x1b494082, Getter::kSystem, "ZUN ThreadPool1"},
    {service_ids::kSyncObjectsFactory, 0xcfc85774, Getter::kSystem, "ZUN Sync objects Factory"},
    {service_ids::kAllocatorsFactory, 0x50346620, Getter::kSystem, "ZUN Allocators Factory"},
}};

// The thread manager's limits, and those of the standard pool: at most one
// worker, retired after a minute idle.
constexpr ThreadManagerSettings kThreadManagerSettings{10000000, 60000};
constexpr ThreadManagerSettings kThreadPoolSettings{1, 60000};

void ThrowIfFailed(result_t r, int line) {
  if (Failed(r)) throw CheckResultFailedException(kSource, line, r);
}

template <class I>
result_t Create(FactoryGetter getter, IServiceLocator* locator, clsid_t class_id,
                InterfacePtr<I>& out) {
  InterfacePtr<IObjectFactory> factory;
  result_t r = getter(locator, class_id, factory.Out());
  if (Succeeded(r)) r = factory->CreateInstance(locator, I::kIid, out.OutVoid());
  return r;
}

}  // namespace

RootCore::RootCore(IServiceLocator* parent, const RootGetters& getters)
    : getters_(getters),
      parent_(parent),
      factory_registry_(nullptr),
      services_(nullptr),
      standard_services_(nullptr) {}

RootCore::~RootCore() { Close(); }

result_t RootCore::Construct() {
  // 1-2: the allocator and the tracer, from the parent or of our own.
  if (parent_) {
    ThrowIfFailed(parent_->GetInterface(IAllocator::kIid, 0, allocator_.OutVoid()), 40);
    ThrowIfFailed(parent_->GetInterface(ITracer::kIid, 0, tracer_.OutVoid()), 41);
  } else {
    allocator_ = InterfacePtr<IAllocator>::Adopt(new MallocAllocator());
    // A tracer without a channel, so that everything built here finds one.
    ThrowIfFailed(Create(getters_.system, this, kTracerClass, tracer_), 45);
  }
  // 3: the registries.
  ThrowIfFailed(factory_registry_.Initialise(), 48);
  ThrowIfFailed(services_.Initialise(), 49);
  ThrowIfFailed(standard_services_.Initialise(), 50);
  StartMetaInfoRegistry();
  // 4: the standard services.
  StartStandardServices();
  state_.store(kInitialised, std::memory_order_release);
  return results::kOk;
}

void RootCore::StartMetaInfoRegistry() {
  const result_t made = Create(getters_.system, this, class_ids::kMetaInfoRegistry, metainfo_);
  if (made == results::kNotImplemented) return;  // a module without serialization
  ThrowIfFailed(made, 53);
  InterfacePtr<IMetaInfoRegistry> presets;
  ThrowIfFailed(Create(getters_.system, this, class_ids::kFrameworkMetaInfoRegistry, presets), 55);
  InterfacePtr<IMetaInfoRegistrar> registrar;
  ThrowIfFailed(metainfo_.As(registrar), 57);
  ThrowIfFailed(registrar->Register(presets.get()), 58);
}

void RootCore::StartStandardServices() {
  InterfacePtr<IThreadManagerConstruct> manager;
  ThrowIfFailed(Create(getters_.system, this, kThreadManagerClass, manager), 60);
  ThrowIfFailed(manager->Init(&kThreadManagerSettings), 61);
  manager.As(thread_manager_);

  for (const StandardService& s : kStandardServices) {
    const FactoryGetter getter = s.getter == Getter::kStorage ? getters_.storage : getters_.system;
    ThrowIfFailed(CreateServiceInstance(getter, s.service_id, s.class_id, s.name, false), 66);
  }

  void* pool = nullptr;
  if (Succeeded(standard_services_.Lookup(service_ids::kThreadPool1, 0, &pool))) {
    auto held = InterfacePtr<IThreadPool1>::Adopt(static_cast<IThreadPool1*>(pool));
    InterfacePtr<IThreadPool1Construct> construct;
    ThrowIfFailed(held.As(construct), 72);
    ThreadPoolParams params{};
    ThrowIfFailed(held->GetParams(&params), 74);
    params.MaximumThreads = kThreadPoolSettings.maximumThreads;
    if (params.MinimumThreads > params.MaximumThreads) params.MinimumThreads = 0;
    params.MaxIdleTimeout = kThreadPoolSettings.idleTimeout;
    ThrowIfFailed(construct->Init(&params), 78);
  }
}

result_t RootCore::CreateServiceInstance(FactoryGetter getter, iid_t service_id, clsid_t class_id,
                                         const char* name, bool required) {
  InterfacePtr<IObject> service;
  InterfacePtr<IObjectFactory> factory;
  result_t r = getter(this, class_id, factory.Out());
  if (r == results::kNotImplemented && !required) {
    // A component this build does not carry: its service is simply absent.
    ZUN_TRACE_NOTICE(tracer_.get()) << "RootServiceLocator\tCreateServiceInstance(): service '"
                                    << name << "' is not part of this module";
    return results::kOk;
  }
  if (Succeeded(r)) r = factory->CreateInstance(this, service_id, service.OutVoid());
  if (Succeeded(r)) {
    const auto key = static_cast<std::uint32_t>(standard_keys_.size() + 1);
    r = standard_services_.RegisterServices(key, &service_id, 1, service.get());
    if (Succeeded(r)) standard_keys_.push_back(key);
  }
  if (Failed(r)) {
    ZUN_TRACE_ERROR(tracer_.get()) << "RootServiceLocator\tCreateServiceInstance(): Can't create "
                                      "service '"
                                   << name << "' instance: " << Hex(static_cast<std::uint32_t>(r));
  }
  return r;
}

result_t RootCore::CreateTimer() {
  std::lock_guard guard(timer_lock_);
  void* existing = nullptr;
  if (Succeeded(standard_services_.Lookup(service_ids::kTimer, 0, &existing))) {
    static_cast<IObject*>(existing)->Release();
    return results::kOk;
  }
  return CreateServiceInstance(getters_.system, service_ids::kTimer, kTimerClass, "ZUN Timer",
                               true);
}

result_t RootCore::GetInterface(iid_t iid, std::uint32_t param, void** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  if (iid == ITracer::kIid) return tracer_ ? tracer_->QueryInterface(iid, out) : results::kNoInterface;
  if (iid == IAllocator::kIid)
    return allocator_ ? allocator_->QueryInterface(iid, out) : results::kNoInterface;
  if (iid == IRootFactoryRegistry::kIid) return factory_registry_.QueryInterface(iid, out);
  if (iid == IServicesRegistry::kIid) return services_.QueryInterface(iid, out);
  if (iid == IPSFactoryRegistry::kRegistryIid) return ps_factories_.QueryInterface(iid, out);
  if (iid == IMetaInfoRegistry::kIid)
    return metainfo_ ? metainfo_->QueryInterface(iid, out) : results::kNoInterface;
  for (iid_t id : kSharedContextIds) {
    if (iid == id) return thread_manager_ ? thread_manager_->QueryInterface(iid, out)
                                          : results::kNoInterface;
  }
  if (state_.load(std::memory_order_acquire) >= kClosing) return results::kInvalidState;

  result_t r = standard_services_.Lookup(iid, 0, out);
  if (r != results::kNoInterface) return r;
  if (iid == service_ids::kTimer) {
    if (result_t created = CreateTimer(); Failed(created)) return created;
    r = standard_services_.Lookup(iid, 0, out);
    if (r != results::kNoInterface) return r;
  }
  // The added locators are asked without the lock: one may make an object
  // that asks the root for its services on the same thread.
  std::vector<InterfacePtr<IServiceLocator>> locators;
  try {
    std::lock_guard guard(locators_lock_);
    locators = locators_;
  } catch (const std::bad_alloc&) {
    return results::kOutOfMemory;
  }
  for (const auto& locator : locators) {
    r = locator->GetInterface(iid, param, out);
    if (r != results::kNoInterface) return r;
  }
  return services_.Lookup(iid, 0, out);
}

result_t RootCore::AddLocator(IServiceLocator* locator) noexcept {
  if (!locator) return results::kInvalidArgument;
  return Guarded(nullptr, nullptr, [&] {
    std::lock_guard guard(locators_lock_);
    locators_.emplace_back(locator);
    return results::kOk;
  });
}

void RootCore::Close() noexcept {
  if (state_.exchange(kClosing, std::memory_order_acq_rel) >= kClosing) return;
  // The timer first (it feeds the pool), then the services in the reverse
  // order of their creation, the thread manager last.
  std::vector<InterfacePtr<IObject>> services;
  {
    void* timer = nullptr;
    if (Succeeded(standard_services_.Lookup(service_ids::kTimer, 0, &timer)))
      services.push_back(InterfacePtr<IObject>::Adopt(static_cast<IObject*>(timer)));
  }
  for (auto it = standard_keys_.rbegin(); it != standard_keys_.rend(); ++it) {
    standard_services_.UnregisterServices(*it);
  }
  for (auto& service : services) {
    InterfacePtr<IShutdown> stop;
    if (Succeeded(service.As(stop))) stop->Shutdown();
  }
  services.clear();
  if (thread_manager_) {
    InterfacePtr<IShutdown> stop;
    if (Succeeded(thread_manager_.As(stop))) stop->Shutdown();
  }
  std::vector<InterfacePtr<IServiceLocator>> locators;
  {
    std::lock_guard guard(locators_lock_);
    locators.swap(locators_);
  }
  thread_manager_.reset();
  metainfo_.reset();
  tracer_.reset();
}

result_t RootServiceLocator::Create(IServiceLocator* parent, const RootGetters& getters,
                                    iid_t iid, void** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  RootCore* core = nullptr;
  if (result_t r = CreateObject(parent, &core, parent, getters); Failed(r)) return r;
  InterfacePtr<RootCore> held = InterfacePtr<RootCore>::Adopt(core);
  return CreateInstance<RootServiceLocator>(parent, iid, out, core);
}

result_t RootServiceLocator::GetInterface(iid_t iid, std::uint32_t param, void** out) noexcept {
  if (iid == IRootLocatorInternal::kIid) {
    if (!out) return results::kInvalidArgument;
    *out = static_cast<IRootLocatorInternal*>(this);
    AddRef();
    return results::kOk;
  }
  return core_->GetInterface(iid, param, out);
}

}  // namespace zun::services
