/*
 * Opens a SQLite database and runs statements on it, waiting for locks on the way. Execute goes
 * through Prepare and then calls Step until the rows run out. Both retry while the database is
 * busy, and Step also waits in WaitForUnlock when a table is locked. Unexpected results become a
 * SqliteException in CheckSqliteResult, which adds the connection's error text.
 */
#include "persistent_queue/connection/sqlite_connection.h"

#include <memory>
#include <optional>

#include "persistent_queue/connection/source_location.h"
#include "platform/check/internal_check.h"
#include "platform/sqlite/forwarders.h"
#include "platform/sqlite/unlock_wait.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/win32_result.h"

namespace zun::persistent_queue {
namespace {

const sqlite::SqliteFunctionTable& Sqlite() noexcept { return sqlite::Functions(); }

// The connection handle's releaser; an empty entry leaves nothing to close.
void CloseConnection(sqlite3* db) noexcept {
  if (db) sqlite::sqlite3_close(db);
}

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path, IServiceLocator* locator,
                                   bool configure, std::shared_ptr<platform::CriticalSection> lock)
    : locator_(locator), lock_(std::move(lock)) {
  const auto open = Entry(Sqlite().sqlite3_open_v2, "Failed to open DB");
  sqlite3* opened = nullptr;
  const int r = open(path.c_str(), &opened, kOpenFlags, nullptr);
  // A failed open can give a handle too; it is closed all the same.
  db_.reset(opened, &CloseConnection);
  // db_ already owns the handle here, so throwing from the constructor still closes it.
  if (r != SQLITE_OK) throw SqliteException(r, "Failed to open DB", {}, ZUN_SOURCE_FILE, __LINE__);
  if (!configure) return;
  try {
    Execute("PRAGMA cache_size=128");
    Execute("PRAGMA synchronous = OFF;");
    Execute("PRAGMA journal_mode = WAL;");
  } catch (const SqliteException&) {
    throw;
  } catch (const SystemException& e) {
    InterfacePtr<ITracer> tracer = GetTracerForConstruction(locator_);
    ZUN_TRACE_INFO(tracer.get()) << kTraceTag << ZUN_SOURCE_LOCATION << "SqliteConnection('" << path
                                 << "') " << e;
  }
}

int SqliteConnection::Step(sqlite3_stmt* statement, SqliteConnection& connection) {
  const auto step = Entry(Sqlite().sqlite3_step, "Failed to step statement");
  // A loop, since another connection may lock the table again between the notification and the
  // next step.
  for (;;) {
    const int r = RetryWhileBusy([&] { return step(statement); });
    if (r == SQLITE_BUSY) {
      throw SqliteException(SQLITE_BUSY, "SQLite busy timeout", connection.ErrorText(),
                            ZUN_SOURCE_FILE, __LINE__);
    }
    // Extended codes are off: a table lock of the shared cache is 6 itself.
    if (r != SQLITE_LOCKED) return r;
    connection.WaitForUnlock();
  }
}

void SqliteConnection::WaitForUnlock() {
  // The optional takes the lock only when the connection was given one, and then holds it for the
  // whole wait, until this method returns or throws.
  std::optional<platform::CriticalSectionLock> held;
  if (lock_) held.emplace(*lock_);
  const sqlite::UnlockWait wait = sqlite::WaitForUnlockNotify(db_.get(), kLockWaitMs);
  if (wait.registration == sqlite::kNoUnlockNotify)
    throw SqliteException(SQLITE_MISUSE, "SQLite step timeout", {}, ZUN_SOURCE_FILE, __LINE__);
  // SQLite refuses a wait that would deadlock; it then ends by the time-out.
  if (wait.registration != SQLITE_OK) ZUN_INTERNAL_CHECK_FAILED();
  switch (wait.outcome) {
    // Both outcomes just send Step back to sqlite3_step, which answers SQLITE_LOCKED again if the
    // table is still locked.
    case platform::WaitOutcome::kSignaled:
    case platform::WaitOutcome::kAbandoned:
      return;
    case platform::WaitOutcome::kTimeout:
      throw SqliteException(SQLITE_LOCKED, "SQLite step timeout", ErrorText(), ZUN_SOURCE_FILE,
                            __LINE__);
    // Leaves the switch for the throw below it.
    case platform::WaitOutcome::kFailed:
      break;
  }
  throw SystemException(ZUN_SOURCE_FILE, __LINE__, FailureFromLastError(),
                        u"Error waiting unlock notify");
}

SqliteConnection::Statement SqliteConnection::Prepare(std::string_view sql,
                                                      std::string_view message) {
  const auto prepare = Entry(Sqlite().sqlite3_prepare_v2, message);
  sqlite3_stmt* prepared = nullptr;
  // The length is passed, so sql needs no terminating zero. The tail pointer is null, so text
  // after the first statement is ignored: of "SELECT 1; SELECT 2" just the first is prepared.
  const int r = RetryWhileBusy([&] {
    return prepare(db_.get(), sql.data(), static_cast<int>(sql.size()), &prepared, nullptr);
  });
  // After a failed prepare the pointer is null, and unique_ptr does not call its deleter for null.
  Statement statement(prepared, &sqlite::sqlite3_finalize);
  CheckSqliteResult(*this, r, SQLITE_OK, message, ZUN_SOURCE_FILE, __LINE__);
  return statement;
}

void SqliteConnection::Execute(std::string_view sql) {
  Statement statement = Prepare(sql, "Failed to prepare non returning statement");
  int r;
  while ((r = Step(statement.get(), *this)) == SQLITE_ROW) {
  }
  // The statement is still alive here, so the error text is read before it is finalised.
  CheckSqliteResult(*this, r, SQLITE_DONE, "Failed to execute non returning statement",
                    ZUN_SOURCE_FILE, __LINE__);
}

std::string SqliteConnection::ErrorText() const {
  const auto errmsg = Sqlite().sqlite3_errmsg;
  const char* text = errmsg && db_ ? errmsg(db_.get()) : nullptr;
  // SQLite owns the text and may overwrite it at a later call on the connection, so a copy is
  // returned. Null becomes "", as a std::string cannot be built from null.
  return text ? text : "";
}

void CheckSqliteResult(const SqliteConnection& connection, int actual, int expected,
                       std::string_view message, const char* file, int line) {
  if (actual != expected)
    throw SqliteException(actual, message, connection.ErrorText(), file, line);
}

std::string QuotedIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    // SQL reads a doubled quote as one quote within the identifier, so a quote in the name does
    // not end it: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace zun::persistent_queue
