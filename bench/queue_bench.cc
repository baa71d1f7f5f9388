// The persistent queue against the same transactions, statements and
// pragmas on the raw sqlite3 C API, side by side: push-pop-ack cycles of
// 100-byte records, and a pop behind 10,000 records taken and not
// acknowledged (each pop then passes over them).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/temp_dir.h"
#include "host/environment/host_environment.h"
#include "persistent_queue/queue/queue_getter.h"
#include "zun/persistent_queue/persistent_queue.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"

namespace {

// Compares a persistent queue with hand-written SQLite transactions that do the same steps. A
// record is pushed, popped, which only marks it as taken, and finally acknowledged, which deletes
// it. One benchmark runs the full cycle, so the queue stays short; the other first leaves 10,000
// taken records in place and then times pops that must get past them. Ours and Raw each set up a
// fresh database in a temporary directory before timing begins.
constexpr int kTaken = 10000;
const zun::Bytes kRecord(100, 0x5a);

using bench::TempDir;

// --- ours ---

struct Ours {
  TempDir dir;
  zun::testing::TestLocator services;
  zun::IServiceLocator* environment = nullptr;
  zun::InterfacePtr<zun::IPersistentQueueFactory> factory;
  zun::InterfacePtr<zun::IQueueProducer> producer;
  zun::InterfacePtr<zun::IAckQueueConsumer> consumer;

  Ours() {
    if (zunhost::CreateHostEnvironment(dir.path().c_str(), &environment) != 0) std::abort();
    // Links the host environment behind the test locator. This has to happen before the factory is
    // created, because the factory is given this locator to find its services.
    services.more = environment;
    zun::IObjectFactory* getter = nullptr;
    if (zun::persistent_queue::GetPersistentQueueFactory(zun::class_ids::kPersistentQueueFactory,
                                                         &getter) != 0 ||
        getter->CreateInstance(&services, zun::IPersistentQueueFactory::kIid,
                               factory.OutVoid()) != 0 ||
        factory->CreateProducer(zun::string_t("bench"), zun::string_t(""), 0, producer.Out()) !=
            0 ||
        factory->CreateAckConsumer(zun::string_t("bench"), zun::string_t(""), consumer.Out()) != 0)
      std::abort();
  }
  // The order matters: consumer and producer go first, then the factory, and the environment last.
  // Members are destroyed after this body runs, so without the explicit resets the queue objects
  // would still exist when the environment is released.
  ~Ours() {
    consumer.reset();
    producer.reset();
    factory.reset();
    services.more = nullptr;
    environment->Release();
  }
};

void BM_Queue_PushPopAck(benchmark::State& state) {
  Ours ours;
  zun::Bytes data;
  std::int64_t rowid = 0;
  for (auto _ : state) {
    // The calls are chained so that a failed step skips the rest. A successful cycle removes the
    // record it pushed, so the next one again starts with an empty queue.
    if (ours.producer->Push(kRecord) != 0 || ours.consumer->Pop(&data, &rowid) != 0 ||
        ours.consumer->Ack(rowid) != 0)
      state.SkipWithError("cycle failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Queue_PushPopAck);

void BM_Queue_PopBehindTaken(benchmark::State& state) {
  Ours ours;
  zun::Bytes data;
  std::int64_t rowid = 0;
  for (int i = 0; i < kTaken; ++i) {
    ours.producer->Push(kRecord);
    // Popping without Ack leaves the record stored but taken, which builds the backlog the timed
    // pops have to pass.
    ours.consumer->Pop(&data, &rowid);
  }
  for (auto _ : state) {
    // The push is kept out of the measurement. It supplies the one untaken record for the pop
    // below, and since that is not acknowledged either, the backlog grows by one per iteration.
    state.PauseTiming();
    ours.producer->Push(kRecord);
    state.ResumeTiming();
    if (ours.consumer->Pop(&data, &rowid) != 0) state.SkipWithError("pop failed");
  }
}
BENCHMARK(BM_Queue_PopBehindTaken)->Unit(benchmark::kMicrosecond);

// --- raw sqlite3: the queue's statements in the same transactions ---

struct Raw {
  TempDir dir;
  sqlite3* factory_db = nullptr;
  sqlite3* db = nullptr;
  sqlite3_stmt *insert = nullptr, *oldest = nullptr, *mark = nullptr, *length = nullptr,
               *remove = nullptr, *size = nullptr, *add = nullptr, *subtract = nullptr;

  static void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != 0) std::abort();
  }
  static sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != 0) std::abort();
    return statement;
  }
  // For statements whose rows are not needed: the reset discards any current row. Queries that
  // read columns call sqlite3_step directly and reset afterwards. Bindings survive the reset.
  static int Step(sqlite3_stmt* statement) {
    const int r = sqlite3_step(statement);
    sqlite3_reset(statement);
    return r;
  }
  Raw() {
    const std::string path = dir.path() + "/persistent_q.db";
    // The factory's configured connection, then the queue's own.
    sqlite3_open_v2(path.c_str(), &factory_db, 0x00020006, nullptr);
    Exec(factory_db, "PRAGMA cache_size=128");
    Exec(factory_db, "PRAGMA synchronous = OFF;");
    // WAL mode is recorded in the database file, so it also holds for the second connection opened
    // below.
    Exec(factory_db, "PRAGMA journal_mode = WAL;");
    Exec(factory_db,
         "CREATE TABLE IF NOT EXISTS  QueueInfoTable (queueName TEXT PRIMARY KEY, size INTEGER);");
    sqlite3_open_v2(path.c_str(), &db, 0x00020006, nullptr);
    // Creates the queue's size row, or keeps one that exists. The later size updates need it, as
    // an UPDATE without a matching row changes nothing.
    Exec(db, "INSERT OR IGNORE INTO QueueInfoTable (queueName, size) VALUES ('bench', 0)");
    Exec(db, "CREATE TABLE IF NOT EXISTS \"bench\" (isRead INTEGER, data BLOB)");
    insert = Prepare(db, "INSERT INTO \"bench\" (isRead, data) VALUES (0, ?1)");
    // Finds the lowest rowid not yet taken. No index covers isRead, so SQLite walks the table in
    // rowid order and passes over each taken row: with 10,000 of them in front, it visits 10,001.
    oldest = Prepare(db, "SELECT rowid, data FROM \"bench\" WHERE isRead = 0 ORDER BY rowid LIMIT 1");
    mark = Prepare(db, "UPDATE \"bench\" SET isRead = 1 WHERE rowid = ?1");
    length = Prepare(db, "SELECT length(data) FROM \"bench\" WHERE rowid = ?1");
    remove = Prepare(db, "DELETE FROM \"bench\" WHERE rowid = ?1");
    size = Prepare(db, "SELECT size FROM QueueInfoTable WHERE queueName = ?1");
    add = Prepare(db, "UPDATE QueueInfoTable SET size = size + ?1 WHERE queueName = ?2");
    subtract = Prepare(db, "UPDATE QueueInfoTable SET size = size - ?1 WHERE queueName = ?2");
    // The queue name is bound once for the life of the statements, since resets keep bindings. The
    // literal outlives them, so SQLITE_STATIC needs no copy; 5 is its length in bytes.
    sqlite3_bind_text(size, 1, "bench", 5, SQLITE_STATIC);
    sqlite3_bind_text(add, 2, "bench", 5, SQLITE_STATIC);
    sqlite3_bind_text(subtract, 2, "bench", 5, SQLITE_STATIC);
  }
  ~Raw() {
    for (sqlite3_stmt* s : {insert, oldest, mark, length, remove, size, add, subtract})
      sqlite3_finalize(s);
    sqlite3_close(db);
    sqlite3_close(factory_db);
  }
  // Inserts the record and raises the queue's stored size in one transaction, so the two change
  // together. BEGIN IMMEDIATE takes the write lock at the start instead of at the first write.
  bool Push(const zun::Bytes& data) {
    Exec(db, "BEGIN IMMEDIATE");
    if (sqlite3_step(size) != SQLITE_ROW) return false;
    sqlite3_column_int64(size, 0);
    sqlite3_reset(size);
    sqlite3_bind_blob(insert, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    if (Step(insert) != SQLITE_DONE) return false;
    sqlite3_bind_int64(add, 1, static_cast<sqlite3_int64>(data.size()));
    if (Step(add) != SQLITE_DONE) return false;
    Exec(db, "COMMIT");
    return true;
  }
  // Copies out the oldest untaken record and marks it, leaving the row in place until Ack. The
  // returned rowid is what Ack needs to find it again.
  bool Pop(zun::Bytes& data, std::int64_t& rowid) {
    Exec(db, "BEGIN IMMEDIATE");
    if (sqlite3_step(oldest) != SQLITE_ROW) return false;
    rowid = sqlite3_column_int64(oldest, 0);
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(oldest, 1));
    // The blob belongs to the statement, so it is copied before the reset below invalidates it.
    data.assign(bytes, bytes + sqlite3_column_bytes(oldest, 1));
    sqlite3_reset(oldest);
    sqlite3_bind_int64(mark, 1, rowid);
    if (Step(mark) != SQLITE_DONE) return false;
    Exec(db, "COMMIT");
    return true;
  }
  bool Ack(std::int64_t rowid) {
    Exec(db, "BEGIN IMMEDIATE");
    sqlite3_bind_int64(length, 1, rowid);
    if (sqlite3_step(length) != SQLITE_ROW) return false;
    // The length has to be read before the delete, when the row still exists. It is then
    // subtracted from the stored size: a 100-byte record that raised it from 0 to 100 brings it
    // back to 0.
    const std::int64_t bytes = sqlite3_column_int64(length, 0);
    sqlite3_reset(length);
    sqlite3_bind_int64(remove, 1, rowid);
    if (Step(remove) != SQLITE_DONE) return false;
    sqlite3_bind_int64(subtract, 1, bytes);
    if (Step(subtract) != SQLITE_DONE) return false;
    Exec(db, "COMMIT");
    return true;
  }
};

void BM_Raw_PushPopAck(benchmark::State& state) {
  Raw raw;
  zun::Bytes data;
  std::int64_t rowid = 0;
  for (auto _ : state) {
    if (!raw.Push(kRecord) || !raw.Pop(data, rowid) || !raw.Ack(rowid))
      state.SkipWithError("cycle failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Raw_PushPopAck);

void BM_Raw_PopBehindTaken(benchmark::State& state) {
  Raw raw;
  zun::Bytes data;
  std::int64_t rowid = 0;
  // Builds the same backlog as on the queue side, 10,000 records with isRead set to 1.
  for (int i = 0; i < kTaken; ++i) {
    raw.Push(kRecord);
    raw.Pop(data, rowid);
  }
  for (auto _ : state) {
    state.PauseTiming();
    raw.Push(kRecord);
    state.ResumeTiming();
    if (!raw.Pop(data, rowid)) state.SkipWithError("pop failed");
  }
}
BENCHMARK(BM_Raw_PopBehindTaken)->Unit(benchmark::kMicrosecond);

}  // namespace
