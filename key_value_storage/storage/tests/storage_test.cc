// The answers of the storage's operations, on real database files.
#include <atomic>
#include <fstream>
#include <regex>
#include <string>

#include "platform/sqlite/binding_testing.h"
#include "key_value_storage/storage/key_value_storage.h"
#include "key_value_storage/storage/record_limits.h"
#include "key_value_storage/testing/kv_testing.h"

namespace zun::data_storage {
namespace {

using testing::B;
using testing::RawDatabase;
using testing::S;

class StorageTest : public testing::KeyValueStorageTest {};

TEST_F(StorageTest, RecordsByKeyAndByIndex) {
  auto storage = Open("records.kvdb");
  std::int64_t first = 0, again = 0, index = 0;
  ASSERT_EQ(storage->Add(B("key"), B("first"), &first), 0);
  EXPECT_GT(first, 0);
  // Present already: its index, its value kept, no trace line.
  const std::size_t lines = TraceLines();
  // Add fills its index output even though it refuses the key, so a caller can go on with the
  // record already there.
  EXPECT_EQ(storage->Add(B("key"), B("second"), &again), results::kAlreadyExists);
  EXPECT_EQ(again, first);
  Bytes key, value;
  ASSERT_EQ(storage->GetByKey(B("key"), &value, &index), 0);
  EXPECT_EQ(S(value), "first");
  EXPECT_EQ(index, first);
  EXPECT_EQ(TraceLines(), lines);

  ASSERT_EQ(storage->SetByIndex(first, B("by index")), 0);
  ASSERT_EQ(storage->GetByIndex(first, &key, &value), 0);
  EXPECT_EQ(S(key), "key");
  EXPECT_EQ(S(value), "by index");
  // An empty value is allowed, unlike an empty key. `value` still holds "by index" from the read
  // above, so the read below must clear it to pass.
  ASSERT_EQ(storage->SetByKey(B("key"), B("")), 0);
  ASSERT_EQ(storage->GetByKey(B("key"), &value, &index), 0);
  EXPECT_TRUE(value.empty());

  // Any bytes, zeros among them.
  const Bytes binary{0, 1, 0xff, 0, 0x80};
  std::int64_t binary_index = 0;
  // The first byte is zero, so key or value would come back empty if either were handled as a C
  // string.
  ASSERT_EQ(storage->Add(binary, binary, &binary_index), 0);
  ASSERT_EQ(storage->GetByIndex(binary_index, &key, &value), 0);
  EXPECT_EQ(key, binary);
  EXPECT_EQ(value, binary);
  ASSERT_EQ(storage->DeleteByIndex(binary_index), 0);
  ASSERT_EQ(storage->DeleteByKey(B("key")), 0);
  EXPECT_TRUE(Records(storage.get()).empty());
}

TEST_F(StorageTest, WhatIsNotThereIsNotFound) {
  auto storage = Open("absent.kvdb");
  // Lines written while opening are counted first, so that the checks below see only those of the
  // operations.
  const std::size_t opened = TraceLines();
  Bytes value = B("untouched"), key = B("untouched");
  std::int64_t index = 77;
  // An absent key is an answer: outputs untouched, no trace line.
  EXPECT_EQ(storage->GetByKey(B("none"), &value, &index), results::kNotFound);
  EXPECT_EQ(S(value), "untouched");
  EXPECT_EQ(index, 77);
  EXPECT_EQ(TraceLines(), opened) << Trace();

  // The others fail, each with one line; sets insert nothing.
  const struct {
    const char* what;
    result_t answer;
    // A part of the trace line the failure must leave. GetByIndex fails at its step, which finds
    // no row. An UPDATE or DELETE that matches nothing succeeds in SQLite, so the other four fail
    // on the count of changed rows.
    const char* text;
  } cases[] = {
      {"GetByIndex", storage->GetByIndex(5, &key, &value), "Step(get)"},
      {"SetByKey", storage->SetByKey(B("none"), B("v")), "changes != 0"},
      {"SetByIndex", storage->SetByIndex(5, B("v")), "changes != 0"},
      {"DeleteByKey", storage->DeleteByKey(B("none")), "changes != 0"},
      {"DeleteByIndex", storage->DeleteByIndex(5), "changes != 0"},
  };
  const auto all = services.tracer.lines();
  const std::vector lines(all.begin() + static_cast<std::ptrdiff_t>(opened), all.end());
  ASSERT_EQ(lines.size(), std::size(cases)) << Trace();
  // The braces of `cases` run their calls from first to last, so trace line i belongs to case i.
  // Reordering the cases is harmless, but a call that leaves no line or two lines would shift the
  // rest.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].answer, results::kNotFound) << cases[i].what;
    EXPECT_EQ(lines[i].level, 300u);
    EXPECT_EQ(lines[i].text.rfind("kv_st\t", 0), 0u) << lines[i].text;
    EXPECT_NE(lines[i].text.find(cases[i].text), std::string::npos) << lines[i].text;
  }
  EXPECT_EQ(S(key), "untouched");
  EXPECT_TRUE(Records(storage.get()).empty());
}

TEST_F(StorageTest, OneKeyInTwoRowsIsUnexpectedAndTheChangeStays) {
  // Two storage objects that both found the key absent: two rows.
  auto first = Open("twice.kvdb");
  auto second = Open("twice.kvdb");
  std::int64_t one = 0, two = 0, index = 0;
  ASSERT_EQ(first->Add(B("k"), B("1"), &one), 0);
  {
    // The second row is made by copying the first with SQL, because Add through either storage
    // would find the key. No constraint of the table forbids the copy.
    RawDatabase raw(File("twice.kvdb"));
    raw.Execute("INSERT INTO storage (keyhash, keylob, valuelob) "
                "SELECT keyhash, keylob, 'x' FROM storage");
  }
  Bytes value;
  ASSERT_EQ(second->GetByKey(B("k"), &value, &index), 0);
  EXPECT_EQ(index, one);  // the first row answers
  // The search stops at a matching row, so Add notices no duplicate and gives the index that
  // GetByKey gave.
  EXPECT_EQ(second->Add(B("k"), B("3"), &two), results::kAlreadyExists);
  EXPECT_EQ(two, one);
  // The row count is known only after the UPDATE has run. With two rows changed the answer is
  // kUnexpected, yet both keep the new value, so a caller must not read this result as "nothing
  // happened".
  EXPECT_EQ(second->SetByKey(B("k"), B("both")), results::kUnexpected);
  EXPECT_TRUE(Traced("changes == 1")) << Trace();
  EXPECT_EQ(Records(first.get()), (std::vector<std::pair<std::string, std::string>>{
                                      {"k", "both"}, {"k", "both"}}));
  // The same holds for deletion: both rows are gone although the call reports a failure.
  EXPECT_EQ(first->DeleteByKey(B("k")), results::kUnexpected);
  EXPECT_TRUE(Records(second.get()).empty());
}

TEST_F(StorageTest, ANullValueWrittenByAnotherToolReadsEmpty) {
  auto storage = Open("null.kvdb");
  std::int64_t index = 0;
  ASSERT_EQ(storage->Add(B("k"), B("v"), &index), 0);
  RawDatabase(File("null.kvdb")).Execute("UPDATE storage SET valuelob = NULL");
  // The old content shows whether the output is really emptied or just left alone when the column
  // is NULL.
  Bytes key, value = B("old");
  ASSERT_EQ(storage->GetByKey(B("k"), &value, &index), 0);
  EXPECT_TRUE(value.empty());
  value = B("old");
  ASSERT_EQ(storage->GetByIndex(index, &key, &value), 0);
  EXPECT_TRUE(value.empty());
}

TEST_F(StorageTest, TheLastIndexIsGivenAgainAfterItsRecordWent) {
  auto storage = Open("reuse.kvdb");
  std::int64_t a = 0, b = 0, c = 0;
  ASSERT_EQ(storage->Add(B("a"), B("1"), &a), 0);
  ASSERT_EQ(storage->Add(B("b"), B("2"), &b), 0);
  ASSERT_EQ(storage->DeleteByIndex(b), 0);
  ASSERT_EQ(storage->Add(B("c"), B("3"), &c), 0);
  // SQLite gives a new row the largest id plus one. With a = 1 and b = 2, deleting b leaves 1 as
  // the largest, so c becomes 2 again. An index kept after its record was deleted can therefore
  // name a different record.
  EXPECT_EQ(c, b);
}

TEST_F(StorageTest, ClearEmptiesAndTheStorageGoesOn) {
  auto storage = Open("clear.kvdb");
  std::int64_t index = 0;
  for (const char* key : {"a", "b", "c"}) ASSERT_EQ(storage->Add(B(key), B(key), &index), 0);
  ASSERT_EQ(storage->Clear(), 0);
  EXPECT_TRUE(Records(storage.get()).empty());
  // The storage object stays usable after Clear, with no need to open it again.
  ASSERT_EQ(storage->Add(B("a"), B("again"), &index), 0);
  EXPECT_EQ(Records(storage.get()), (std::vector<std::pair<std::string, std::string>>{
                                        {"a", "again"}}));
  ASSERT_EQ(storage->Compact(), 0);
  EXPECT_EQ(Records(storage.get()).size(), 1u);
}

TEST_F(StorageTest, Transactions) {
  auto storage = Open("transactions.kvdb");
  InterfacePtr<IKeyValueTransaction> transaction;
  // The transaction interface belongs to the same object and connection as `storage`, so it
  // governs the changes made through `storage`. The pointer holds a reference of its own.
  ASSERT_EQ(storage->QueryInterface(IKeyValueTransaction::kIid, transaction.OutVoid()), 0);
  std::int64_t index = 0;
  ASSERT_EQ(storage->Add(B("kept"), B("1"), &index), 0);

  // Without one open, commit and rollback are refused.
  EXPECT_EQ(transaction->CommitTransaction(), results::kUnspecified);
  EXPECT_EQ(transaction->RollbackTransaction(), results::kUnspecified);

  ASSERT_EQ(transaction->BeginTransaction(), 0);
  EXPECT_EQ(transaction->BeginTransaction(), results::kUnspecified);  // no nesting
  // Add brings a transaction of its own when none is open. Inside this one it has to join in,
  // since SQLite refuses a second BEGIN, and the rollback below must undo its row.
  ASSERT_EQ(storage->Add(B("added"), B("2"), &index), 0);
  ASSERT_EQ(storage->SetByKey(B("kept"), B("changed")), 0);
  // VACUUM is refused inside; the transaction stays open.
  EXPECT_EQ(storage->Compact(), results::kUnspecified);
  ASSERT_EQ(storage->DeleteByKey(B("added")), 0);
  // Added after the refused Compact, this record would survive the rollback if the refusal had
  // ended the transaction.
  ASSERT_EQ(storage->Add(B("later"), B("3"), &index), 0);
  ASSERT_EQ(transaction->RollbackTransaction(), 0);
  EXPECT_EQ(Records(storage.get()), (std::vector<std::pair<std::string, std::string>>{
                                        {"kept", "1"}}));

  ASSERT_EQ(transaction->BeginTransaction(), 0);
  ASSERT_EQ(storage->Add(B("committed"), B("4"), &index), 0);
  ASSERT_EQ(transaction->CommitTransaction(), 0);
  // Seen by another connection, so it is in the file.
  EXPECT_EQ(RawDatabase(File("transactions.kvdb"))
                .Query("SELECT CAST(keylob AS TEXT) FROM storage ORDER BY id"),
            (testing::Rows{{"kept"}, {"committed"}}));

  // A transaction left open ends with the storage, without its changes.
  ASSERT_EQ(transaction->BeginTransaction(), 0);
  ASSERT_EQ(storage->Add(B("lost"), B("5"), &index), 0);
  // Both pointers must let go, as either one keeps the object and its open transaction alive.
  transaction.reset();
  storage.reset();
  // The two records are "kept" and "committed"; "lost" went with the open transaction.
  EXPECT_EQ(Records(Open("transactions.kvdb").get()).size(), 2u);
}

TEST_F(StorageTest, AFileThatIsNoDatabaseIsRefusedAndLeftAlone) {
  const std::string text(5000, 'x');
  WriteFile("text.kvdb", text);
  InterfacePtr<IKeyValueStorage> storage;
  // SQLite opens such a file without complaint, because it reads the header only when a statement
  // needs it. The failure therefore comes from preparing the CREATE TABLE, after BEGIN has
  // succeeded.
  EXPECT_EQ(files->CreateStorage(testing::W(Wide("text.kvdb")), storage.Out()),
            results::kBasesCorrupted);
  EXPECT_FALSE(storage);
  EXPECT_EQ(ReadFile("text.kvdb"), text);
  // CreateSchema runs its settings, write-ahead logging among them, after the table is made, so a
  // refused file never gets that far.
  EXPECT_FALSE(std::filesystem::exists(Path("text.kvdb-wal")));
  // 26 is SQLITE_NOTADB.
  EXPECT_TRUE(Traced("SQLite error: sqlite3_prepare_v2 failed; returned 26")) << Trace();
  EXPECT_TRUE(Traced("kv_st\tInvalidResultException")) << Trace();
  // The in-memory copy of it fails as well.
  EXPECT_EQ(files->OpenStorageInMemory(testing::W(Wide("text.kvdb")), storage.Out()),
            results::kBasesCorrupted);
}

TEST_F(StorageTest, AnInMemoryCopyStartsWithTheFileAndNeverWritesIt) {
  std::int64_t index = 0;
  {
    auto storage = Open("source.kvdb");
    ASSERT_EQ(storage->Add(B("a"), B("1"), &index), 0);
    ASSERT_EQ(storage->Add(B("b"), B("2"), &index), 0);
  }
  // Read only after the storage is released: with write-ahead logging, committed changes may sit
  // in the -wal file until the last connection closes and moves them into the database file.
  const std::string before = ReadFile("source.kvdb");
  {
    auto copy = OpenInMemory("source.kvdb");
    EXPECT_EQ(Records(copy.get()),
              (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}}));
    ASSERT_EQ(copy->Add(B("c"), B("3"), &index), 0);
    ASSERT_EQ(copy->DeleteByKey(B("a")), 0);
    ASSERT_EQ(copy->SetByKey(B("b"), B("changed")), 0);
    ASSERT_EQ(copy->Compact(), 0);
    EXPECT_EQ(Records(copy.get()),
              (std::vector<std::pair<std::string, std::string>>{{"b", "changed"}, {"c", "3"}}));
  }
  EXPECT_EQ(ReadFile("source.kvdb"), before);
  EXPECT_EQ(Records(Open("source.kvdb").get()).size(), 2u);

  InterfacePtr<IKeyValueStorage> missing;
  // The source is opened read only and without the create flag, so a missing file is an error and
  // no empty database appears in its place.
  EXPECT_EQ(files->OpenStorageInMemory(testing::W(Wide("missing.kvdb")), missing.Out()),
            results::kUnspecified);
  EXPECT_TRUE(Traced("Failed to open DB: ")) << Trace();
  EXPECT_FALSE(std::filesystem::exists(Path("missing.kvdb")));
}

TEST_F(StorageTest, InvalidInputIsRefused) {
  auto storage = Open("input.kvdb");
  const Bytes none;
  Bytes value;
  std::int64_t index = 0;
  EXPECT_EQ(storage->Add(none, B("v"), &index), results::kInvalidArgument);
  EXPECT_EQ(storage->SetByKey(none, B("v")), results::kInvalidArgument);
  EXPECT_EQ(storage->GetByKey(none, &value, &index), results::kInvalidArgument);
  EXPECT_EQ(storage->DeleteByKey(none), results::kInvalidArgument);
  // The null output is refused before anything is inserted; the empty record list below proves
  // that "k" was not added.
  EXPECT_EQ(storage->Add(B("k"), B("v"), nullptr), results::kInvalidArgument);
  EXPECT_EQ(storage->GetByKey(B("k"), nullptr, &index), results::kInvalidArgument);
  EXPECT_EQ(storage->GetByIndex(1, nullptr, &value), results::kInvalidArgument);
  EXPECT_EQ(storage->CreateEnumerator(nullptr), results::kInvalidArgument);
  EXPECT_TRUE(Records(storage.get()).empty());

  // The lengths SQLite can be given (a 2 GiB key is not made in a test).
  EXPECT_FALSE(KeyLengthFits(0));
  EXPECT_TRUE(KeyLengthFits(1));
  EXPECT_TRUE(KeyLengthFits(0x7fffffff));
  // 0x80000000 is one more than the largest signed 32-bit count and would turn negative as an int.
  EXPECT_FALSE(KeyLengthFits(0x80000000u));
  EXPECT_TRUE(ValueLengthFits(0));
  EXPECT_TRUE(ValueLengthFits(0x7fffffff));
  EXPECT_FALSE(ValueLengthFits(0x80000000u));
}

TEST_F(StorageTest, TheStorageAnswersItsTwoInterfaces) {
  auto storage = Open("interfaces.kvdb");
  void* out = nullptr;
  for (iid_t iid : {iid_t{0}, IKeyValueStorage::kIid}) {
    ASSERT_EQ(storage->QueryInterface(iid, &out), 0);
    EXPECT_EQ(out, storage.get());
    // Each successful query adds a reference, which has to be given back or the storage would
    // outlive the test.
    storage->Release();
  }
  ASSERT_EQ(storage->QueryInterface(IKeyValueTransaction::kIid, &out), 0);
  // `out` points at the transaction base of the object, which need not share its address with the
  // storage base, so the cast must name the interface that was asked for.
  static_cast<IKeyValueTransaction*>(out)->Release();
  EXPECT_EQ(storage->QueryInterface(IKeyValueEnumerator::kIid, &out), results::kNoInterface);
  // A refused query clears the output, which still held the pointer from the query before.
  EXPECT_EQ(out, nullptr);
}

// ---- The statements of one storage object ----

int g_prepares = 0;
decltype(&::sqlite3_prepare_v2) g_real_prepare = nullptr;
// Counts a call and passes it on unchanged. It stands in for a plain C function pointer and so can
// capture nothing, which is why the counter and the real function are globals.
int CountingPrepare(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** out,
                    const char** tail) {
  ++g_prepares;
  return g_real_prepare(db, sql, bytes, out, tail);
}

// Works on the concrete class instead of the interface, because the checks need `connection()`.
// The object is made the way the factories do it: CreateObject first, then one CreateSchema.
class StatementsTest : public testing::KeyValueStorageTest {
 protected:
  void SetUp() override {
    KeyValueStorageTest::SetUp();
    ASSERT_EQ(CreateObject(&services, &storage_), 0);
    storage_->CreateSchema(testing::W(Wide("statements.kvdb")));
  }
  void TearDown() override {
    // Gives back the reference from CreateObject while the services the storage was made with are
    // still there.
    storage_->Release();
    KeyValueStorageTest::TearDown();
  }

  // Every statement of the connection is idle and unbound.
  void ExpectAllStatementsIdle() {
    int count = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(storage_->connection(), nullptr); s;
         s = sqlite3_next_stmt(storage_->connection(), s)) {
      ++count;
      EXPECT_FALSE(sqlite3_stmt_busy(s)) << sqlite3_sql(s);
      // Unbound, every parameter expands to NULL.
      char* expanded = sqlite3_expanded_sql(s);
      // The expected text is the statement's SQL with its numbered parameters replaced: "id = ?1"
      // must expand to "id = NULL". A value still bound would appear in its place.
      EXPECT_EQ(std::string(expanded),
                std::regex_replace(std::string(sqlite3_sql(s)), std::regex("\\?[0-9]+"), "NULL"));
      // SQLite allocated the text, so SQLite has to free it.
      sqlite3_free(expanded);
    }
    // Without this an empty list would pass unchecked.
    EXPECT_GT(count, 0);
  }

  KeyValueStorage* storage_ = nullptr;
};

TEST_F(StatementsTest, EachStatementIsPreparedOnce) {
  sqlite::testing::ScopedEmptyEntries seam(false);
  // Must be read before the replacement below; afterwards the table holds CountingPrepare, which
  // would then call itself without end.
  g_real_prepare = sqlite::Functions().sqlite3_prepare_v2;
  seam.Replace(&sqlite::SqliteFunctionTable::sqlite3_prepare_v2, &CountingPrepare);
  std::int64_t index = 0;
  // The statements that SetUp ran to create the schema are not part of the count.
  g_prepares = 0;
  ASSERT_EQ(storage_->Add(B("k1"), B("v"), &index), 0);
  EXPECT_EQ(g_prepares, 4);  // the search, the insertion, and its transaction's begin and commit
  ASSERT_EQ(storage_->Add(B("k2"), B("v"), &index), 0);
  EXPECT_EQ(g_prepares, 4);
  ASSERT_EQ(storage_->Clear(), 0);
  ASSERT_EQ(storage_->Clear(), 0);
  // Four kept from the first Add, plus one for each of the two Clear calls.
  EXPECT_EQ(g_prepares, 6);  // one-off statements each time
}

TEST_F(StatementsTest, StatementsAreIdleAndUnboundAfterEveryOutcome) {
  std::int64_t index = 0;
  Bytes key, value;
  ASSERT_EQ(storage_->Add(B("xkey"), B("xv"), &index), 0);
  EXPECT_EQ(storage_->Add(B("xkey"), B("xv"), &index), results::kAlreadyExists);
  ASSERT_EQ(storage_->GetByKey(B("xkey"), &value, &index), 0);
  EXPECT_EQ(storage_->GetByKey(B("xnone"), &value, &index), results::kNotFound);
  EXPECT_EQ(storage_->GetByIndex(999, &key, &value), results::kNotFound);
  EXPECT_EQ(storage_->SetByKey(B("xnone"), B("xv")), results::kNotFound);
  ASSERT_EQ(storage_->SetByIndex(index, B("xv2")), 0);
  {
    // Failures inside SQLite: the statements are left as clean.
    sqlite::testing::ScopedEmptyEntries seam(false);
    // With the step entry empty, the calls below fail after their key has been bound, which is the
    // case where a missing reset or unbinding would show.
    seam.Empty(&sqlite::SqliteFunctionTable::sqlite3_step);
    EXPECT_EQ(storage_->Add(B("xother"), B("xv"), &index), results::kUnspecified);
    EXPECT_EQ(storage_->DeleteByKey(B("xkey")), results::kUnspecified);
  }
  ExpectAllStatementsIdle();
  EXPECT_TRUE(Traced("Exception in SQLite:  Exception code 3221225477")) << Trace();
}

TEST_F(StatementsTest, WithoutSqliteEveryOperationFailsInOrder) {
  // SetUp has already opened a real connection, so only the operations meet the empty table. The
  // entries come back when this object goes at the end of the test body, before TearDown releases
  // the storage and closes that connection.
  sqlite::testing::ScopedEmptyEntries none;
  std::int64_t index = 0;
  Bytes key, value;
  const result_t answers[] = {
      storage_->Add(B("k"), B("v"), &index),     storage_->SetByKey(B("k"), B("v")),
      storage_->SetByIndex(1, B("v")),           storage_->GetByKey(B("k"), &value, &index),
      storage_->GetByIndex(1, &key, &value),     storage_->DeleteByKey(B("k")),
      storage_->DeleteByIndex(1),                storage_->Compact(),
      storage_->Clear(),                         storage_->BeginTransaction(),
  };
  for (result_t r : answers) EXPECT_EQ(r, results::kUnspecified);
  EXPECT_TRUE(Traced("Exception in SQLite: sqlite3_prepare_v2 failed; Exception code 3221225477"))
      << Trace();
  IKeyValueEnumerator* walk = nullptr;
  EXPECT_EQ(storage_->CreateEnumerator(&walk), results::kUnspecified);
  // A failed CreateEnumerator leaves no enumerator that the caller would have to release.
  EXPECT_EQ(walk, nullptr);
}

}  // namespace
}  // namespace zun::data_storage
