// A prepared statement kept by a queue object, and the reset of a statement
// when one use of it ends.
#pragma once

#include <memory>

#include "platform/sqlite/forwarders.h"

namespace zun::persistent_queue {

using SharedStatement = std::shared_ptr<sqlite3_stmt>;

// Resets the statement on every path out of one use; bindings stay.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* statement) noexcept : statement_(statement) {}
  ~ResetOnExit() {
    if (statement_) sqlite::sqlite3_reset(statement_);
  }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* const statement_;
};

}  // namespace zun::persistent_queue
