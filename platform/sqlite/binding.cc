// The table, its loading, and the two holders that live with the module.
#include <iterator>
#include <string>

#include "platform/sqlite/safe_sqlite3.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/sqlite/sqlite_library.h"
#include "platform/check/internal_check.h"
#include "platform/module/function_table.h"
#include "platform/module/library_beside.h"
#include "platform/module/module_file.h"

namespace zun::sqlite {
namespace detail {

constinit SqliteFunctionTable g_functions{};

}  // namespace detail

namespace {

#define ZUN_SQLITE_FUNCTION(name) #name,
constexpr const char* kNames[] = {
#include "platform/sqlite/sqlite_functions.inc"
};
#undef ZUN_SQLITE_FUNCTION

static_assert(std::size(kNames) == kFunctionCount);
static_assert(sizeof(SqliteFunctionTable) == kFunctionCount * sizeof(void*));

}  // namespace

const char* FunctionName(std::size_t index) noexcept {
  return index < kFunctionCount ? kNames[index] : nullptr;
}

std::size_t FilledCount() noexcept {
  return platform::CountFilledEntries(&detail::g_functions, kFunctionCount);
}

void SqliteLibrary::Load() noexcept {
  holder_.Release();
  std::string directory;
  // Any address inside the module finds its file; without it the library is
  // looked for by soname alone.
  if (!platform::GetModuleDirectory(reinterpret_cast<const void*>(&FilledCount), directory))
    directory.clear();
  // A failure is not reported: every entry stays empty and each storage
  // operation fails in order.
  if (!platform::LoadLibraryBeside(holder_, directory, kLibraryName)) return;
  ResolveFunctions();
}

void SqliteLibrary::ResolveFunctions() noexcept {
  platform::FillFunctionTable(holder_, kNames, kFunctionCount, &detail::g_functions);
}

void SqliteLibrary::Release() noexcept {
  if (!holder_.Release()) ZUN_INTERNAL_CHECK_FAILED();
}

namespace {

// The engine is the module's to shut down only when the module brought the
// library into the process; one that was there already serves others too,
// whose connections a shutdown would pull away.
bool g_engine_is_ours = false;

// The key/value storage's holder: constructed first, destroyed last.
class KeyValueStorageSqlite {
 public:
  KeyValueStorageSqlite() noexcept {
    g_engine_is_ours = !platform::IsLibraryLoaded(kLibraryName);
    library_.Load();
    safe_sqlite3::safe_sqlite3_initialize();
  }
  ~KeyValueStorageSqlite() {
    if (g_engine_is_ours) safe_sqlite3::safe_sqlite3_shutdown();
    // Nothing of the module calls SQLite any more; a late call meets an
    // empty entry rather than an unmapped library.
    detail::g_functions = SqliteFunctionTable{};
    library_.Release();
  }
  KeyValueStorageSqlite(const KeyValueStorageSqlite&) = delete;
  KeyValueStorageSqlite& operator=(const KeyValueStorageSqlite&) = delete;

 private:
  SqliteLibrary library_;
};

// The persistent queue's holder, which calls its entries directly.
class PersistentQueueSqlite {
 public:
  PersistentQueueSqlite() noexcept {
    library_.Load();
    if (const auto initialize = Functions().sqlite3_initialize) initialize();
  }
  ~PersistentQueueSqlite() {
    if (const auto shutdown = Functions().sqlite3_shutdown; shutdown && g_engine_is_ours)
      shutdown();
    library_.Release();
  }
  PersistentQueueSqlite(const PersistentQueueSqlite&) = delete;
  PersistentQueueSqlite& operator=(const PersistentQueueSqlite&) = delete;

 private:
  SqliteLibrary library_;
};

// In this order in this one translation unit: built in it during the
// module's load-time initialisation, destroyed in the reverse order at
// unload.
KeyValueStorageSqlite g_key_value_storage_sqlite;
PersistentQueueSqlite g_persistent_queue_sqlite;

}  // namespace
}  // namespace zun::sqlite
