/*
 * Asks dladdr which loaded object holds an address, then copies that object's path, or its
 * directory part, into the caller's string. A failed lookup answers before the string is touched.
 */
#include "platform/module/module_file.h"

#include <dlfcn.h>

#include <new>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/module/parent_path.h"

namespace zun::platform {
namespace {

// The loaded name of the object holding `address`, or null.
const char* LoadedName(const void* address) noexcept {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
    return nullptr;
  return info.dli_fname;
}

// A throwing assign leaves `out` unchanged, so callers keep their old text; catching here keeps
// the exception from leaving a noexcept function, which would end the process.
bool Assign(std::string& out, std::string_view text) noexcept {
  try {
    out.assign(text);
    return true;
  } catch (const std::bad_alloc&) {
    return FailWith(kErrorNotEnoughMemory);
  }
}

}  // namespace

bool GetModuleFileName(const void* address, std::string& path) noexcept {
  const char* name = LoadedName(address);
  if (!name) return FailWith(kErrorModNotFound);
  return Assign(path, name);
}

bool GetModuleDirectory(const void* address, std::string& directory) noexcept {
  const char* name = LoadedName(address);
  if (!name) return FailWith(kErrorModNotFound);
  return Assign(directory, ParentPathOf(std::string_view(name)));
}

}  // namespace zun::platform
