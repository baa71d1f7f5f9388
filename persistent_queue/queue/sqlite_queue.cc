/*
 * Stores records in one table per queue and keeps the queue's total byte count in QueueInfoTable.
 * A record is pushed as unread, marked as taken by Pop, and then either deleted by Ack or made
 * unread again by Revert. Each of these operations holds the shared lock and runs in its own
 * transaction, so the rows and the byte count change together or not at all. Statements are
 * prepared on first use and kept for reuse, and for this reason each use ends with a reset.
 */
#include "persistent_queue/queue/sqlite_queue.h"

#include <cstdint>

#include "persistent_queue/connection/dispatch_exceptions.h"
#include "persistent_queue/connection/scoped_transaction.h"
#include "platform/check/internal_check.h"

namespace zun::persistent_queue {
namespace {

const sqlite::SqliteFunctionTable& Sqlite() noexcept { return sqlite::Functions(); }

// A null first part marks statements on QueueInfoTable, whose text is used as it stands; the
// others get the quoted table name put between the two parts.
struct StatementText {
  const char* before;  // text before the quoted table name
  const char* after;   // text after it
  const char* message;
};

// In slot order. The size statements compare queueName with a bound
// parameter.
constexpr StatementText kTexts[] = {
    {"INSERT INTO ", " (isRead, data) VALUES (0, ?1)", "Failed to prepare insert statement"},
    {"SELECT rowid, data FROM ", " WHERE isRead = 0 ORDER BY rowid LIMIT 1",
     "Failed to prepare select statement"},
    {"UPDATE ", " SET isRead = 1 WHERE rowid = ?1", "Failed to prepare UPDATE statement"},
    {"UPDATE ", " SET isRead = 0 WHERE rowid = ?1", "Failed to prepare UPDATE statement"},
    {"SELECT length(data) FROM ", " WHERE rowid = ?1", "Failed to prepare select statement"},
    {"DELETE FROM ", " WHERE rowid = ?1", "Failed to prepare DELETE statement"},
    {nullptr, "SELECT size FROM QueueInfoTable WHERE queueName = ?1",
     "Failed to prepare select statement"},
    {nullptr, "UPDATE QueueInfoTable SET size = size + ?1 WHERE queueName = ?2",
     "Failed to prepare UPDATE statement"},
    {nullptr, "UPDATE QueueInfoTable SET size = size - ?1 WHERE queueName = ?2",
     "Failed to prepare UPDATE statement"},
};

}  // namespace

SqliteQueue::~SqliteQueue() = default;

// Takes no lock itself: the factory calls it while holding the same lock it passes in, and for a
// producer inside a transaction already open on this connection. Init therefore must not begin one
// of its own.
result_t SqliteQueue::Init(const std::string& table, std::uint32_t limit,
                           std::shared_ptr<SqliteConnection> connection,
                           std::shared_ptr<platform::CriticalSection> lock) noexcept {
  try {
    const auto threadsafe = Sqlite().sqlite3_threadsafe;
    if (!threadsafe || threadsafe() == 0) ZUN_INTERNAL_CHECK_FAILED();
    table_ = table;
    limit_ = limit;
    connection_ = std::move(connection);
    lock_ = std::move(lock);
    CreateTable(*connection_, table_);
    return results::kOk;
  } catch (...) {
    return DispatchExceptions(services_.locator(), "Init");
  }
}

// Static so that the factory's repair can use it without a queue object. Running it on an existing
// table changes nothing. No key column is declared; the implicit rowid serves both as the order of
// records and as the handle that Pop gives out.
void SqliteQueue::CreateTable(SqliteConnection& connection, const std::string& table) {
  auto create = connection.Prepare(
      "CREATE TABLE IF NOT EXISTS " + QuotedIdentifier(table) + " (isRead INTEGER, data BLOB)",
      "Failed to prepare CREATE TABLE statement");
  ZUN_CHECK_SQLITE(connection, SqliteConnection::Step(create.get(), connection), SQLITE_DONE,
                   "Failed to execute CREATE TABLE statement");
}

// The slot indexes both statements_ and kTexts, so a new slot needs its text at the same position.
// Callers hold the lock, since the cache is filled here on first use.
sqlite3_stmt* SqliteQueue::Statement(Slot slot) {
  SharedStatement& held = statements_[slot];
  if (held) return held.get();
  const StatementText& text = kTexts[slot];
  const std::string sql = text.before
                              ? text.before + QuotedIdentifier(table_) + text.after
                              : std::string(text.after);
  SqliteConnection::Statement prepared = connection_->Prepare(sql, text.message);
  // release() hands the statement over to the shared pointer, whose deleter finalizes it; with
  // get() instead, it would be finalized twice.
  held = SharedStatement(prepared.release(), &sqlite::sqlite3_finalize);
  // The table name of the size statements is bound once, for good.
  if (slot >= kSelectSize) {
    // The name is ?1 in the SELECT but ?2 in the two updates, where ?1 is the amount. SQLite keeps
    // bindings across a reset, so the name stays bound, and SQLITE_STATIC requires that table_
    // does not change while the statement exists.
    const int index = slot == kSelectSize ? 1 : 2;
    const auto bind = Entry(Sqlite().sqlite3_bind_text, "Failed to bind queue name");
    ZUN_CHECK_SQLITE(*connection_,
                     bind(held.get(), index, table_.data(), static_cast<int>(table_.size()),
                          SQLITE_STATIC),
                     SQLITE_OK, "Failed to bind queue name");
  }
  return held.get();
}

void SqliteQueue::Bind64(sqlite3_stmt* statement, int index, std::int64_t value,
                         const char* message) {
  Entry(Sqlite().sqlite3_bind_int64, message);
  ZUN_CHECK_SQLITE(*connection_, sqlite::sqlite3_bind_int64(statement, index, value), SQLITE_OK,
                   message);
}

// Empty data is turned away without touching the database, in keeping with Pop, which treats an
// empty blob as an error. The size check, the insert and the new total share one transaction, so
// another writer cannot use up the space between check and insert.
result_t SqliteQueue::Push(const Bytes& data) noexcept {
  if (data.empty()) return results::kFalse;
  // SQLite takes a blob's length as an int.
  if (data.size() > static_cast<std::size_t>(INT32_MAX)) return results::kInvalidArgument;
  try {
    platform::CriticalSectionLock hold(*lock_);
    ScopedTransaction transaction(connection_.get(), services_.locator());
    sqlite3_stmt* select_size = Statement(kSelectSize);
    {
      // The reset has to come before the commit: a SELECT left standing on its row would keep its
      // read transaction open afterwards.
      ResetOnExit reset(select_size);
      ZUN_CHECK_SQLITE(*connection_, SqliteConnection::Step(select_size, *connection_), SQLITE_ROW,
                       "Failed to select data length");
      // 64-bit throughout: a queue past 2 GiB must not wrap the check.
      const std::int64_t size =
          Entry(Sqlite().sqlite3_column_int64, "Failed to select data length")(select_size, 0);
      // Reaching the limit exactly is allowed: with limit 1000 and size 900, 100 bytes fit and 101
      // are refused. Taken records still count, because their bytes are subtracted only by Ack.
      // Returning here leaves the transaction uncommitted.
      if (limit_ != 0 &&
          size + static_cast<std::int64_t>(data.size()) > static_cast<std::int64_t>(limit_))
        return results::kOutOfSpace;
    }
    sqlite3_stmt* insert = Statement(kInsert);
    {
      ResetOnExit reset(insert);
      // The blob is bound without a copy, so the caller's bytes are read during the step below.
      // The stale pointer left in the cached statement does no harm, as the next Push binds again
      // before stepping.
      const auto bind = Entry(Sqlite().sqlite3_bind_blob, "Failed to bind blob");
      ZUN_CHECK_SQLITE(*connection_,
                       bind(insert, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC),
                       SQLITE_OK, "Failed to bind blob");
      ZUN_CHECK_SQLITE(*connection_, SqliteConnection::Step(insert, *connection_), SQLITE_DONE,
                       "Failed to execute INSERT statement");
    }
    sqlite3_stmt* add = Statement(kAddSize);
    {
      ResetOnExit reset(add);
      Bind64(add, 1, static_cast<std::int64_t>(data.size()), "Failed to bind int");
      ZUN_CHECK_SQLITE(*connection_, SqliteConnection::Step(add, *connection_), SQLITE_DONE,
                       "Failed to execute UPDATE statement");
    }
    connection_->Commit();
    transaction.MarkCommitted();
    return results::kOk;
  } catch (...) {
    return DispatchExceptions(services_.locator(), "Push");
  }
}

// Takes the oldest unread record but only marks it, so it survives until Ack and the byte count
// stays the same. The caller needs the returned rowid for Ack or Revert.
result_t SqliteQueue::Pop(Bytes* data, std::int64_t* rowid) noexcept {
  if (!data || !rowid) return results::kInvalidArgument;
  try {
    platform::CriticalSectionLock hold(*lock_);
    ScopedTransaction transaction(connection_.get(), services_.locator());
    sqlite3_stmt* select = Statement(kSelectOldest);
    std::int64_t id = 0;
    Bytes taken(data->get_allocator());
    {
      ResetOnExit reset_select(select);
      const int stepped = SqliteConnection::Step(select, *connection_);
      // No row means no unread record, even if taken ones are still in the table. The outputs are
      // left unchanged.
      if (stepped == SQLITE_DONE) return results::kFalse;
      ZUN_CHECK_SQLITE(*connection_, stepped, SQLITE_ROW, "Failed to execute select statement");
      id = Entry(Sqlite().sqlite3_column_int64, "Failed to execute select statement")(select, 0);
      // The blob is fetched before its length, the order SQLite recommends, so that the length
      // refers to the form just returned.
      const void* bytes =
          Entry(Sqlite().sqlite3_column_blob, "Failed to execute select statement")(select, 1);
      if (!bytes) {
        throw SqliteException(SQLITE_ERROR, "Null blob pointer", connection_->ErrorText(),
                              ZUN_SOURCE_FILE, __LINE__);
      }
      const int length =
          Entry(Sqlite().sqlite3_column_bytes, "Failed to execute select statement")(select, 1);
      if (length <= 0) {
        throw SqliteException(SQLITE_ERROR, "Empty blob", connection_->ErrorText(),
                              ZUN_SOURCE_FILE, __LINE__);
      }
      // Copied while the selection stands on its row; the caller's vector
      // changes only once the transaction is committed.
      const auto* first = static_cast<const std::uint8_t*>(bytes);
      taken.assign(first, first + length);
    }
    sqlite3_stmt* mark = Statement(kMarkTaken);
    {
      ResetOnExit reset(mark);
      Bind64(mark, 1, id, "Failed to bind row id");
      ZUN_CHECK_SQLITE(*connection_, SqliteConnection::Step(mark, *connection_), SQLITE_DONE,
                       "Failed to execute update statement");
    }
    connection_->Commit();
    transaction.MarkCommitted();
    // Nothing from here on can fail, so the caller never receives a record whose mark was not
    // committed. The swap needs equal allocators, hence the one given to taken.
    data->swap(taken);
    *rowid = id;
    return results::kOk;
  } catch (...) {
    return DispatchExceptions(services_.locator(), "Pop");
  }
}

// Finishes a popped record by deleting it and giving its bytes back to the limit: a total of 300
// with a record of 120 becomes 180.
result_t SqliteQueue::Ack(const std::int64_t& rowid) noexcept {
  try {
    platform::CriticalSectionLock hold(*lock_);
    ScopedTransaction transaction(connection_.get(), services_.locator());
    std::int64_t length = 0;
    sqlite3_stmt* select = Statement(kSelectLength);
    {
      ResetOnExit reset(select);
      Bind64(select, 1, rowid, "Failed to bind rowid");
      // The length must be read before the delete, after which there is nothing left to measure. A
      // rowid without a row gives no SQLITE_ROW, so the call fails and the total stays as it was.
      ZUN_CHECK_SQLITE(*connection_, SqliteConnection::Step(select, *connection_), SQLITE_ROW,
                       "Failed to select data length");
      length = Entry(Sqlite().sqlite3_column_int64, "Failed to select data length")(select, 0);
    }
    sqlite3_stmt* remove = Statement(kDelete);
    {
      ResetOnExit reset(remove);
      Bind64(remove, 1, rowid, "Failed to bind row id");
      ZUN_CHECK_SQLITE(*connection_, SqliteConnection::Step(remove, *connection_), SQLITE_DONE,
                       "Failed to execute delete statement");
    }
    sqlite3_stmt* subtract = Statement(kSubtractSize);
    {
      ResetOnExit reset(subtract);
      Bind64(subtract, 1, length, "Failed to bind int");
      ZUN_CHECK_SQLITE(*connection_, SqliteConnection::Step(subtract, *connection_), SQLITE_DONE,
                       "Failed to execute UPDATE statement");
    }
    connection_->Commit();
    transaction.MarkCommitted();
    return results::kOk;
  } catch (...) {
    return DispatchExceptions(services_.locator(), "Ack");
  }
}

// Makes a taken record available again. Its rowid is unchanged, so it returns to its old place: if
// 5 is reverted while 6 is unread, Pop gives 5 first. The total is not touched because Pop never
// reduced it. An unknown rowid updates no row, which SQLite still reports as done, so the result
// is kOk.
result_t SqliteQueue::Revert(const std::int64_t& rowid) noexcept {
  try {
    platform::CriticalSectionLock hold(*lock_);
    sqlite3_stmt* mark = Statement(kMarkUnread);
    ScopedTransaction transaction(connection_.get(), services_.locator());
    {
      ResetOnExit reset(mark);
      Bind64(mark, 1, rowid, "Failed to bind rowid");
      ZUN_CHECK_SQLITE(*connection_, SqliteConnection::Step(mark, *connection_), SQLITE_DONE,
                       "Failed to update rowid");
    }
    connection_->Commit();
    transaction.MarkCommitted();
    return results::kOk;
  } catch (...) {
    return DispatchExceptions(services_.locator(), "Revert");
  }
}

}  // namespace zun::persistent_queue
