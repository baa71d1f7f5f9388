// The table as the test process's own holders filled it from the system's
// libsqlite3, and the guarded calls over full and empty entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sqlite/binding_testing.h"
#include "platform/sqlite/forwarders.h"
#include "platform/sqlite/safe_sqlite3.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/sqlite/sqlite_library.h"
#include "platform/module/module_holder.h"

namespace zun::sqlite {
namespace {

using namespace safe_sqlite3;

// Reads a table slot by position as an untyped pointer. The bytes are copied because the slots
// have differing function pointer types. The index is not tested and must be below kFunctionCount.
void* EntryAt(std::size_t index) {
  void* entry = nullptr;
  std::memcpy(&entry, reinterpret_cast<const char*>(&Functions()) + index * sizeof entry,
              sizeof entry);
  return entry;
}

// Pins the table's size and the names at its start and end, then compares each slot with a
// separate lookup of its name. Index 46 is one past the last entry and has no name.
TEST(SqliteBindingTest, EveryEntryHoldsTheFunctionOfItsName) {
  ASSERT_EQ(kFunctionCount, 46u);
  EXPECT_STREQ(FunctionName(0), "sqlite3_soft_heap_limit");
  EXPECT_STREQ(FunctionName(43), "sqlite3_unlock_notify");
  EXPECT_STREQ(FunctionName(44), "sqlite3_threadsafe");
  EXPECT_STREQ(FunctionName(45), "sqlite3_get_autocommit");
  EXPECT_EQ(FunctionName(46), nullptr);
  // Debian's build has every one, unlock notification included.
  EXPECT_EQ(FilledCount(), kFunctionCount);
  platform::ModuleHolder library;
  ASSERT_TRUE(library.Load(kLibraryName));
  for (std::size_t i = 0; i < kFunctionCount; ++i)
    EXPECT_EQ(EntryAt(i), library.Symbol(FunctionName(i))) << FunctionName(i);
  // The loop goes by position only; this ties a named member to its symbol as well.
  EXPECT_EQ(reinterpret_cast<void*>(Functions().sqlite3_step), library.Symbol("sqlite3_step"));
}

// Takes one statement through two rounds of bind, step, read and reset, so that arguments, results
// and output pointers are all seen to pass through the guards.
TEST(SqliteBindingTest, GuardedCallsPassTheEngineOn) {
  sqlite3* db = nullptr;
  SafeResult r = safe_sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE);
  ASSERT_EQ(r.status, SQLITE_OK);
  EXPECT_EQ(r.exception_code, 0u);
  EXPECT_EQ(safe_sqlite3_extended_result_codes(db, 1).status, SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  const char sql[] = "SELECT ?1";
  // The length leaves out the terminating zero: sizeof is 10, so 9 bytes are passed.
  ASSERT_EQ(safe_sqlite3_prepare_v2(db, sql, sizeof sql - 1, &statement, nullptr).status,
            SQLITE_OK);
  // 1 << 40 does not fit in 32 bits, so a value narrowed on the way would show in the column read
  // below.
  EXPECT_EQ(safe_sqlite3_bind_int64(statement, 1, 1LL << 40).status, SQLITE_OK);
  EXPECT_EQ(safe_sqlite3_step(statement).status, SQLITE_ROW);
  EXPECT_EQ(safe_sqlite3_column_int64(statement, 0), 1LL << 40);
  // SQLite refuses to bind to a statement that has been stepped and not reset.
  EXPECT_EQ(safe_sqlite3_reset(statement).status, SQLITE_OK);
  // The bytes are bound without a copy; a string literal outlives the statement.
  EXPECT_EQ(safe_sqlite3_bind_blob(statement, 1, "abc", 3).status, SQLITE_OK);
  EXPECT_EQ(safe_sqlite3_step(statement).status, SQLITE_ROW);
  // The column's pointer holds only until the statement is stepped, reset or finalised, so it is
  // compared before the reset.
  EXPECT_EQ(std::memcmp(safe_sqlite3_column_blob(statement, 0), "abc", 3), 0);
  EXPECT_EQ(safe_sqlite3_column_bytes(statement, 0), 3);
  EXPECT_EQ(safe_sqlite3_reset(statement).status, SQLITE_OK);
  // The statement has the single parameter ?1, so index 2 is out of range; the connection keeps
  // that error for the errcode call.
  EXPECT_EQ(safe_sqlite3_bind_blob(statement, 2, "x", 1).status, SQLITE_RANGE);
  EXPECT_EQ(safe_sqlite3_errcode(db).status, SQLITE_RANGE);
  // The statement goes first, since sqlite3_close answers SQLITE_BUSY while one is left.
  EXPECT_EQ(safe_sqlite3_finalize(statement).status, SQLITE_OK);
  EXPECT_EQ(safe_sqlite3_close(db).status, SQLITE_OK);
}

// Null handles serve here because no call gets as far as the engine: the guards stop at the empty
// entry.
TEST(SqliteBindingTest, AnEmptyEntryFailsLikeAFaultInsideSqlite) {
  testing::ScopedEmptyEntries none;
  EXPECT_EQ(FilledCount(), 0u);
  sqlite3* db = nullptr;
  for (const SafeResult r : {safe_sqlite3_initialize(), safe_sqlite3_open_v2(":memory:", &db, 6),
                             safe_sqlite3_step(nullptr), safe_sqlite3_bind_int64(nullptr, 1, 2),
                             safe_sqlite3_bind_blob(nullptr, 1, "x", 1),
                             safe_sqlite3_unlock_notify(nullptr, nullptr, nullptr),
                             safe_sqlite3_backup_finish(nullptr)}) {
    EXPECT_EQ(r.status, 0x7fff);
    EXPECT_EQ(r.exception_code, 0xC0000005u);
  }
  // The open never ran, so its output pointer is untouched.
  EXPECT_EQ(db, nullptr);
  EXPECT_EQ(safe_sqlite3_column_blob(nullptr, 0), nullptr);
  EXPECT_EQ(safe_sqlite3_column_bytes(nullptr, 0), 0);
  EXPECT_EQ(safe_sqlite3_column_int64(nullptr, 0), 0);
  EXPECT_EQ(safe_sqlite3_changes(nullptr), 0);
  EXPECT_EQ(safe_sqlite3_backup_init(nullptr, nullptr), nullptr);
  // The forwarders answer misuse rather than jump to nothing.
  EXPECT_EQ(sqlite::sqlite3_finalize(nullptr), SQLITE_MISUSE);
  EXPECT_EQ(sqlite::sqlite3_reset(nullptr), SQLITE_MISUSE);
  EXPECT_EQ(sqlite::sqlite3_close(nullptr), SQLITE_MISUSE);
  EXPECT_EQ(sqlite::sqlite3_bind_int64(nullptr, 1, 0), SQLITE_MISUSE);
}

TEST(SqliteBindingTest, AHolderLoadsAndResolvesOnItsOwn) {
  // A copy, because Functions() refers to the live table, which the scope below empties.
  const SqliteFunctionTable before = Functions();
  {
    testing::ScopedEmptyEntries none;
    SqliteLibrary library;
    library.ResolveFunctions();  // nothing held: nothing changes
    EXPECT_EQ(FilledCount(), 0u);
    library.Load();
    ASSERT_TRUE(library.loaded());
    EXPECT_EQ(FilledCount(), kFunctionCount);
    // The same address as before shows that the new holder reached the library already in use.
    EXPECT_EQ(Functions().sqlite3_close, before.sqlite3_close);
    library.Release();
    EXPECT_FALSE(library.loaded());
  }
  // Leaving the scope put the saved entries back.
  EXPECT_EQ(FilledCount(), kFunctionCount);
}

}  // namespace
}  // namespace zun::sqlite
