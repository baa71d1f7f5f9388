// The host's object system: its root object, the objects the root makes and
// the counts of objects made and closed.
//
//   HostObjectSystem system({});                  // before the framework's root
//   ConnectHostObjects(root, system, getter);     // host_services.h
//   ... the module opens files through the root ...
//   system.SetFrameworkLocator(nullptr);          // then release the root
//
// The system outlives every object of it and every module that was handed
// its root: a module keeps the root for the rest of the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/objects/object_counters.h"
#include "zun/host/host_objects.h"
#include "zun/rtl/interface_ptr.h"

namespace zun::host {

struct HostObjectSettings {
  // Where anonymous temporary files live; empty: $TMPDIR, else /tmp.
  std::string temporary_directory;
  // The system's device tree (its class/block holds the block devices).
  std::string device_tree = "/sys";
};

class HostObjectSystem {
 public:
  explicit HostObjectSystem(HostObjectSettings settings);
  ~HostObjectSystem();
  HostObjectSystem(const HostObjectSystem&) = delete;
  HostObjectSystem& operator=(const HostObjectSystem&) = delete;

  HostRoot* root() noexcept;

  // The framework locator the root reports as kFrameworkLocator (one
  // reference held; null lets go of it).
  void SetFrameworkLocator(IServiceLocator* locator) noexcept;

  std::uint64_t objects_made() const noexcept { return counters_.made.load(); }
  std::uint64_t objects_closed() const noexcept { return counters_.closed.load(); }
  std::uint64_t objects_open() const noexcept { return objects_made() - objects_closed(); }

 private:
  class Root;

  ObjectCounters counters_;
  std::unique_ptr<Root> root_;
};

}  // namespace zun::host
