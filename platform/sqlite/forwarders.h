// Functions of the module named after four table entries, for callers that
// need an address fixed at build time: the persistent queue's releasers of
// statements and connections, and the binding of 64-bit integers. Each has
// the prototype of sqlite3.h and answers what the entry answers; an empty
// entry answers SQLITE_MISUSE (21) without a call.
#pragma once

#include <sqlite3.h>

namespace zun::sqlite {

int sqlite3_finalize(sqlite3_stmt* statement) noexcept;
int sqlite3_reset(sqlite3_stmt* statement) noexcept;
int sqlite3_close(sqlite3* connection) noexcept;
int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value) noexcept;

}  // namespace zun::sqlite
