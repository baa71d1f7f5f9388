// The sd-bus binding's test seam: every entry emptied for the life of a
// scope, so that tests see what their code does on a machine without the
// library. The library is loaded first, so the scope's end restores a full
// table. Tests only, while no bus connection is open.
#pragma once

#include "platform/dbus/sd_bus_binding.h"

namespace zun::platform::testing {

class ScopedEmptySdBusEntries {
 public:
  ScopedEmptySdBusEntries() noexcept : loaded_(LoadSdBus()), saved_(detail::g_sd_bus_functions) {
    detail::g_sd_bus_functions = SdBusFunctionTable{};
  }
  ~ScopedEmptySdBusEntries() { detail::g_sd_bus_functions = saved_; }
  ScopedEmptySdBusEntries(const ScopedEmptySdBusEntries&) = delete;
  ScopedEmptySdBusEntries& operator=(const ScopedEmptySdBusEntries&) = delete;

  bool loaded() const noexcept { return loaded_; }

 private:
  bool loaded_;
  SdBusFunctionTable saved_;
};

}  // namespace zun::platform::testing
