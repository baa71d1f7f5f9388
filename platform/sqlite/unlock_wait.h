// The one wait for another connection's shared-cache table lock: a step or a
// prepare that answered SQLITE_LOCKED registers for SQLite's unlock
// notification and waits for it, for a bounded time. Each user maps the
// outcome to its own exception and codes.
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "platform/sync/waitable.h"

namespace zun::sqlite {

// `registration` when the binding has no sqlite3_unlock_notify: nothing was
// registered and nothing waited for (the outcome is then kTimeout).
inline constexpr int kNoUnlockNotify = -1;

struct UnlockWait {
  // kSignaled: SQLite said the lock was given up. kTimeout: the time ran out
  // first, which is also how a wait ends that SQLite refused to register
  // (it would deadlock). kFailed: no event could be made or the wait failed;
  // the thread's last error says why.
  platform::WaitOutcome outcome;
  // SQLite's answer to the registration (SQLITE_OK; SQLITE_LOCKED for a
  // deadlock), or kNoUnlockNotify.
  int registration;
};

// Waits at most `timeout_ms` for the lock that holds up `db`. A wait that
// does not end signalled takes its registration back, so no late callback
// reaches it.
UnlockWait WaitForUnlockNotify(sqlite3* db, std::uint32_t timeout_ms) noexcept;

}  // namespace zun::sqlite
