// One "BEGIN IMMEDIATE" transaction of an operation: rolled back when the
// guard goes without MarkCommitted. A failed rollback is traced, never
// thrown.
#pragma once

#include "persistent_queue/connection/sqlite_connection.h"

namespace zun::persistent_queue {

class ScopedTransaction {
 public:
  // Begins; an exception leaves no transaction behind.
  ScopedTransaction(SqliteConnection* connection, IServiceLocator* locator);
  ~ScopedTransaction();
  ScopedTransaction(const ScopedTransaction&) = delete;
  ScopedTransaction& operator=(const ScopedTransaction&) = delete;

  // After a successful SqliteConnection::Commit.
  void MarkCommitted() noexcept { committed_ = true; }

 private:
  SqliteConnection* const connection_;
  bool committed_ = false;
  IServiceLocator* const locator_;
};

}  // namespace zun::persistent_queue
