// The SQLite binding: the engine's functions, looked up by name when the
// module is loaded, in one process-wide table that every SQLite call of the
// module goes through. Nothing of the module links libsqlite3.
//
//   const sqlite::SqliteFunctionTable& sqlite = sqlite::Functions();
//   if (!sqlite.sqlite3_threadsafe) return results::kNotSupported;
//   sqlite.sqlite3_threadsafe();
//
// Each entry has the type sqlite3.h gives the function of its name and holds
// that function's address, or null (an empty entry) when the library or the
// name was not found; nothing reports that. A caller tests an entry before
// it calls it: the key/value storage through the guarded calls of
// safe_sqlite3.h, which do so for every call; the persistent queue directly.
// sqlite3_unlock_notify is there only when SQLite was built with its
// unlock-notify option (Debian's is).
//
// The library is libsqlite3.so.0, from the module's own directory when the
// planting rule of platform/module allows it (and when it loads), otherwise
// by soname from the system's search path. Two holders load it during the
// module's load-time initialisation, before any object of the module exists
// (the key/value storage's first, then the persistent queue's), and each
// initialises the engine; the table is only read after that, so calls need
// no lock. At unload the holders shut the engine down (the persistent
// queue's first) unless the process had SQLite loaded before the module
// came, since the engine is then shared with others, and the table is
// emptied before the library goes.
#pragma once

#include <sqlite3.h>

#include <cstddef>

namespace zun::sqlite {

// The soname looked for beside the module and then on the search path.
inline constexpr const char* kLibraryName = "libsqlite3.so.0";

#define ZUN_SQLITE_FUNCTION(name) decltype(&::name) name = nullptr;
struct SqliteFunctionTable {
#include "platform/sqlite/sqlite_functions.inc"
};
#undef ZUN_SQLITE_FUNCTION

// Every entry is a function pointer of one size: the table is also walked
// as an array by the loader.
inline constexpr std::size_t kFunctionCount = sizeof(SqliteFunctionTable) / sizeof(void (*)());

namespace detail {
extern constinit SqliteFunctionTable g_functions;
}  // namespace detail

inline const SqliteFunctionTable& Functions() noexcept { return detail::g_functions; }

// The names of the entries, in table order (index below kFunctionCount).
const char* FunctionName(std::size_t index) noexcept;
// How many entries hold their function.
std::size_t FilledCount() noexcept;

}  // namespace zun::sqlite
