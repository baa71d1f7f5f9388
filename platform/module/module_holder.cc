#include "platform/module/module_holder.h"

#include <dlfcn.h>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {

ModuleHolder::~ModuleHolder() {
  if (!Release()) ZUN_INTERNAL_CHECK_FAILED();
}

bool ModuleHolder::Load(const char* path, Residence residence) noexcept {
  if (handle_) ZUN_INTERNAL_CHECK_FAILED();
  if (!path || !*path) return FailWith(kErrorInvalidParameter);
  const int stay = residence == Residence::kResident ? RTLD_NODELETE : 0;
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | stay);
  if (!handle) {
    dlerror();  // the text is not kept: the number says it
    return FailWith(kErrorModNotFound);
  }
  void* previous = handle_;
  handle_ = handle;
  // The library taken last stays; the one it replaces is not leaked.
  if (previous) dlclose(previous);
  return true;
}

bool ModuleHolder::Release() noexcept {
  void* handle = handle_;
  handle_ = nullptr;
  if (!handle) return true;
  if (dlclose(handle) != 0) {
    dlerror();
    return FailWith(kErrorInvalidHandle);
  }
  return true;
}

void* ModuleHolder::Symbol(const char* name) const noexcept {
  if (!handle_) return FailWith(kErrorInvalidHandle), nullptr;
  if (!name || !*name) return FailWith(kErrorInvalidParameter), nullptr;
  // A symbol whose value is null is of no use to a caller either.
  void* address = dlsym(handle_, name);
  if (!address) {
    dlerror();
    return FailWith(kErrorProcNotFound), nullptr;
  }
  return address;
}

bool IsLibraryLoaded(const char* name) noexcept {
  if (!name || !*name) return false;
  // A found library gains a reference, given back at once.
  void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) {
    dlerror();
    return false;
  }
  dlclose(handle);
  return true;
}

}  // namespace zun::platform
