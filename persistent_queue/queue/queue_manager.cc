/*
 * Empties single queue tables and lists the tables that share the manager's prefix, working
 * directly on the database and not through queue objects. Init must come first, because both
 * operations lock and use the objects it stores. Exceptions end inside each operation and leave it
 * as result codes.
 */
#include "persistent_queue/queue/queue_manager.h"

#include "persistent_queue/connection/dispatch_exceptions.h"
#include "persistent_queue/queue/statement_holder.h"
#include "platform/check/internal_check.h"

namespace zun::persistent_queue {
namespace {

const sqlite::SqliteFunctionTable& Sqlite() noexcept { return sqlite::Functions(); }

constexpr const char* kEnumerateFailed = "Failed to enumerate tables";

}  // namespace

result_t QueueManager::Init(std::shared_ptr<SqliteConnection> connection,
                            std::shared_ptr<platform::CriticalSection> lock,
                            const std::string& prefix) noexcept {
  const auto threadsafe = Sqlite().sqlite3_threadsafe;
  // sqlite3_threadsafe returns 0 when SQLite was built without its mutexes; such a build is
  // refused, as is a table without that entry.
  if (!threadsafe || threadsafe() == 0) ZUN_INTERNAL_CHECK_FAILED();
  prefix_ = prefix;
  connection_ = std::move(connection);
  lock_ = std::move(lock);
  return results::kOk;
}

// The table name is prefix and suffix joined with nothing between, as the factory's CreateQueue
// joins its two parts: prefix "jobs" and suffix "A" name the table "jobsA".
result_t QueueManager::PurgeQueue(const string_t& suffix) noexcept {
  try {
    platform::CriticalSectionLock hold(*lock_);
    try {
      connection_->Execute("DELETE FROM " + QuotedIdentifier(prefix_ + std::string(suffix.view())));
    } catch (const SqliteException&) {
      // A queue without a table has nothing to purge.
    }
    return results::kOk;
  } catch (...) {
    return DispatchExceptions(services_.locator(), "PurgeQueue");
  }
}

result_t QueueManager::EnumerateQueues(QueueNames* queues) noexcept {
  if (!queues) return results::kInvalidArgument;
  try {
    platform::CriticalSectionLock hold(*lock_);
    SqliteConnection::Statement select = connection_->Prepare(
        "SELECT substr(name, ?2) FROM sqlite_master WHERE type = 'table' AND name LIKE ?1 "
        "ORDER BY name",
        kEnumerateFailed);
    // Bound with SQLITE_STATIC, so SQLite keeps only the pointer: the string has to stay alive and
    // unchanged until the last step.
    const std::string pattern = prefix_ + "%";
    const auto bind_text = Entry(Sqlite().sqlite3_bind_text, kEnumerateFailed);
    ZUN_CHECK_SQLITE(*connection_,
                     bind_text(select.get(), 1, pattern.data(), static_cast<int>(pattern.size()),
                               SQLITE_STATIC),
                     SQLITE_OK, kEnumerateFailed);
    const auto bind_int = Entry(Sqlite().sqlite3_bind_int, kEnumerateFailed);
    // substr counts from 1, hence the + 1: for the prefix "jobs" the start is 5, and "jobsA" is
    // listed as "A".
    ZUN_CHECK_SQLITE(*connection_,
                     bind_int(select.get(), 2, static_cast<int>(prefix_.size()) + 1), SQLITE_OK,
                     kEnumerateFailed);
    const auto column_text = Entry(Sqlite().sqlite3_column_text, kEnumerateFailed);
    // Names are gathered aside and swapped in at the end, so a failure halfway leaves the caller's
    // list as it was. Both lists use the same allocator, which the swap relies on.
    QueueNames found(queues->get_allocator());
    int r;
    while ((r = SqliteConnection::Step(select.get(), *connection_)) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(column_text(select.get(), 0));
      found.emplace_back(text ? text : "");
    }
    // The loop stops at any code but SQLITE_ROW; without this check a list cut short by an error
    // would pass for a complete one.
    ZUN_CHECK_SQLITE(*connection_, r, SQLITE_DONE, kEnumerateFailed);
    queues->swap(found);
    return results::kOk;
  } catch (...) {
    return DispatchExceptions(services_.locator(), "EnumerateQueues");
  }
}

}  // namespace zun::persistent_queue
