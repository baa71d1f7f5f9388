// The root locator's registry of class factories, kept sorted by class id.
#pragma once

#include <vector>

#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/rtl/std_allocator.h"
#include "zun/rtl/sync/read_write_lock.h"
#include "zun/system/registries.h"

namespace zun::services {

// Initialise must succeed before the other methods are used, since it prepares the lock they take.
class RootFactoryRegistry final : public EmbeddedObject<IRootFactoryRegistry> {
 public:
  explicit RootFactoryRegistry(IAllocator* allocator) : records_(StdAllocator<Record>(allocator)) {}
  ~RootFactoryRegistry();

  result_t RegisterFactory(clsid_t class_id, IObjectFactory* factory) noexcept override;
  result_t UnregisterFactory(clsid_t class_id) noexcept override;
  result_t GetFactory(clsid_t class_id, IObjectFactory** out) noexcept override;
  result_t Initialise() noexcept override { return lock_.Initialise(); }

 private:
  struct Record {
    clsid_t class_id;
    // One counted reference for as long as the record stays registered.
    InterfacePtr<IObjectFactory> factory;
  };
  using Records = std::vector<Record, StdAllocator<Record>>;
  // First record whose id is not below `class_id`, or the end.
  Records::iterator LowerBound(clsid_t class_id);

  ReadWriteLock lock_;
  // Sorted by class id with no id twice; read and changed only under lock_.
  Records records_;
};

}  // namespace zun::services
