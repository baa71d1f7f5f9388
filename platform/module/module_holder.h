// A holder of one library loaded at run time (LoadLibrary, GetProcAddress,
// FreeLibrary), on dlopen, dlsym and dlclose.
//
// Libraries are opened with RTLD_NOW | RTLD_LOCAL: every reference is bound
// at load time, so a library that cannot be completed fails to load instead
// of failing at some later call, and its symbols never satisfy those of other
// objects. Failures answer false and leave a Win32 number as the thread's
// last error: 126 (the library cannot be loaded), 127 (it has no such
// symbol), 6 (the holder is empty), 87 (a null or empty name).
//
// One holder is used by one thread at a time; Symbol may be called from any
// number of threads once loading is done.
#pragma once

namespace zun::platform {

// Whether a library may leave the process when its last holder lets go.
// A resident one stays (RTLD_NODELETE), with everything it brought: for
// libraries whose thread-local storage must outlive every thread that used
// it. Its holders still give their references back.
enum class Residence { kReleasable, kResident };

class ModuleHolder {
 public:
  ModuleHolder() noexcept = default;
  // Releases a held library; a release that fails is reported through the
  // internal check (once per process, for every holder together).
  ~ModuleHolder();
  ModuleHolder(const ModuleHolder&) = delete;
  ModuleHolder& operator=(const ModuleHolder&) = delete;

  // Loads the library at `path` (a name without a slash is looked for in the
  // system's library search path). On failure the holder is left as it was.
  // Loading into a holder that already holds a library is a caller's error:
  // it is reported through the internal check first; the holder then takes
  // the new library and releases the old one.
  bool Load(const char* path, Residence residence = Residence::kReleasable) noexcept;

  // Gives the held library back. An empty holder answers true; false with 6
  // when the system refuses (the holder is empty either way afterwards).
  bool Release() noexcept;

  // The address of `name` in the held library, or null with 127 (no such
  // symbol), 6 (empty holder) or 87 (null name).
  void* Symbol(const char* name) const noexcept;

  bool loaded() const noexcept { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

// Whether a library of that name (a soname or a path, as Load takes it) is
// in the process already, loaded by anybody; loads nothing. A library the
// process shares with others must not be shut down when one user leaves.
bool IsLibraryLoaded(const char* name) noexcept;

}  // namespace zun::platform
