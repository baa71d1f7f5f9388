// Serving objects by service id. A registration (one key) may serve several
// ids and two registrations may serve the same id; records stay sorted by
// (service id, key), so the smallest key answers an unselected lookup.
#pragma once

#include <vector>

#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/rtl/std_allocator.h"
#include "zun/rtl/sync/read_write_lock.h"
#include "zun/system/registries.h"

namespace zun::services {

class ServicesRegistry final : public EmbeddedObject<IServicesRegistry> {
 public:
  explicit ServicesRegistry(IAllocator* allocator) : records_(StdAllocator<Record>(allocator)) {}
  ~ServicesRegistry();

  result_t RegisterServices(std::uint32_t key, const std::uint32_t* service_ids,
                            std::uint32_t count, IObject* object) noexcept override;
  result_t UnregisterServices(std::uint32_t key) noexcept override;
  result_t Initialise() noexcept override { return lock_.Initialise(); }

  // The object serving `service_id` (selector 0: the smallest key; otherwise
  // exactly that key), asked for the interface of that same id: its answer,
  // or 0x80000001 when none serves it.
  result_t Lookup(std::uint32_t service_id, std::uint32_t selector, void** out) noexcept;

 private:
  struct Record {
    std::uint32_t service_id;
    std::uint32_t key;
    InterfacePtr<IObject> object;
  };
  using Records = std::vector<Record, StdAllocator<Record>>;

  Records records_;
  ReadWriteLock lock_;
};

}  // namespace zun::services
