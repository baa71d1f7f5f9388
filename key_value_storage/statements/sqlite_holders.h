// Owners of SQLite handles, released through the guarded calls (results
// ignored: nothing is left to do when a release fails).
#pragma once

#include <memory>

#include "platform/sqlite/safe_sqlite3.h"

namespace zun::data_storage {

struct CloseConnection {
  void operator()(sqlite3* connection) const noexcept {
    safe_sqlite3::safe_sqlite3_close(connection);
  }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const noexcept {
    safe_sqlite3::safe_sqlite3_finalize(statement);
  }
};
struct FinishBackup {
  void operator()(sqlite3_backup* backup) const noexcept {
    safe_sqlite3::safe_sqlite3_backup_finish(backup);
  }
};

using ConnectionHolder = std::unique_ptr<sqlite3, CloseConnection>;
using StatementHolder = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;
using BackupHolder = std::unique_ptr<sqlite3_backup, FinishBackup>;

// Resets a statement and clears its bindings when the scope ends, however
// it ends, so a cached statement is always found unused and unbound (and
// bound bytes are never referenced after the call that bound them).
class StatementResetGuard {
 public:
  explicit StatementResetGuard(sqlite3_stmt* statement) noexcept : statement_(statement) {}
  ~StatementResetGuard() {
    safe_sqlite3::safe_sqlite3_reset(statement_);
    safe_sqlite3::safe_sqlite3_clear_bindings(statement_);
  }
  StatementResetGuard(const StatementResetGuard&) = delete;
  StatementResetGuard& operator=(const StatementResetGuard&) = delete;

 private:
  sqlite3_stmt* statement_;
};

}  // namespace zun::data_storage
