/*
 * Passes four SQLite calls on through the function table, read anew on each call, so an entry
 * filled, emptied or replaced later takes effect at once. The local copy makes the pointer tested
 * the one called.
 */
#include "platform/sqlite/forwarders.h"

#include "platform/sqlite/sqlite_functions.h"

namespace zun::sqlite {

int sqlite3_finalize(sqlite3_stmt* statement) noexcept {
  const auto entry = Functions().sqlite3_finalize;
  return entry ? entry(statement) : SQLITE_MISUSE;
}

int sqlite3_reset(sqlite3_stmt* statement) noexcept {
  const auto entry = Functions().sqlite3_reset;
  return entry ? entry(statement) : SQLITE_MISUSE;
}

int sqlite3_close(sqlite3* connection) noexcept {
  const auto entry = Functions().sqlite3_close;
  return entry ? entry(connection) : SQLITE_MISUSE;
}

int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value) noexcept {
  const auto entry = Functions().sqlite3_bind_int64;
  return entry ? entry(statement, index, value) : SQLITE_MISUSE;
}

}  // namespace zun::sqlite
