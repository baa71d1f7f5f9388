// The key/value storage against the same statements and pragmas on the raw
// sqlite3 C API, and against LMDB, side by side: Add, GetByKey, SetByKey
// (one operation per iteration, each its own transaction as the storage
// runs it) and a full enumeration of 100,000 records.
//
// The raw side does what the storage does in SQL: Add looks the key up and
// then inserts; every statement is prepared once, reset and unbound after
// use; the enumeration steps "SELECT rowid FROM storage" and fetches key and
// value by rowid. LMDB runs with MDB_NOSYNC, the durability of SQLite's
// NORMAL synchronisation in WAL mode (a killed process loses nothing, a
// power loss may).
#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/temp_dir.h"
#include "key_value_storage/factories/factory_getter.h"
#include "key_value_storage/statements/statement_texts.h"
#include "key_value_storage/storage/key_hash.h"
#include "key_value_storage/storage/schema.h"
#include "zun/key_value_storage/key_value_storage_factory.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"

namespace {

namespace kv = zun::data_storage;

// Three fixtures, Ours, Raw and Lmdb, each open a fresh database in their own TempDir and fill it
// with a requested number of records inside one transaction, before timing starts. Every contender
// then gets an Add, a GetByKey, a SetByKey and an Enumerate benchmark built on the same keys and
// values, so the rows compare like with like. Key number i comes from KeyBytes, and lookups draw i
// from a generator with a fixed seed. The enumerations count what they saw and report an error if
// the count differs from the number preloaded.
constexpr int kRecords = 100000;
constexpr std::size_t kValueSize = 100;

// Zero padding makes every key in the benchmarks the same length and makes byte order equal
// numeric order: 42 gives "key00000042", 11 characters plus the terminator, which fits the 16-byte
// buffer.
std::string KeyText(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "key%08d", i);
  return key;
}
zun::Bytes KeyBytes(int i) {
  const std::string text = KeyText(i);
  return zun::Bytes(text.begin(), text.end());
}
// The seed is cut to one byte and repeated, so values recur every 256 records: record 300 holds
// 100 bytes of 44 (300 - 256).
zun::Bytes Value(int seed) { return zun::Bytes(kValueSize, static_cast<std::uint8_t>(seed)); }

using bench::TempDir;

// --- ours ---

struct Ours {
  // Members are destroyed in reverse order, so the storage and its factory go before the locator
  // they were created with, and the directory holding the database file goes last. Keep this order
  // when adding members.
  TempDir dir;
  zun::testing::TestLocator services;
  zun::InterfacePtr<zun::IKeyValueStorageFileFactory> files;
  zun::InterfacePtr<zun::IKeyValueStorage> storage;

  // Any failure to get the factory or create the storage aborts the process, since no benchmark
  // could run without them. A preload of 0 leaves the storage empty for the Add benchmark.
  explicit Ours(int preload) {
    zun::IObjectFactory* factory = nullptr;
    if (kv::GetKeyValueStorageFactory(zun::class_ids::kKeyValueStorageFileFactory, &factory) != 0 ||
        factory->CreateInstance(&services, zun::IKeyValueStorageFileFactory::kIid,
                                reinterpret_cast<void**>(files.Out())) != 0)
      std::abort();
    const std::string path = dir.File("bench.kvdb");
    // Widens the path one byte to one UTF-16 unit, which is a correct conversion for ASCII paths.
    const std::u16string wide(path.begin(), path.end());
    if (files->CreateStorage(zun::wstring_t(std::u16string_view(wide)), storage.Out()) != 0)
      std::abort();
    // The storage exposes transactions through a second interface. One transaction around the
    // whole preload replaces the separate one per Add, which would make setup for 100,000 records
    // far slower.
    zun::InterfacePtr<zun::IKeyValueTransaction> transaction;
    storage->QueryInterface(zun::IKeyValueTransaction::kIid,
                            reinterpret_cast<void**>(transaction.Out()));
    transaction->BeginTransaction();
    std::int64_t index = 0;
    for (int i = 0; i < preload; ++i) storage->Add(KeyBytes(i), Value(i), &index);
    transaction->CommitTransaction();
  }
};

void BM_Kv_Add(benchmark::State& state) {
  Ours ours(0);
  const zun::Bytes value = Value(1);
  // The counter gives every iteration a new key, as Add is expected to succeed each time. Building
  // the key is inside the timed loop for all three contenders, so it adds the same cost to each.
  int i = 0;
  std::int64_t index = 0;
  for (auto _ : state) {
    const zun::Bytes key = KeyBytes(i++);
    if (ours.storage->Add(key, value, &index) != 0) state.SkipWithError("Add failed");
  }
}
// The iteration count is fixed rather than left to the library, so every contender grows from
// empty to exactly 100,000 records. With a count chosen by speed, a faster contender would be
// measured on a larger database.
BENCHMARK(BM_Kv_Add)->Iterations(kRecords);

void BM_Kv_GetByKey(benchmark::State& state) {
  Ours ours(kRecords);
  // The same seed in the lookup and update benchmarks of all contenders gives them the same
  // sequence of keys. The remainder keeps the number in 0 to 99,999, the range that was preloaded,
  // so every lookup should hit.
  std::mt19937 random(7);
  zun::Bytes value;
  std::int64_t index = 0;
  for (auto _ : state) {
    const zun::Bytes key = KeyBytes(static_cast<int>(random() % kRecords));
    if (ours.storage->GetByKey(key, &value, &index) != 0) state.SkipWithError("GetByKey failed");
  }
}
BENCHMARK(BM_Kv_GetByKey);

void BM_Kv_SetByKey(benchmark::State& state) {
  Ours ours(kRecords);
  std::mt19937 random(7);
  // The new value has the same 100-byte length as the old one, so updates replace records without
  // changing their size.
  const zun::Bytes value = Value(2);
  for (auto _ : state) {
    const zun::Bytes key = KeyBytes(static_cast<int>(random() % kRecords));
    if (ours.storage->SetByKey(key, value) != 0) state.SkipWithError("SetByKey failed");
  }
}
BENCHMARK(BM_Kv_SetByKey);

void BM_Kv_Enumerate(benchmark::State& state) {
  Ours ours(kRecords);
  zun::Bytes key, value;
  for (auto _ : state) {
    // A new enumerator per iteration starts the walk from the beginning, and its creation and
    // release are part of the measured time.
    zun::InterfacePtr<zun::IKeyValueEnumerator> walk;
    ours.storage->CreateEnumerator(walk.Out());
    int count = 0;
    while (walk->Next() == 0) {
      walk->GetKey(&key);
      walk->GetValue(&value);
      ++count;
    }
    if (count != kRecords) state.SkipWithError("enumeration missed records");
  }
  // Counts records rather than passes, so the report also shows a rate per record: 3 iterations
  // make 300,000 items.
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Kv_Enumerate)->Unit(benchmark::kMillisecond);

// --- raw sqlite3 ---

struct Raw {
  TempDir dir;
  sqlite3* db = nullptr;
  // Indexed by the numeric value of kv::Statement, so the order of kStatementTexts must match the
  // enumerators. Starting from null lets the destructor finalize the array as it stands, as
  // sqlite3_finalize ignores null.
  sqlite3_stmt* statements[kv::kStatementCount] = {};

  explicit Raw(int preload) {
    if (sqlite3_open_v2(dir.File("bench.kvdb").c_str(), &db, kv::kFileOpenFlags, nullptr) != 0)
      std::abort();
    sqlite3_busy_timeout(db, kv::kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // The table and index are created together in one transaction. The connection settings run
    // after the commit, because SQLite does not change the journal mode to WAL or the synchronous
    // level inside a transaction.
    Exec("BEGIN TRANSACTION");
    Exec(std::string(kv::kCreateTable));
    Exec(std::string(kv::kCreateIndex));
    Exec("COMMIT TRANSACTION");
    Exec(std::string(kv::kConnectionSettings));
    for (std::size_t i = 0; i < kv::kStatementCount; ++i) {
      // Preparing compiles the text against the schema, so the table has to exist by now. The
      // length is passed explicitly because a string_view does not promise a terminating zero.
      const std::string_view text = kv::kStatementTexts[i];
      if (sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &statements[i],
                             nullptr) != 0)
        std::abort();
    }
    Run(kv::Statement::kBegin);
    for (int i = 0; i < preload; ++i) Add(KeyBytes(i), Value(i));
    Run(kv::Statement::kCommit);
  }
  ~Raw() {
    // Statements must be finalized before the close: sqlite3_close refuses with SQLITE_BUSY while
    // any prepared statement is left, and the connection would stay open.
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
    sqlite3_close(db);
  }
  void Exec(const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != 0) std::abort();
  }
  sqlite3_stmt* Get(kv::Statement which) { return statements[static_cast<std::size_t>(which)]; }
  // A stepped statement must be reset before it can be bound again. Clearing the bindings then
  // drops the pointers to the caller's buffers, which SQLITE_STATIC left uncopied.
  static void Done(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
  void Run(kv::Statement which) {
    sqlite3_step(Get(which));
    Done(Get(which));
  }
  // Fills parameters 1 and 2, the hash and the full key, which the lookup, insert and update
  // statements share. SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the key
  // must stay alive and unchanged until Done is called.
  static void BindKey(sqlite3_stmt* statement, const zun::Bytes& key) {
    sqlite3_bind_int64(statement, 1, kv::CalculateHash(key.data(), key.size()));
    sqlite3_bind_blob(statement, 2, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  }
  // Returns false for a key that is already present, without trying the insert. Outside an
  // explicit transaction the lookup and the insert each run in SQLite's autocommit mode; during
  // the preload both join the transaction opened by the constructor.
  bool Add(const zun::Bytes& key, const zun::Bytes& value) {
    sqlite3_stmt* get = Get(kv::Statement::kGetByKey);
    BindKey(get, key);
    const bool present = sqlite3_step(get) == SQLITE_ROW;
    // Ends the lookup before the insert starts, so no read is left open when the insert commits.
    // The result was saved in present because the row is gone after the reset.
    Done(get);
    if (present) return false;
    sqlite3_stmt* add = Get(kv::Statement::kAdd);
    BindKey(add, key);
    sqlite3_bind_blob(add, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    const bool added = sqlite3_step(add) == SQLITE_DONE;
    Done(add);
    // Reads the new rowid as well, since the storage's Add also delivers an index for the record.
    return added && sqlite3_last_insert_rowid(db) > 0;
  }
  bool GetByKey(const zun::Bytes& key, zun::Bytes& value) {
    sqlite3_stmt* get = Get(kv::Statement::kGetByKey);
    BindKey(get, key);
    const bool found = sqlite3_step(get) == SQLITE_ROW;
    if (found) {
      // Columns count from 0, so 1 is the second one selected. The blob pointer is valid only
      // until the statement is stepped or reset, hence the copy before Done. On a miss the
      // caller's value is left as it was.
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(get, 1));
      value.assign(bytes, bytes + sqlite3_column_bytes(get, 1));
    }
    Done(get);
    return found;
  }
  bool SetByKey(const zun::Bytes& key, const zun::Bytes& value) {
    sqlite3_stmt* update = Get(kv::Statement::kUpdateByKey);
    BindKey(update, key);
    sqlite3_bind_blob(update, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    const bool done = sqlite3_step(update) == SQLITE_DONE;
    Done(update);
    // An UPDATE that matches no row also finishes with SQLITE_DONE, so the change count is what
    // tells a missing key from a successful set.
    return done && sqlite3_changes(db) == 1;
  }
  // Reads one column of one record by rowid; the statement passed in decides whether that is the
  // key or the value. If the row does not exist, out keeps its former content.
  void Fetch(kv::Statement which, std::int64_t rowid, zun::Bytes& out) {
    sqlite3_stmt* fetch = Get(which);
    sqlite3_bind_int64(fetch, 1, rowid);
    if (sqlite3_step(fetch) == SQLITE_ROW) {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(fetch, 0));
      out.assign(bytes, bytes + sqlite3_column_bytes(fetch, 0));
    }
    Done(fetch);
  }
};

void BM_Raw_Add(benchmark::State& state) {
  Raw raw(0);
  const zun::Bytes value = Value(1);
  int i = 0;
  for (auto _ : state) {
    const zun::Bytes key = KeyBytes(i++);
    if (!raw.Add(key, value)) state.SkipWithError("Add failed");
  }
}
BENCHMARK(BM_Raw_Add)->Iterations(kRecords);

void BM_Raw_GetByKey(benchmark::State& state) {
  Raw raw(kRecords);
  std::mt19937 random(7);
  zun::Bytes value;
  for (auto _ : state) {
    const zun::Bytes key = KeyBytes(static_cast<int>(random() % kRecords));
    if (!raw.GetByKey(key, value)) state.SkipWithError("GetByKey failed");
  }
}
BENCHMARK(BM_Raw_GetByKey);

void BM_Raw_SetByKey(benchmark::State& state) {
  Raw raw(kRecords);
  std::mt19937 random(7);
  const zun::Bytes value = Value(2);
  for (auto _ : state) {
    const zun::Bytes key = KeyBytes(static_cast<int>(random() % kRecords));
    if (!raw.SetByKey(key, value)) state.SkipWithError("SetByKey failed");
  }
}
BENCHMARK(BM_Raw_SetByKey);

void BM_Raw_Enumerate(benchmark::State& state) {
  Raw raw(kRecords);
  zun::Bytes key, value;
  for (auto _ : state) {
    sqlite3_stmt* rowids = nullptr;
    // Prepared anew in each iteration, matching the new enumerator on the storage side. It stays
    // open while Fetch steps two other statements, which SQLite allows on one connection.
    sqlite3_prepare_v2(raw.db, kv::kSelectRecordIndexes.data(),
                       static_cast<int>(kv::kSelectRecordIndexes.size()), &rowids, nullptr);
    int count = 0;
    while (sqlite3_step(rowids) == SQLITE_ROW) {
      const std::int64_t rowid = sqlite3_column_int64(rowids, 0);
      raw.Fetch(kv::Statement::kFetchKey, rowid, key);
      raw.Fetch(kv::Statement::kFetchValue, rowid, value);
      ++count;
    }
    sqlite3_finalize(rowids);
    if (count != kRecords) state.SkipWithError("enumeration missed records");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Raw_Enumerate)->Unit(benchmark::kMillisecond);

// --- LMDB ---

struct Lmdb {
  TempDir dir;
  MDB_env* env = nullptr;
  MDB_dbi dbi = 0;

  explicit Lmdb(int preload) {
    // The map size is an upper limit on the database, here 1 GiB; writes beyond it fail with
    // MDB_MAP_FULL. Keys and values take about 11.1 MB (100,000 times 111 bytes), which leaves
    // ample room for page overhead.
    if (mdb_env_create(&env) != 0 || mdb_env_set_mapsize(env, std::size_t{1} << 30) != 0 ||
        mdb_env_open(env, dir.File("").c_str(), MDB_NOSYNC, 0600) != 0)
      std::abort();
    MDB_txn* txn = nullptr;
    mdb_txn_begin(env, nullptr, 0, &txn);
    // A null name opens the environment's main database. The handle becomes usable by later
    // transactions once this one commits, so the commit below matters even when nothing is
    // preloaded.
    mdb_dbi_open(txn, nullptr, 0, &dbi);
    for (int i = 0; i < preload; ++i) {
      zun::Bytes key = KeyBytes(i), value = Value(i);
      MDB_val k{key.size(), key.data()}, v{value.size(), value.data()};
      mdb_put(txn, dbi, &k, &v, MDB_NOOVERWRITE);
    }
    mdb_txn_commit(txn);
  }
  // Runs before the members are destroyed, so the environment is closed before its directory goes.
  // Every transaction must have ended by then.
  ~Lmdb() { mdb_env_close(env); }
  // Runs one write transaction per call, with flags choosing the operation. MDB_NOOVERWRITE
  // inserts and fails if the key exists; 0 replaces and fails if the key is missing.
  bool Put(const zun::Bytes& key, const zun::Bytes& value, unsigned flags) {
    MDB_txn* txn = nullptr;
    if (mdb_txn_begin(env, nullptr, 0, &txn) != 0) return false;
    // MDB_val has a non-const pointer for input and output alike. LMDB only reads the key and
    // value passed to this put, so casting away const changes nothing in the caller's buffers.
    MDB_val k{key.size(), const_cast<std::uint8_t*>(key.data())};
    MDB_val v{value.size(), const_cast<std::uint8_t*>(value.data())};
    if (flags == 0) {
      // A set never inserts: look the key up first, as the storage does.
      MDB_val old;
      if (mdb_get(txn, dbi, &k, &old) != 0) {
        mdb_txn_abort(txn);
        return false;
      }
    }
    if (mdb_put(txn, dbi, &k, &v, flags) != 0) {
      // LMDB allows one writer at a time, so each failure path has to abort. A transaction left
      // open would keep the write lock and block the next Put.
      mdb_txn_abort(txn);
      return false;
    }
    // The commit frees the transaction whether it succeeds or not, so no abort may follow it.
    return mdb_txn_commit(txn) == 0;
  }
};

void BM_Lmdb_Add(benchmark::State& state) {
  Lmdb lmdb(0);
  const zun::Bytes value = Value(1);
  int i = 0;
  for (auto _ : state) {
    const zun::Bytes key = KeyBytes(i++);
    if (!lmdb.Put(key, value, MDB_NOOVERWRITE)) state.SkipWithError("put failed");
  }
}
BENCHMARK(BM_Lmdb_Add)->Iterations(kRecords);

void BM_Lmdb_GetByKey(benchmark::State& state) {
  Lmdb lmdb(kRecords);
  std::mt19937 random(7);
  zun::Bytes value;
  for (auto _ : state) {
    const zun::Bytes key = KeyBytes(static_cast<int>(random() % kRecords));
    MDB_txn* txn = nullptr;
    mdb_txn_begin(lmdb.env, nullptr, MDB_RDONLY, &txn);
    MDB_val k{key.size(), const_cast<std::uint8_t*>(key.data())}, v;
    if (mdb_get(txn, lmdb.dbi, &k, &v) != 0) state.SkipWithError("get failed");
    const auto* bytes = static_cast<const std::uint8_t*>(v.mv_data);
    // LMDB returns a pointer into its memory map, valid only while the transaction lasts. Copying
    // before the abort is therefore required, and it also matches the copy the SQLite contenders
    // make.
    value.assign(bytes, bytes + v.mv_size);
    mdb_txn_abort(txn);
  }
}
BENCHMARK(BM_Lmdb_GetByKey);

void BM_Lmdb_SetByKey(benchmark::State& state) {
  Lmdb lmdb(kRecords);
  std::mt19937 random(7);
  const zun::Bytes value = Value(2);
  for (auto _ : state) {
    const zun::Bytes key = KeyBytes(static_cast<int>(random() % kRecords));
    if (!lmdb.Put(key, value, 0)) state.SkipWithError("put failed");
  }
}
BENCHMARK(BM_Lmdb_SetByKey);

void BM_Lmdb_Enumerate(benchmark::State& state) {
  Lmdb lmdb(kRecords);
  zun::Bytes key, value;
  for (auto _ : state) {
    MDB_txn* txn = nullptr;
    MDB_cursor* cursor = nullptr;
    mdb_txn_begin(lmdb.env, nullptr, MDB_RDONLY, &txn);
    mdb_cursor_open(txn, lmdb.dbi, &cursor);
    MDB_val k, v;
    int count = 0;
    // MDB_NEXT on a cursor that has no position yet starts at the first record, so no separate
    // MDB_FIRST is needed. The loop ends on the first nonzero result, which at the end of the data
    // is MDB_NOTFOUND.
    while (mdb_cursor_get(cursor, &k, &v, MDB_NEXT) == 0) {
      const auto* kb = static_cast<const std::uint8_t*>(k.mv_data);
      const auto* vb = static_cast<const std::uint8_t*>(v.mv_data);
      key.assign(kb, kb + k.mv_size);
      value.assign(vb, vb + v.mv_size);
      ++count;
    }
    mdb_cursor_close(cursor);
    // Nothing was written, so aborting just ends the read snapshot and gives back its reader slot.
    // The cursor is closed first, while its transaction still exists.
    mdb_txn_abort(txn);
    if (count != kRecords) state.SkipWithError("enumeration missed records");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Lmdb_Enumerate)->Unit(benchmark::kMillisecond);

}  // namespace
