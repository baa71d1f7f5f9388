// The sd-bus binding: the functions of libsystemd's D-Bus client, looked up
// by name the first time a bus connection is opened, in one process-wide
// table that every D-Bus call of this layer goes through. Nothing of the
// module links libsystemd.
//
//   if (!LoadSdBus()) return kErrorNotSupported;
//   SdBus().sd_bus_open_system(&bus);
//
// The prototypes come from the system header (Debian libsystemd-dev). The
// library is libsystemd.so.0, from the module's own directory when the
// planting rule of platform/module allows it, otherwise by soname. It stays
// in the process once loaded: it keeps thread-local caches (its bus
// defaults among them) that must outlive every thread that touched them.
#pragma once

#include <systemd/sd-bus.h>

#include <cstddef>

#include "platform/module/module_holder.h"

namespace zun::platform {

// The soname looked for beside the module and then on the search path.
inline constexpr const char* kSdBusLibraryName = "libsystemd.so.0";

#define ZUN_SD_BUS_FUNCTION(name) decltype(&::name) name = nullptr;
struct SdBusFunctionTable {
#include "platform/dbus/sd_bus_functions.inc"
};
#undef ZUN_SD_BUS_FUNCTION

inline constexpr std::size_t kSdBusFunctionCount =
    sizeof(SdBusFunctionTable) / sizeof(void (*)());

namespace detail {
extern constinit SdBusFunctionTable g_sd_bus_functions;
}  // namespace detail

// Loads the library and fills the table the first time it is called (from
// any number of threads; the others wait for that first call), and answers
// whether every entry of the table is there.
bool LoadSdBus() noexcept;

// The holder of the loaded library (after LoadSdBus answered true), else
// null: the module handle of the layers over the system bus.
const ModuleHolder* SdBusModule() noexcept;

// The table; read it only after LoadSdBus answered true.
inline const SdBusFunctionTable& SdBus() noexcept { return detail::g_sd_bus_functions; }

}  // namespace zun::platform
