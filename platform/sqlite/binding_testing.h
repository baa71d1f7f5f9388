// The binding's test seam: entries emptied for the life of a scope, so tests
// of its users can see how they behave without SQLite, or without one
// function of it.
//
//   sqlite::testing::ScopedEmptyEntries none;         // every entry empty
//   sqlite::testing::ScopedEmptyEntries some(false);  // nothing empty yet
//   some.Empty(&sqlite::SqliteFunctionTable::sqlite3_step);
//
// The scope restores the table as it was. Tests only, while no other thread
// calls SQLite.
#pragma once

#include <cstring>

#include "platform/sqlite/sqlite_functions.h"

namespace zun::sqlite::testing {

class ScopedEmptyEntries {
 public:
  explicit ScopedEmptyEntries(bool all = true) noexcept : saved_(detail::g_functions) {
    if (all) detail::g_functions = SqliteFunctionTable{};
  }
  ~ScopedEmptyEntries() { detail::g_functions = saved_; }
  ScopedEmptyEntries(const ScopedEmptyEntries&) = delete;
  ScopedEmptyEntries& operator=(const ScopedEmptyEntries&) = delete;

  template <class F>
  void Empty(F SqliteFunctionTable::*entry) noexcept {
    detail::g_functions.*entry = nullptr;
  }
  // Puts `replacement` in place of an entry (a function of the same type).
  template <class F>
  void Replace(F SqliteFunctionTable::*entry, F replacement) noexcept {
    detail::g_functions.*entry = replacement;
  }

 private:
  SqliteFunctionTable saved_;
};

}  // namespace zun::sqlite::testing
