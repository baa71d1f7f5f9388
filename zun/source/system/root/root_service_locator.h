// The root service locator.
//
// The host holds the outer object; everything the root builds for itself
// (tracer, thread manager, standard services, the timer) gets the inner core
// as its locator. So the root's own services never keep the host's root
// alive, and the host's last Release closes the root: its services are shut
// down and released, and the core goes when the last object that still
// holds it lets go.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/source/system/root_factory_registry.h"
#include "zun/source/system/root_ps_factory_registry.h"
#include "zun/source/system/services_registry.h"
#include "zun/system/root_locator.h"
#include "zun/system/shutdown.h"

namespace zun::services {

using FactoryGetter = result_t (*)(IServiceLocator* locator, clsid_t class_id,
                                   IObjectFactory** factory);

// The component getters the root creates its standard services through.
struct RootGetters {
  FactoryGetter system;
  FactoryGetter storage;
};

class RootCore final : public HeapObject<RootCore, IServiceLocator> {
 public:
  RootCore(IServiceLocator* parent, const RootGetters& getters);
  ~RootCore();

  // Allocator, tracer, registries, standard services; the state becomes 2.
  result_t Construct();
  // Closing: no new service is handed out; the services are shut down and
  // released. Safe to call more than once.
  void Close() noexcept;

  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) noexcept override;
  result_t AddLocator(IServiceLocator* locator) noexcept;

 private:
  enum State : int { kConstructed = 0, kInitialised = 2, kClosing = 4 };

  void StartStandardServices();
  // The embedded descriptor registry, with the module's preset descriptors
  // as its first provider.
  void StartMetaInfoRegistry();
  // Creates class `class_id` through `getter` and registers it for
  // `service_id`; a failure is traced with `name`.
  result_t CreateServiceInstance(FactoryGetter getter, iid_t service_id, clsid_t class_id,
                                 const char* name, bool required);
  result_t CreateTimer();

  const RootGetters getters_;
  InterfacePtr<IServiceLocator> parent_;
  InterfacePtr<IAllocator> allocator_;
  InterfacePtr<ITracer> tracer_;
  InterfacePtr<IObject> thread_manager_;  // the shared context
  InterfacePtr<IMetaInfoRegistry> metainfo_;
  std::atomic<int> state_{kConstructed};

  std::mutex locators_lock_;
  std::vector<InterfacePtr<IServiceLocator>> locators_;
  std::recursive_mutex timer_lock_;

  RootFactoryRegistry factory_registry_;
  ServicesRegistry services_;
  ServicesRegistry standard_services_;
  std::vector<std::uint32_t> standard_keys_;  // in creation order
  RootPSFactoryRegistry ps_factories_;
};

class RootServiceLocator final
    : public HeapObject<RootServiceLocator, IServiceLocator, IRootLocatorInternal, IShutdown> {
 public:
  static constexpr clsid_t kClassId = class_ids::kRootServiceLocator;

  explicit RootServiceLocator(RootCore* core) : core_(core) {}
  ~RootServiceLocator() { core_->Close(); }

  // With a locator, that locator is the parent.
  static result_t Create(IServiceLocator* parent, const RootGetters& getters, iid_t iid,
                         void** out) noexcept;

  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) noexcept override;
  result_t AddLocator(IServiceLocator* locator) noexcept override {
    return core_->AddLocator(locator);
  }
  result_t Shutdown() noexcept override {
    core_->Close();
    return results::kOk;
  }

 private:
  InterfacePtr<RootCore> core_;
};

}  // namespace zun::services
