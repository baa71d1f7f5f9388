// The key/value storage's way to SQLite: its connection, its lock, the
// thirteen statements it keeps (statement_texts.h), and the steps that turn
// every SQLite status into success or a thrown exception with a result code
// and a trace line at level 300 (SQLite's own texts, no component tag).
//
// Thrown: SystemException 0x8000004b when SQLite could not be called (an
// empty entry, safe_sqlite3.h); InvalidResultException with
// ResultFromSqliteStatus of a failing status; InvalidResultException
// 0x80000040 "SQLite step timeout" when another connection of the process
// held a table lock for 10 s.
//
// The layer takes no lock itself: its users hold lock() while they get,
// bind, step and read a statement, so the kept statements are never used by
// two threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sqlite/safe_sqlite3.h"
#include "key_value_storage/statements/sqlite_holders.h"
#include "key_value_storage/statements/statement_texts.h"
#include "platform/sync/critical_section.h"
#include "zun/rtl/bytes.h"
#include "zun/rtl/trace.h"

namespace zun::data_storage {

class StatementLayer {
 public:
  // How long one wait for another connection's table lock may last.
  static constexpr std::uint32_t kUnlockWaitMs = 10000;

  StatementLayer(const StatementLayer&) = delete;
  StatementLayer& operator=(const StatementLayer&) = delete;

  platform::CriticalSection& lock() noexcept { return lock_; }
  sqlite3* connection() const noexcept { return connection_.get(); }
  ITracer* tracer() const noexcept { return tracer_; }

  // The kept statement of `which`, prepared on its first use; owned by its
  // slot. A failed preparation leaves the slot empty for the next try.
  sqlite3_stmt* GetStatement(Statement which);

  // A newly prepared statement of `sql` (one statement), finalised when the
  // holder goes.
  StatementHolder PrepareOnce(std::string_view sql);

  // Runs every statement of `sql` once, in order; rows are not read.
  void ExecuteOnce(std::string_view sql);

  // Steps `statement`: true when a row is there, false when it is done.
  // A table lock of another connection of this process is waited for
  // (SQLite's unlock notification, kUnlockWaitMs per wait) and the step
  // made again.
  bool Step(sqlite3_stmt* statement);

  // Returns when `call` succeeded; throws with `text` (what was called, as
  // the exception's message) otherwise.
  void CheckCall(safe_sqlite3::SafeResult call, const char16_t* text);

  // The key or the value of the record `recordIndex` (kept statements 8 and
  // 9); InvalidResultException 0x8000004c "Step(get)" when there is none.
  void FetchKey(std::int64_t recordIndex, Bytes& key);
  void FetchValue(std::int64_t recordIndex, Bytes& value);

  // `out` becomes the bytes of `column` of the row `statement` stands on
  // (empty for a NULL), on `out`'s own allocator.
  static void ReadColumn(sqlite3_stmt* statement, int column, Bytes& out);

  // Throws 0x8000006a when no connection is open: a storage is used only
  // once its factory has opened it.
  void RequireConnection() const;

 protected:
  // `tracer` is the owner's and outlives the layer; null writes nothing.
  explicit StatementLayer(ITracer* tracer) noexcept : tracer_(tracer) {}
  // The statements go first, from the last slot to the first, then the
  // connection.
  ~StatementLayer() = default;

  ConnectionHolder& connection_holder() noexcept { return connection_; }

 private:
  StatementHolder Prepare(std::string_view sql, const char** tail);
  void Fetch(Statement which, std::int64_t recordIndex, Bytes& out);
  // One wait for the lock that made a step answer SQLITE_LOCKED; throws
  // when it is not released in time.
  void WaitForUnlock();

  ITracer* const tracer_;
  ConnectionHolder connection_;
  platform::CriticalSection lock_;
  std::array<StatementHolder, kStatementCount> statements_;
};

}  // namespace zun::data_storage
