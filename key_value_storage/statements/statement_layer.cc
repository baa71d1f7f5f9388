/*
 * Compiles SQL text into statements, steps them and copies blob columns out, turning each SQLite
 * failure into a trace line and a thrown exception. Kept and one-off statements both come from
 * Prepare, and Step alone decides between a row, the end, a wait and an error. Fetch shows the
 * usual order: check the connection, get the kept statement, guard it, bind, step, then read. The
 * statements share one connection, so a wait for a table lock is a wait of that connection.
 */
#include "key_value_storage/statements/statement_layer.h"

#include <memory>

#include "key_value_storage/statements/sqlite_status.h"
#include "platform/check/internal_check.h"
#include "platform/sqlite/unlock_wait.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/win32_result.h"

namespace zun::data_storage {
namespace {

using safe_sqlite3::kSqliteException;
using safe_sqlite3::SafeResult;

constexpr bool IsSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// An empty text counts as space, which is how ExecuteOnce stops once the tail has reached the end.
bool OnlySpace(std::string_view text) noexcept {
  for (char c : text) {
    if (!IsSpace(c)) return false;
  }
  return true;
}

}  // namespace

sqlite3_stmt* StatementLayer::GetStatement(Statement which) {
  StatementHolder& slot = statements_[static_cast<std::size_t>(which)];
  // One number picks both the slot and the text, so the enum and kStatementTexts must keep the
  // same order: kFetchKey is 7, and text 7 selects keylob by rowid.
  if (!slot) slot = Prepare(kStatementTexts[static_cast<std::size_t>(which)], nullptr);
  return slot.get();
}

StatementHolder StatementLayer::PrepareOnce(std::string_view sql) { return Prepare(sql, nullptr); }

StatementHolder StatementLayer::Prepare(std::string_view sql, const char** tail) {
  sqlite3_stmt* prepared = nullptr;
  // The length is passed because a string_view need not end in a zero. SQLite compiles the first
  // statement only and points `tail` just past it; with a null `tail`, whatever follows is
  // ignored.
  const SafeResult r = safe_sqlite3::safe_sqlite3_prepare_v2(
      connection_.get(), sql.data(), static_cast<int>(sql.size()), &prepared, tail);
  // Owned before the status is looked at, so both throws below release whatever was prepared.
  StatementHolder statement(prepared);
  if (r.status == kSqliteException) {
    ZUN_TRACE_ERROR(tracer_) << "Exception in SQLite: sqlite3_prepare_v2 failed; Exception code "
                             << r.exception_code;
    throw SystemException(ZUN_SOURCE_FILE, __LINE__, results::kUnspecified, u"result");
  }
  if (r.status != SQLITE_OK) {
    ZUN_TRACE_ERROR(tracer_) << "SQLite error: "
                             << "sqlite3_prepare_v2 failed"
                             << "; returned " << r.status;
    throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, ResultFromSqliteStatus(r.status),
                                 u"result");
  }
  return statement;
}

void StatementLayer::ExecuteOnce(std::string_view sql) {
  while (!OnlySpace(sql)) {
    const char* tail = nullptr;
    StatementHolder statement = Prepare(sql, &tail);
    // A text of comments alone prepares no statement and ends the run.
    if (!statement) break;
    // One step completes a statement that returns no rows. One that does return rows is dropped at
    // its first row, when the holder finalises it at the end of the turn.
    Step(statement.get());
    // The tail must have moved forward, or the same statement would run for ever. For "A;B" it
    // lies 2 bytes in and leaves "B"; a tail at the very end leaves an empty text.
    if (!tail || tail <= sql.data() || tail > sql.data() + sql.size()) break;
    sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
  }
}

// The lock test masks the status, so SQLITE_LOCKED_SHAREDCACHE (262, low byte 6) also waits. Each
// new lock answer starts a fresh wait, so one call can last longer than kUnlockWaitMs.
bool StatementLayer::Step(sqlite3_stmt* statement) {
  SafeResult r = safe_sqlite3::safe_sqlite3_step(statement);
  // Shared-cache table locks of other connections of this process: SQLite
  // says when they are given up.
  while ((r.status & 0xff) == SQLITE_LOCKED) {
    WaitForUnlock();
    r = safe_sqlite3::safe_sqlite3_step(statement);
  }
  if (r.status == kSqliteException) {
    ZUN_TRACE_ERROR(tracer_) << "Exception in SQLite:  Exception code " << r.exception_code;
    throw SystemException(ZUN_SOURCE_FILE, __LINE__, results::kUnspecified, u"result");
  }
  if (r.status == SQLITE_ROW) return true;
  if (r.status == SQLITE_DONE) return false;
  // SQLITE_BUSY among them: the busy time-out is spent inside SQLite.
  ZUN_TRACE_ERROR(tracer_) << "SQLite error: " << r.status;
  throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, ResultFromSqliteStatus(r.status),
                               u"result");
}

void StatementLayer::WaitForUnlock() {
  // A lock that is never given up (a deadlock SQLite saw) ends as a time-out,
  // and so does a binding without the notification.
  switch (sqlite::WaitForUnlockNotify(connection_.get(), kUnlockWaitMs).outcome) {
    case platform::WaitOutcome::kSignaled:
    // Treated like a signal because the caller merely steps again: a lock still held shows up as
    // another SQLITE_LOCKED.
    case platform::WaitOutcome::kAbandoned:
      return;
    case platform::WaitOutcome::kTimeout:
      throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, results::kUnexpected,
                                   u"SQLite step timeout");
    case platform::WaitOutcome::kFailed:
      break;
  }
  throw SystemException(ZUN_SOURCE_FILE, __LINE__, FailureFromLastError(),
                        u"Error waiting unlock notify");
}

// Meant for calls whose one success is SQLITE_OK. The result of a step must not come here, since
// SQLITE_ROW and SQLITE_DONE would throw.
void StatementLayer::CheckCall(SafeResult call, const char16_t* text) {
  if (call.status == kSqliteException) {
    ZUN_TRACE_ERROR(tracer_) << "Exception in SQLite:  Exception code " << call.exception_code;
    throw SystemException(ZUN_SOURCE_FILE, __LINE__, results::kUnspecified, text);
  }
  if (call.status != SQLITE_OK) {
    ZUN_TRACE_ERROR(tracer_) << "SQLite error: " << call.status;
    throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, ResultFromSqliteStatus(call.status),
                                 text);
  }
}

void StatementLayer::FetchKey(std::int64_t recordIndex, Bytes& key) {
  Fetch(Statement::kFetchKey, recordIndex, key);
}

void StatementLayer::FetchValue(std::int64_t recordIndex, Bytes& value) {
  Fetch(Statement::kFetchValue, recordIndex, value);
}

void StatementLayer::Fetch(Statement which, std::int64_t recordIndex, Bytes& out) {
  RequireConnection();
  sqlite3_stmt* statement = GetStatement(which);
  // Set before the binding, so a failed bind or step also leaves the kept statement reset. It runs
  // after ReadColumn, whose source bytes last only while the statement stays on its row.
  StatementResetGuard guard(statement);
  CheckCall(safe_sqlite3::safe_sqlite3_bind_int64(statement, 1, recordIndex),
            u"safe_sqlite3::safe_sqlite3_bind_int64(get, 1, recordIndex)");
  if (!Step(statement))
    throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, results::kNotFound, u"Step(get)");
  ReadColumn(statement, 0, out);
}

void StatementLayer::ReadColumn(sqlite3_stmt* statement, int column, Bytes& out) {
  // The bytes first, then their count: SQLite's order for a blob.
  const auto* bytes =
      static_cast<const std::uint8_t*>(safe_sqlite3::safe_sqlite3_column_blob(statement, column));
  const int count = safe_sqlite3::safe_sqlite3_column_bytes(statement, column);
  // SQLite gives a null pointer for a zero-length blob as well as for NULL, so the caller cannot
  // tell the two apart.
  if (!bytes || count <= 0) {
    out.clear();
    return;
  }
  out.assign(bytes, bytes + count);
}

void StatementLayer::RequireConnection() const {
  if (ZUN_INTERNAL_CHECK(connection_ != nullptr)) return;
  throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, results::kInvalidState, u"no connection");
}

}  // namespace zun::data_storage
