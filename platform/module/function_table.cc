#include "platform/module/function_table.h"

#include <cstring>

namespace zun::platform {
namespace {

using AnyFunction = void (*)();
static_assert(sizeof(AnyFunction) == sizeof(void*));

}  // namespace

std::size_t FillFunctionTable(const ModuleHolder& holder, const char* const* names,
                              std::size_t count, void* table) noexcept {
  if (!holder.loaded()) return 0;
  std::size_t found = 0;
  for (std::size_t i = 0; i < count; ++i) {
    void* address = holder.Symbol(names[i]);
    if (!address) continue;
    // Every entry is a function pointer with the representation of void*.
    std::memcpy(static_cast<char*>(table) + i * sizeof address, &address, sizeof address);
    ++found;
  }
  return found;
}

std::size_t CountFilledEntries(const void* table, std::size_t count) noexcept {
  std::size_t filled = 0;
  for (std::size_t i = 0; i < count; ++i) {
    AnyFunction entry;
    std::memcpy(&entry, static_cast<const char*>(table) + i * sizeof entry, sizeof entry);
    filled += entry != nullptr;
  }
  return filled;
}

}  // namespace zun::platform
