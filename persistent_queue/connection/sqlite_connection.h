// The persistent queue's connection to its database, and the calls every
// statement of the queue goes through.
//
//   SqliteConnection db(path, locator, /*configure=*/true, nullptr);
//   ScopedTransaction transaction(&db, locator);   // "BEGIN IMMEDIATE"
//   ... prepare, CheckSqliteResult, SqliteConnection::Step ...
//   db.Commit();
//   transaction.MarkCommitted();
//
// Connections open in shared-cache mode (flags 0x00020006): connections of
// one process to one file meet table locks (SQLITE_LOCKED), for which Step
// waits through SQLite's unlock notification, at most 10000 ms. Another
// process's write transaction makes SQLite answer SQLITE_BUSY: Step and the
// prepares try again after a pause growing from 1 ms to 100 ms, for at most
// 10000 ms in all, then give up with SQLite code 5. An empty entry of the
// binding's table is never called: the call throws SqliteException with
// SQLite code 21 (SQLITE_MISUSE).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/sqlite/sqlite_functions.h"
#include "persistent_queue/connection/sqlite_exception.h"
#include "platform/sync/critical_section.h"
#include "zun/rtl/iobject.h"

namespace zun::persistent_queue {

inline constexpr int kOpenFlags = 0x00020006;  // read-write, create, shared cache
inline constexpr std::uint32_t kLockWaitMs = 10000;

// The entry `entry` of the binding's table, or SqliteException(21,
// `message`) when it is empty.
template <class F>
F Entry(F entry, std::string_view message) {
  if (!entry) throw SqliteException(SQLITE_MISUSE, message, {}, ZUN_SOURCE_FILE, __LINE__);
  return entry;
}

class SqliteConnection {
 public:
  // Opens `path` (UTF-8). With `configure`: 128 pages of cache, synchronous
  // off, write-ahead logging. Throws SqliteException "Failed to open DB".
  SqliteConnection(const std::string& path, IServiceLocator* locator, bool configure,
                   std::shared_ptr<platform::CriticalSection> lock);
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  sqlite3* handle() const noexcept { return db_.get(); }
  IServiceLocator* locator() const noexcept { return locator_; }

  // sqlite3_step's result other than SQLITE_BUSY and SQLITE_LOCKED (which
  // are waited out). Throws SqliteException when a wait times out,
  // SystemException when waiting fails.
  static int Step(sqlite3_stmt* statement, SqliteConnection& connection);

  // Prepares `sql` with the busy retry; a statement that is not prepared
  // throws SqliteException(`message`). The result finalises itself.
  using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
  Statement Prepare(std::string_view sql, std::string_view message);

  // Runs one statement, stepping over its rows.
  void Execute(std::string_view sql);
  void Begin() { Execute("BEGIN IMMEDIATE"); }
  void Commit() { Execute("COMMIT"); }
  void Rollback() { Execute("ROLLBACK"); }

  // SQLite's text of the connection's last error ("" without the entry).
  std::string ErrorText() const;

 private:
  void WaitForUnlock();

  std::shared_ptr<sqlite3> db_;
  IServiceLocator* const locator_;
  const std::shared_ptr<platform::CriticalSection> lock_;
};

// Throws SqliteException(`actual`, `message`, the connection's error text)
// unless `actual` is `expected`.
void CheckSqliteResult(const SqliteConnection& connection, int actual, int expected,
                       std::string_view message, const char* file, int line);
#define ZUN_CHECK_SQLITE(connection, actual, expected, message) \
  ::zun::persistent_queue::CheckSqliteResult(connection, actual, expected, message, ZUN_SOURCE_FILE, __LINE__)

// Runs `call` again while it answers SQLITE_BUSY, pausing 1 ms doubling to
// 100 ms, for at most kLockWaitMs in all; answers its last result.
template <class Call>
int RetryWhileBusy(Call&& call) {
  int r = call();
  std::uint32_t waited_ms = 0, pause_ms = 1;
  while (r == SQLITE_BUSY && waited_ms < kLockWaitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    waited_ms += pause_ms;
    pause_ms = pause_ms < 50 ? pause_ms * 2 : 100;
    r = call();
  }
  return r;
}

// `name` as a quoted SQL identifier: in double quotes, each one inside doubled.
std::string QuotedIdentifier(std::string_view name);

}  // namespace zun::persistent_queue
