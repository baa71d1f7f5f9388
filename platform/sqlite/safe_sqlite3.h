// The guarded calls through which the key/value storage calls SQLite: one
// safe_sqlite3_<name> per engine function it uses, with that function's
// arguments, each of which tests its table entry before the call.
//
// Status calls answer a SafeResult: (the function's result, 0) after a call;
// (kSqliteException, kAccessViolation) when the entry is empty, so a storage
// without SQLite fails in the same orderly way as after a fault. 0x7fff is
// no SQLite result code, which is how a caller tells the two apart. Value
// calls answer the function's value, or 0 (a null pointer, a zero count or
// number) when the entry is empty. A fault inside SQLite itself is not
// caught: it is the engine's, as for any other library.
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "platform/sqlite/forwarders.h"
#include "platform/sqlite/sqlite_functions.h"

namespace zun::safe_sqlite3 {

inline constexpr int kSqliteException = 0x7fff;
// The code an empty entry reports: the original platform's access violation.
inline constexpr std::uint32_t kAccessViolation = 0xC0000005u;

struct SafeResult {
  int status;
  std::uint32_t exception_code;  // 0 unless status is kSqliteException
};

// SQLite's SQLITE_STATIC: the engine does not copy bound bytes, so the
// caller keeps them alive and unchanged until the statement is reset and its
// bindings are cleared (or it is finalised).
inline const sqlite3_destructor_type SAFE_SQLITE_STATIC = SQLITE_STATIC;

namespace detail {

template <auto kEntry, class... Args>
inline SafeResult Status(Args... args) noexcept {
  const auto function = sqlite::Functions().*kEntry;
  if (!function) return {kSqliteException, kAccessViolation};
  return {function(args...), 0};
}

template <auto kEntry, class... Args>
inline auto Value(Args... args) noexcept {
  const auto function = sqlite::Functions().*kEntry;
  using Result = decltype(function(args...));
  if (!function) return Result{};
  return function(args...);
}

using Table = sqlite::SqliteFunctionTable;

}  // namespace detail

// ---- Status calls ----

inline SafeResult safe_sqlite3_initialize() noexcept {
  return detail::Status<&detail::Table::sqlite3_initialize>();
}
inline SafeResult safe_sqlite3_shutdown() noexcept {
  return detail::Status<&detail::Table::sqlite3_shutdown>();
}
// No VFS name: the default one.
inline SafeResult safe_sqlite3_open_v2(const char* filename, sqlite3** connection,
                                       int flags) noexcept {
  return detail::Status<&detail::Table::sqlite3_open_v2>(filename, connection, flags,
                                                         static_cast<const char*>(nullptr));
}
inline SafeResult safe_sqlite3_close(sqlite3* connection) noexcept {
  return detail::Status<&detail::Table::sqlite3_close>(connection);
}
inline SafeResult safe_sqlite3_finalize(sqlite3_stmt* statement) noexcept {
  return detail::Status<&detail::Table::sqlite3_finalize>(statement);
}
inline SafeResult safe_sqlite3_reset(sqlite3_stmt* statement) noexcept {
  return detail::Status<&detail::Table::sqlite3_reset>(statement);
}
inline SafeResult safe_sqlite3_clear_bindings(sqlite3_stmt* statement) noexcept {
  return detail::Status<&detail::Table::sqlite3_clear_bindings>(statement);
}
inline SafeResult safe_sqlite3_extended_result_codes(sqlite3* connection, int on) noexcept {
  return detail::Status<&detail::Table::sqlite3_extended_result_codes>(connection, on);
}
inline SafeResult safe_sqlite3_errcode(sqlite3* connection) noexcept {
  return detail::Status<&detail::Table::sqlite3_errcode>(connection);
}
inline SafeResult safe_sqlite3_prepare_v2(sqlite3* connection, const char* sql, int bytes,
                                          sqlite3_stmt** statement, const char** tail) noexcept {
  return detail::Status<&detail::Table::sqlite3_prepare_v2>(connection, sql, bytes, statement,
                                                            tail);
}
inline SafeResult safe_sqlite3_step(sqlite3_stmt* statement) noexcept {
  return detail::Status<&detail::Table::sqlite3_step>(statement);
}
// Always SAFE_SQLITE_STATIC.
inline SafeResult safe_sqlite3_bind_blob(sqlite3_stmt* statement, int index, const void* bytes,
                                         int size) noexcept {
  return detail::Status<&detail::Table::sqlite3_bind_blob>(statement, index, bytes, size,
                                                           SAFE_SQLITE_STATIC);
}
// Through the forwarder, once the entry is known to be there.
inline SafeResult safe_sqlite3_bind_int64(sqlite3_stmt* statement, int index,
                                          sqlite3_int64 value) noexcept {
  if (!sqlite::Functions().sqlite3_bind_int64) return {kSqliteException, kAccessViolation};
  return {sqlite::sqlite3_bind_int64(statement, index, value), 0};
}
inline SafeResult safe_sqlite3_unlock_notify(sqlite3* connection, void (*notify)(void**, int),
                                             void* argument) noexcept {
  return detail::Status<&detail::Table::sqlite3_unlock_notify>(connection, notify, argument);
}
inline SafeResult safe_sqlite3_busy_timeout(sqlite3* connection, int ms) noexcept {
  return detail::Status<&detail::Table::sqlite3_busy_timeout>(connection, ms);
}
inline SafeResult safe_sqlite3_backup_step(sqlite3_backup* backup, int pages) noexcept {
  return detail::Status<&detail::Table::sqlite3_backup_step>(backup, pages);
}
inline SafeResult safe_sqlite3_backup_finish(sqlite3_backup* backup) noexcept {
  return detail::Status<&detail::Table::sqlite3_backup_finish>(backup);
}

// ---- Value calls ----

inline const void* safe_sqlite3_column_blob(sqlite3_stmt* statement, int column) noexcept {
  return detail::Value<&detail::Table::sqlite3_column_blob>(statement, column);
}
inline int safe_sqlite3_column_bytes(sqlite3_stmt* statement, int column) noexcept {
  return detail::Value<&detail::Table::sqlite3_column_bytes>(statement, column);
}
inline sqlite3_int64 safe_sqlite3_column_int64(sqlite3_stmt* statement, int column) noexcept {
  return detail::Value<&detail::Table::sqlite3_column_int64>(statement, column);
}
inline sqlite3_int64 safe_sqlite3_last_insert_rowid(sqlite3* connection) noexcept {
  return detail::Value<&detail::Table::sqlite3_last_insert_rowid>(connection);
}
inline int safe_sqlite3_changes(sqlite3* connection) noexcept {
  return detail::Value<&detail::Table::sqlite3_changes>(connection);
}
// Non-zero while no transaction is open on the connection.
inline int safe_sqlite3_get_autocommit(sqlite3* connection) noexcept {
  return detail::Value<&detail::Table::sqlite3_get_autocommit>(connection);
}
// From the database "main" of `source` to "main" of `destination`.
inline sqlite3_backup* safe_sqlite3_backup_init(sqlite3* destination, sqlite3* source) noexcept {
  return detail::Value<&detail::Table::sqlite3_backup_init>(destination, "main", source, "main");
}

}  // namespace zun::safe_sqlite3
