/*
 * Opens the queue database, decides whether it is usable, damaged or merely failing, and then
 * makes producers, consumers and managers on it. Construction runs first and settles the startup
 * status that later creation calls report. Queues of one table share a connection and a lock from
 * the registry, while managers share the factory's own connection and lock. Creation calls are
 * serialized by the creation lock, and a queue's own lock is taken only inside it. Internal
 * helpers report errors by throwing, and the public entry points turn the exceptions into result
 * codes.
 */
#include "persistent_queue/queue/sqlite_factory.h"

#include <optional>
#include <string_view>

#include "persistent_queue/connection/dispatch_exceptions.h"
#include "persistent_queue/connection/scoped_transaction.h"
#include "persistent_queue/connection/source_location.h"
#include "persistent_queue/queue/database_files.h"
#include "persistent_queue/queue/queue_manager.h"
#include "persistent_queue/queue/sqlite_queue.h"
#include "persistent_queue/queue/statement_holder.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/text_conversion.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/system/host_environment.h"

namespace zun::persistent_queue {
namespace {

const sqlite::SqliteFunctionTable& Sqlite() noexcept { return sqlite::Functions(); }

// Roles are separate bits, so that one registry entry can remember both: 1 | 2 gives 3.
constexpr std::uint32_t kProducerFlag = 1;
constexpr std::uint32_t kConsumerFlag = 2;

// The database is damaged, not merely unreachable for now.
bool IsDamage(int code) noexcept {
  // Extended SQLite codes keep the primary code in their low byte: 267 & 0xff is 11,
  // SQLITE_CORRUPT, so it counts as damage, while SQLITE_BUSY, 5, does not.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Identifiers as SQLite compares them: ASCII letters without case, every
// other byte as it is.
bool SameIdentifier(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Written out by range instead of calling tolower, whose answer depends on the locale. 'Q' is
    // 81 and becomes 113, 'q'; bytes outside A to Z pass unchanged.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A table name SQLite keeps for itself ("sqlite_" and on) or the queues'
// own list: no queue can have it.
bool IsReservedName(std::string_view table) noexcept {
  constexpr std::string_view kSqlitePrefix = "sqlite_";
  return SameIdentifier(table, "QueueInfoTable") ||
         (table.size() >= kSqlitePrefix.size() &&
          SameIdentifier(table.substr(0, kSqlitePrefix.size()), kSqlitePrefix));
}

// The text is copied at once because SQLite's pointer dies with the next step or finalize. A NULL
// column gives an empty string, since building a std::string from a null pointer is undefined.
std::string Text(SqliteConnection::Statement& statement, int column) {
  const auto* text = Entry(Sqlite().sqlite3_column_text, "Failed to read text")(statement.get(),
                                                                                column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

std::int64_t Int64(SqliteConnection::Statement& statement, int column) {
  return Entry(Sqlite().sqlite3_column_int64, "Failed to read integer")(statement.get(), column);
}

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must outlive the last
// step of the statement. Passing a temporary string here would leave it dangling.
void BindText(SqliteConnection& db, SqliteConnection::Statement& statement, int index,
              const std::string& text, const char* message) {
  ZUN_CHECK_SQLITE(db,
                   Entry(Sqlite().sqlite3_bind_text, message)(statement.get(), index, text.data(),
                                                              static_cast<int>(text.size()),
                                                              SQLITE_STATIC),
                   SQLITE_OK, message);
}

}  // namespace

result_t SqliteFactory::Construct() noexcept {
  try {
    return FinalConstruct();
  } catch (...) {
    return DispatchExceptions(locator(), "SqliteFactory.FinalConstruct");
  }
}

// Makes at most two attempts: a damaged file is backed up, deleted and opened once more, and a
// second failure of any kind ends construction instead of looping. The recreated status is
// returned and also kept, so that CreateQueue can pass it on.
result_t SqliteFactory::FinalConstruct() {
  factory_lock_ = std::make_shared<platform::CriticalSection>();
  const std::string path = GetDbPath();
  const Check check = OpenAndCheck(path);
  if (check == Check::kOk) {
    startup_status_ = results::kOk;
    return results::kOk;
  }
  // This must come before RecreateDatabase, which deletes the file: a database that only failed to
  // open may still hold good records.
  if (check == Check::kFailed) return results::kUnspecified;
  RecreateDatabase(path);
  ZUN_TRACE_INFO(tracer()) << "Database file was copied to .bak";
  if (OpenAndCheck(path) != Check::kOk) return results::kUnspecified;
  startup_status_ = results::kQueueDatabaseRecreated;
  return startup_status_;
}

void SqliteFactory::RecreateDatabase(const std::string& path) {
  // The log may hold committed pages of the damaged file: it goes into the
  // backup, and neither companion may stay to be replayed into the new one.
  result_t r = CopyDatabaseFile(path, path + ".bak");
  // A missing log gives kFalse, which is no failure, so a database without a "-wal" file is still
  // backed up. Any real copy error throws below, before anything has been deleted.
  if (Succeeded(r)) r = CopyDatabaseFile(path + "-wal", path + ".bak-wal");
  if (Failed(r)) {
    throw ResultCodeException(ZUN_SOURCE_FILE, __LINE__, r, u"Failed to backup corrupted db");
  }
  // Copied first: closing the connection lets SQLite fold its log into the
  // file or drop a log it cannot read.
  connection_.reset();
  // All three names are tried because a file that is not there is no failure; one that exists but
  // cannot be deleted stops the recreation.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    r = RemoveDatabaseFile(path + suffix);
    if (Failed(r)) {
      throw ResultCodeException(ZUN_SOURCE_FILE, __LINE__, r, u"Failed to remove corrupted db");
    }
  }
}

// The path is worked out once and then kept, so the factory's connection and the later queue
// connections open the same file. The first call comes from construction; later ones come through
// CreateQueue under the creation lock.
std::string SqliteFactory::GetDbPath() {
  if (!path_.empty()) return path_;
  wstring_t expanded;
  InterfacePtr<IHostEnvironment> environment;
  const bool got =
      Succeeded(locator()->GetInterface(IHostEnvironment::kIid, 0, environment.OutVoid())) &&
      environment &&
      Succeeded(environment->ExpandString(u"%Data%/persistent_q.db", &expanded));
  // Without a host environment, or when it cannot expand the string, the database goes into the
  // current working directory.
  if (!got) expanded = wstring_t(u"./persistent_q.db");
  std::string path;
  if (Failed(ToPlatformPath(expanded.view(), path))) throw BadCast();
  path_ = path;
  return path_;
}

// Sorts the outcome for FinalConstruct. Only SqliteException is translated here; other exceptions
// pass through to Construct. On kDamaged from the integrity check, connection_ is still open,
// which is why RecreateDatabase has to drop it.
SqliteFactory::Check SqliteFactory::OpenAndCheck(const std::string& path) {
  try {
    connection_ = std::make_shared<SqliteConnection>(path, locator(), true, nullptr);
    if (!CheckIntegrity(*connection_)) {
      ZUN_TRACE_ERROR(tracer()) << "Integrity check FAILED. Database file was found corrupted";
      return Check::kDamaged;
    }
    auto create = connection_->Prepare(
        "CREATE TABLE IF NOT EXISTS  QueueInfoTable (queueName TEXT PRIMARY KEY, size INTEGER);",
        "Failed to prepare CREATE TABLE statement");
    ZUN_CHECK_SQLITE(*connection_, SqliteConnection::Step(create.get(), *connection_),
                     SQLITE_DONE, "Failed to execute CREATE TABLE statement");
    create.reset();
    ReconcileQueues(*connection_);
    return Check::kOk;
  } catch (const SqliteException& e) {
    ZUN_TRACE_ERROR(tracer()) << "Database file was found corrupted:" << e;
    // Only damage is repaired by starting anew: a database that is busy,
    // locked, full or out of reach keeps its records for the next try.
    return IsDamage(e.code()) ? Check::kDamaged : Check::kFailed;
  }
}

// A healthy database answers with exactly one row, "ok"; problems come as other text, possibly
// over several rows. Returning false leads to kDamaged and so to a new database, whereas a thrown
// SqliteException is judged by its code in OpenAndCheck.
bool SqliteFactory::CheckIntegrity(SqliteConnection& db) {
  ZUN_TRACE_INFO(tracer()) << "Check database integrity";
  auto check = db.Prepare("PRAGMA integrity_check",
                          "Failed to prepare PRAGMA integrity_check statement");
  if (SqliteConnection::Step(check.get(), db) != SQLITE_ROW) {
    ZUN_TRACE_ERROR(tracer()) << "Database integrity check returns no rows";
    return false;
  }
  const std::string first = Text(check, 0);
  if (first != "ok") {
    ZUN_TRACE_ERROR(tracer()) << "Database integrity check FAIL: " << first;
    return false;
  }
  // The second step proves that "ok" was the whole answer.
  if (SqliteConnection::Step(check.get(), db) != SQLITE_DONE) {
    ZUN_TRACE_ERROR(tracer()) << "Database integrity check FAIL too many rows";
    return false;
  }
  return true;
}

void SqliteFactory::ReconcileQueues(SqliteConnection& db) {
  // The list is read completely and its statement finalized at the end of the block before any
  // repair starts, because RepairQueue writes to the very table this SELECT walks.
  std::map<std::string, std::int64_t> queues;
  {
    auto select = db.Prepare("SELECT queueName, size FROM QueueInfoTable",
                             "Failed to prepare SELECT statement");
    int r;
    while ((r = SqliteConnection::Step(select.get(), db)) == SQLITE_ROW)
      queues[Text(select, 0)] = Int64(select, 1);
    ZUN_CHECK_SQLITE(db, r, SQLITE_DONE, "Failed to execute SELECT statement");
  }
  for (const auto& [name, registered] : queues) {
    (void)registered;
    if (IsReservedName(name)) {
      // Registered before such names were refused; no queue is behind it.
      ZUN_TRACE_ERROR(tracer()) << "Registered queue '" << name << "' has a reserved name; skipped";
      continue;
    }
    try {
      RepairQueue(db, name);
    } catch (const SqliteException& e) {
      // A name taken by an index, a view or a table of another shape: that
      // queue cannot be repaired, which damages neither the file nor the
      // other queues.
      if ((e.code() & 0xff) != SQLITE_ERROR) throw;
      ZUN_TRACE_ERROR(tracer()) << "Registered queue '" << name << "' cannot be repaired:" << e;
    }
  }
}

// Brings one queue back to a consistent state: its table exists, no record is marked as taken, and
// the recorded size equals the bytes stored. A throw at any step leaves the transaction unmarked,
// so the queue is not left half repaired.
void SqliteFactory::RepairQueue(SqliteConnection& db, const std::string& name) {
  // One transaction: a push of another process cannot come between the
  // count and the size written.
  ScopedTransaction transaction(&db, locator());
  // A queue registered without its table (a file of an older build) is an
  // empty queue.
  SqliteQueue::CreateTable(db, name);
  const std::string table = QuotedIdentifier(name);
  // Records popped but neither acknowledged nor reverted in an earlier run would otherwise stay
  // hidden, as Pop selects only rows with isRead = 0.
  db.Execute("UPDATE " + table + " SET isRead = 0");
  auto sum = db.Prepare("SELECT sum(length(data)) FROM " + table,
                        "Failed to prepare SELECT statement");
  ZUN_CHECK_SQLITE(db, SqliteConnection::Step(sum.get(), db), SQLITE_ROW,
                   "Failed to execute SELECT statement");
  // For a table without rows sum() is NULL, which SQLite reads as the integer 0, so an empty queue
  // needs no special case.
  const std::int64_t stored = Int64(sum, 0);
  sum.reset();
  auto size = db.Prepare("SELECT size FROM QueueInfoTable WHERE queueName = ?1",
                         "Failed to prepare SELECT statement");
  BindText(db, size, 1, name, "Failed to bind queue name to SELECT statement");
  ZUN_CHECK_SQLITE(db, SqliteConnection::Step(size.get(), db), SQLITE_ROW,
                   "Failed to execute SELECT statement");
  const std::int64_t recorded = Int64(size, 0);
  size.reset();
  // Rewrites the size only when it differs: with 300 recorded but 180 bytes stored, the row
  // becomes 180. A size left too high would make Push reject data that fits.
  if (stored != recorded) {
    auto update = db.Prepare("UPDATE QueueInfoTable SET size = ?1 WHERE queueName = ?2",
                             "Failed to prepare UPDATE statement");
    ZUN_CHECK_SQLITE(db, sqlite::sqlite3_bind_int64(update.get(), 1, stored), SQLITE_OK,
                     "Failed to bind queue size to UPDATE statement");
    BindText(db, update, 2, name, "Failed to bind queue name to UPDATE statement");
    ZUN_CHECK_SQLITE(db, SqliteConnection::Step(update.get(), db), SQLITE_DONE,
                     "Failed to execute UPDATE statement");
  }
  // Commit comes before the mark: if it throws, the guard still regards the transaction as open.
  db.Commit();
  transaction.MarkCommitted();
}

// Must be called under creation_lock_, since it reads and changes the registry. The returned
// reference stays valid when other tables are added, because std::map does not move its elements.
// The entry is stored only after its connection has opened, so a failed open leaves nothing behind
// and the next call tries again.
SqliteFactory::QueueEntry& SqliteFactory::GetOrCreateQueueEntry(const std::string& table) {
  auto found = registry_.find(table);
  if (found != registry_.end()) return found->second;
  QueueEntry entry;
  entry.lock = std::make_shared<platform::CriticalSection>();
  entry.connection = std::make_shared<SqliteConnection>(GetDbPath(), locator(), false, nullptr);
  return registry_.emplace(table, std::move(entry)).first->second;
}

void SqliteFactory::RegisterQueue(SqliteConnection& db, const std::string& table) {
  // OR IGNORE relies on queueName being the primary key: a queue already registered keeps its
  // recorded size instead of being set back to 0.
  auto insert = db.Prepare("INSERT OR IGNORE INTO QueueInfoTable (queueName, size) VALUES (?1, 0)",
                           "Failed to prepare INSERT statement");
  BindText(db, insert, 1, table, "Failed to prepare INSERT statement");
  ZUN_CHECK_SQLITE(db, SqliteConnection::Step(insert.get(), db), SQLITE_DONE,
                   "Failed to execute INSERT statement");
}

// Shared path of producers and consumers, which differ in the role bit, the limit and the
// interface asked for. The creation lock is taken first and the entry's lock second; code that
// needs both must keep that order to avoid a deadlock.
template <class I>
result_t SqliteFactory::CreateQueue(const string_t& name, const string_t& suffix,
                                    std::uint32_t limit, std::uint32_t role, I** out,
                                    const char* operation) {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  // Only the joined name counts: "jobs" with "A" and "job" with "sA" both give "jobsA" and share
  // one table, lock and connection.
  const std::string table = std::string(name.view()) + std::string(suffix.view());
  if (table.empty()) return results::kInvalidArgument;
  try {
    if (IsReservedName(table)) {
      throw ResultCodeException(ZUN_SOURCE_FILE, __LINE__, results::kInvalidArgument,
                                u"Reserved queue name");
    }
    platform::CriticalSectionLock hold(creation_lock_);
    QueueEntry& entry = GetOrCreateQueueEntry(table);
    SqliteQueue* made = nullptr;
    if (result_t r = CreateObject(locator(), &made, locator()); Failed(r))
      throw SystemException(ZUN_SOURCE_FILE, __LINE__, r, u"CreateInstance of SqliteQueue failed");
    // The smart pointer takes its own reference before the creation reference is released; the
    // other way round the object would be destroyed at once. From here on a throw frees the queue.
    InterfacePtr<SqliteQueue> queue(made);
    made->Release();
    {
      // The entry's connection runs one transaction at a time: a queue
      // operation's must not be nested into or committed by this one.
      platform::CriticalSectionLock hold_queue(*entry.lock);
      SqliteConnection& db = *entry.connection;
      // A producer's registration and its table are made together: a
      // registered queue always has its table, however the process ends.
      std::optional<ScopedTransaction> transaction;
      // Only producers add a row to QueueInfoTable. A consumer made first just gets its table
      // created by Init, with no transaction opened here.
      if (role == kProducerFlag) {
        transaction.emplace(&db, locator());
        RegisterQueue(db, table);
      }
      // Init creates the table on this same connection, so for a producer it falls inside the open
      // transaction. Init reports errors as a result code, and throwing here is what leaves the
      // transaction uncommitted and undoes the registration.
      if (result_t r = queue->Init(table, limit, entry.connection, entry.lock); Failed(r))
        throw SystemException(ZUN_SOURCE_FILE, __LINE__, r, u"Init of SqliteQueue failed");
      if (transaction) {
        db.Commit();
        transaction->MarkCommitted();
      }
    }
    if (result_t r = queue->QueryInterface(I::kIid, reinterpret_cast<void**>(out)); Failed(r))
      throw SystemException(ZUN_SOURCE_FILE, __LINE__, r, u"Unsupported interface requested");
    // The startup status is told once per role and table. From flags 0 the first producer sets 1
    // and gets the status, a second finds 1 & 1 and gets kOk, and the first consumer finds 1 & 2 =
    // 0, gets the status and leaves 3. The flag is set last, so a failed creation does not use up
    // the report.
    if (entry.flags & role) return results::kOk;
    entry.flags |= role;
    return startup_status_;
  } catch (...) {
    return DispatchExceptions(locator(), operation);
  }
}

result_t SqliteFactory::CreateAckConsumer(const string_t& name, const string_t& suffix,
                                          IAckQueueConsumer** consumer) noexcept {
  // The limit of 0 means unlimited and is consulted only by Push.
  return CreateQueue(name, suffix, 0, kConsumerFlag, consumer, "CreateAckConsumer");
}

result_t SqliteFactory::CreateProducer(const string_t& name, const string_t& suffix,
                                       std::uint32_t sizeLimit, IQueueProducer** producer) noexcept {
  return CreateQueue(name, suffix, sizeLimit, kProducerFlag, producer, "CreateProducer");
}

// Managers get the factory's connection and factory_lock_, not a registry entry, so their work is
// not serialized in this process with queue operations by the entries' locks. The creation lock
// covers only the making of the object.
result_t SqliteFactory::CreateManager(const string_t& name, IQueueManager** manager) noexcept {
  if (!manager) return results::kInvalidArgument;
  *manager = nullptr;
  try {
    platform::CriticalSectionLock hold(creation_lock_);
    QueueManager* made = nullptr;
    if (result_t r = CreateObject(locator(), &made, locator()); Failed(r))
      throw SystemException(ZUN_SOURCE_FILE, __LINE__, r, u"CreateInstance of QueueManager failed");
    InterfacePtr<QueueManager> held(made);
    made->Release();
    if (result_t r = held->Init(connection_, factory_lock_, std::string(name.view())); Failed(r))
      throw SystemException(ZUN_SOURCE_FILE, __LINE__, r, u"Init of QueueManager failed");
    return held->QueryInterface(IQueueManager::kIid, reinterpret_cast<void**>(manager));
  } catch (...) {
    return DispatchExceptions(locator(), "CreateManager");
  }
}

}  // namespace zun::persistent_queue
