// The table and its loading, once per process.
#include "platform/dbus/sd_bus_binding.h"

#include <iterator>
#include <string>

#include "platform/module/function_table.h"
#include "platform/module/library_beside.h"
#include "platform/module/module_file.h"
#include "platform/module/module_holder.h"

namespace zun::platform {
namespace detail {

constinit SdBusFunctionTable g_sd_bus_functions{};

}  // namespace detail

namespace {

#define ZUN_SD_BUS_FUNCTION(name) #name,
constexpr const char* kNames[] = {
#include "platform/dbus/sd_bus_functions.inc"
};
#undef ZUN_SD_BUS_FUNCTION

static_assert(std::size(kNames) == kSdBusFunctionCount);
static_assert(sizeof(SdBusFunctionTable) == kSdBusFunctionCount * sizeof(void*));

// The holder of the process's reference; its release at exit leaves the
// library in place (it is resident).
class SdBusLibrary {
 public:
  SdBusLibrary() noexcept {
    std::string directory;
    if (!GetModuleDirectory(reinterpret_cast<const void*>(&LoadSdBus), directory)) directory.clear();
    if (!LoadLibraryBeside(holder_, directory, kSdBusLibraryName, Residence::kResident)) return;
    FillFunctionTable(holder_, kNames, kSdBusFunctionCount, &detail::g_sd_bus_functions);
  }
  SdBusLibrary(const SdBusLibrary&) = delete;
  SdBusLibrary& operator=(const SdBusLibrary&) = delete;

  const ModuleHolder& holder() const noexcept { return holder_; }

 private:
  ModuleHolder holder_;
};

const SdBusLibrary& Library() noexcept {
  static const SdBusLibrary library;
  return library;
}

}  // namespace

const ModuleHolder* SdBusModule() noexcept {
  return LoadSdBus() ? &Library().holder() : nullptr;
}

bool LoadSdBus() noexcept {
  (void)Library();
  // The test seam empties entries of a table that was full.
  return CountFilledEntries(&detail::g_sd_bus_functions, kSdBusFunctionCount) ==
         kSdBusFunctionCount;
}

}  // namespace zun::platform
