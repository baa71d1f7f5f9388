// SqliteLibrary: the holder of one reference to the loaded SQLite library,
// which fills the binding's table (sqlite_functions.h) from it. The module
// has two, static objects of the binding, that live from its load-time
// initialisation to its unload; tests make their own.
#pragma once

#include "platform/module/module_holder.h"

namespace zun::sqlite {

class SqliteLibrary {
 public:
  SqliteLibrary() noexcept = default;
  // Gives the reference back, as Release.
  ~SqliteLibrary() = default;
  SqliteLibrary(const SqliteLibrary&) = delete;
  SqliteLibrary& operator=(const SqliteLibrary&) = delete;

  // Loads libsqlite3.so.0 (beside the module when allowed, else by soname)
  // and resolves the functions from it. A library that cannot be found
  // leaves the holder empty, is not reported, and resolves nothing.
  void Load() noexcept;

  // Looks each of the table's names up in the held library, in table order,
  // and stores what is found; a missing name leaves its entry as it was.
  void ResolveFunctions() noexcept;

  // Gives the library back; a refusal of the system is reported through the
  // internal check (once per process). An empty holder does nothing.
  void Release() noexcept;

  bool loaded() const noexcept { return holder_.loaded(); }

 private:
  platform::ModuleHolder holder_;
};

}  // namespace zun::sqlite
