// The registries a root service locator embeds: class factories by class id,
// and serving objects by service id.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"

namespace zun {

struct IRootFactoryRegistry : IObject {
  static constexpr iid_t kIid = 0x0ff1d94d;
  // 0, or 0x80010105 when `class_id` is registered already (nothing changes).
  virtual result_t RegisterFactory(clsid_t class_id, IObjectFactory* factory) = 0;
  // 0, or 0x8000004c.
  virtual result_t UnregisterFactory(clsid_t class_id) = 0;
  // 0 with the factory (one reference), or 0x8000004c.
  virtual result_t GetFactory(clsid_t class_id, IObjectFactory** out) = 0;
  // Sets up the lock; called once before any other operation.
  virtual result_t Initialise() = 0;

 protected:
  ~IRootFactoryRegistry() = default;
};

struct IServicesRegistry : IObject {
  static constexpr iid_t kIid = 0x8e3f07a2;
  // `object` serves each of the `count` ids under registration `key`: 0, or
  // 0x80000067 when `key` is registered already (nothing changes).
  virtual result_t RegisterServices(std::uint32_t key, const std::uint32_t* service_ids,
                                    std::uint32_t count, IObject* object) = 0;
  // Always 0.
  virtual result_t UnregisterServices(std::uint32_t key) = 0;
  virtual result_t Initialise() = 0;

 protected:
  ~IServicesRegistry() = default;
};

}  // namespace zun
