// The persistent queue on real databases in a fresh "%Data%" directory:
// records, limits, the repairs at start, the manager, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/sqlite/binding_testing.h"
#include "persistent_queue/queue/tests/queue_testing.h"

namespace zun::persistent_queue::testing {
namespace {

TEST_F(QueueTest, AFreshDirectoryGetsAnEmptyDatabase) {
  result_t status = -1;
  auto factory = Factory(&status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Query(Db(), "SELECT * FROM QueueInfoTable").empty());
  EXPECT_EQ(Query(Db(), "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_EQ(Query(Db(), "SELECT sql FROM sqlite_master WHERE name = 'QueueInfoTable'"),
            std::vector<std::string>{
                "CREATE TABLE QueueInfoTable (queueName TEXT PRIMARY KEY, size INTEGER)"});
  EXPECT_FALSE(Traced("corrupted")) << Trace();
}

TEST_F(QueueTest, RecordsComeOutInOrderAndAreGoneWhenAcknowledged) {
  auto factory = Factory();
  auto producer = Producer(factory.get(), "q");
  auto consumer = Consumer(factory.get(), "q");
  Bytes data = B("kept");
  std::int64_t rowid = -7;
  // Nothing to take: outputs untouched.
  EXPECT_EQ(consumer->Pop(&data, &rowid), 1);
  EXPECT_EQ(S(data), "kept");
  EXPECT_EQ(rowid, -7);
  // Empty data is refused and stores nothing.
  EXPECT_EQ(producer->Push(Bytes()), 1);
  for (const char* record : {"one", "two", "three"}) EXPECT_EQ(producer->Push(B(record)), 0);
  EXPECT_EQ(Sizes("q"), "11/11");
  std::int64_t first = 0, second = 0;
  ASSERT_EQ(consumer->Pop(&data, &first), 0);
  EXPECT_EQ(S(data), "one");
  ASSERT_EQ(consumer->Pop(&data, &second), 0);
  EXPECT_EQ(S(data), "two");
  // A reverted record comes again before later ones.
  EXPECT_EQ(consumer->Revert(first), 0);
  ASSERT_EQ(consumer->Pop(&data, &rowid), 0);
  EXPECT_EQ(S(data), "one");
  EXPECT_EQ(rowid, first);
  EXPECT_EQ(consumer->Ack(first), 0);
  EXPECT_EQ(consumer->Ack(second), 0);
  EXPECT_EQ(Sizes("q"), "5/5");
  // Absent row ids: Ack fails, Revert changes nothing.
  EXPECT_EQ(consumer->Ack(first), results::kUnspecified);
  EXPECT_TRUE(Traced("Ack() SqliteException - Failed to select data length: SQLite error: 101"))
      << Trace();
  EXPECT_EQ(consumer->Revert(first), 0);
  // A record never taken is deleted by its acknowledgement.
  ASSERT_EQ(consumer->Pop(&data, &rowid), 0);
  EXPECT_EQ(S(data), "three");
  EXPECT_EQ(producer->Push(B("four")), 0);
  EXPECT_EQ(consumer->Ack(rowid + 1), 0);
  EXPECT_EQ(consumer->Pop(&data, &rowid), 1);
  EXPECT_EQ(Sizes("q"), "5/5");
  EXPECT_EQ(consumer->Ack(rowid), 0);
  EXPECT_EQ(Sizes("q"), "0/0");
}

TEST_F(QueueTest, TheLimitCountsTheBytesTheQueueHolds) {
  auto factory = Factory();
  struct Case {
    std::uint32_t limit;
    std::size_t push;
    result_t result;
  };
  // 60 bytes recorded before each push.
  const Case cases[] = {{100, 41, results::kOutOfSpace}, {100, 40, 0}, {60, 1, results::kOutOfSpace},
                        {0, 100000, 0}, {1, 1, results::kOutOfSpace}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "limit" + std::to_string(n++);
    auto filler = Producer(factory.get(), name.c_str());
    ASSERT_EQ(filler->Push(Bytes(60, 'x')), 0);
    auto producer = Producer(factory.get(), name.c_str(), c.limit);
    EXPECT_EQ(producer->Push(Bytes(c.push, 'y')), c.result) << c.limit << " " << c.push;
    const std::size_t held = 60 + (c.result == 0 ? c.push : 0);
    EXPECT_EQ(Sizes(name), std::to_string(held) + "/" + std::to_string(held));
  }
}

TEST_F(QueueTest, TheRecordedSizeIsReadAsA64BitNumber) {
  auto factory = Factory();
  auto producer = Producer(factory.get(), "big", 100);
  // Beyond 2^32 the 32-bit reading would wrap to 16 and let the push in.
  Query(Db(), "UPDATE QueueInfoTable SET size = 4294967312 WHERE queueName = 'big'");
  EXPECT_EQ(producer->Push(B("x")), results::kOutOfSpace);
}

TEST_F(QueueTest, NameAndSuffixMakeOneTableName) {
  auto factory = Factory();
  InterfacePtr<IQueueProducer> producer;
  ASSERT_EQ(factory->CreateProducer(string_t("ab"), string_t("c"), 0, producer.Out()), 0);
  InterfacePtr<IAckQueueConsumer> consumer;
  ASSERT_EQ(factory->CreateAckConsumer(string_t("a"), string_t("bc"), consumer.Out()), 0);
  ASSERT_EQ(producer->Push(B("r")), 0);
  Bytes data;
  std::int64_t rowid = 0;
  ASSERT_EQ(consumer->Pop(&data, &rowid), 0);
  EXPECT_EQ(S(data), "r");
  // An empty table name is refused; names are identifiers, never SQL.
  EXPECT_EQ(factory->CreateAckConsumer(string_t(""), string_t(""), consumer.Out()),
            results::kInvalidArgument);
  auto odd = Producer(factory.get(), "x\"; DROP TABLE QueueInfoTable; --");
  ASSERT_EQ(odd->Push(B("y")), 0);
  EXPECT_EQ(Query(Db(), "SELECT count(*) FROM QueueInfoTable"), std::vector<std::string>{"2"});
}

TEST_F(QueueTest, AStartMakesTakenRecordsUnreadAndCorrectsTheSize) {
  {
    auto factory = Factory();
    auto producer = Producer(factory.get(), "q");
    auto consumer = Consumer(factory.get(), "q");
    auto unregistered = Consumer(factory.get(), "only_consumed");
    for (const char* record : {"a", "bb", "ccc"}) ASSERT_EQ(producer->Push(B(record)), 0);
    Bytes data;
    std::int64_t rowid = 0;
    ASSERT_EQ(consumer->Pop(&data, &rowid), 0);
    ASSERT_EQ(consumer->Pop(&data, &rowid), 0);
    Query(Db(), "INSERT INTO only_consumed VALUES (1, x'01')");
  }
  Query(Db(), "UPDATE QueueInfoTable SET size = 99");
  auto factory = Factory();
  EXPECT_EQ(Sizes("q"), "6/6");
  EXPECT_EQ(Query(Db(), "SELECT isRead FROM q"), (std::vector<std::string>{"0", "0", "0"}));
  // A queue that was never given a producer is not registered, so not
  // repaired.
  EXPECT_EQ(Query(Db(), "SELECT isRead FROM only_consumed"), std::vector<std::string>{"1"});
  auto consumer = Consumer(factory.get(), "q");
  Bytes data;
  std::int64_t rowid = 0;
  ASSERT_EQ(consumer->Pop(&data, &rowid), 0);
  EXPECT_EQ(S(data), "a");
}

TEST_F(QueueTest, TheManagerPurgesAndListsItsQueues) {
  auto factory = Factory();
  for (const char* name : {"jobs_a", "jobs_b", "JOBS_c", "jobsXd", "other"}) {
    auto producer = Producer(factory.get(), name);
    ASSERT_EQ(producer->Push(B("12345")), 0);
  }
  struct Case {
    const char* prefix;
    std::vector<std::string> queues;
  };
  const Case cases[] = {
      {"jobs_", {"c", "d", "a", "b"}},  // LIKE: case-insensitive, "_" matches any one
      {"jobs", {"_c", "Xd", "_a", "_b"}},
      {"j%b", {"S_c", "sXd", "s_a", "s_b"}},
      {"none", {}},
  };
  for (const Case& c : cases) {
    InterfacePtr<IQueueManager> manager;
    ASSERT_EQ(factory->CreateManager(string_t(c.prefix), manager.Out()), 0);
    QueueNames queues;
    queues.emplace_back("replaced");
    ASSERT_EQ(manager->EnumerateQueues(&queues), 0);
    std::vector<std::string> got;
    for (const auto& q : queues) got.emplace_back(q.view());
    EXPECT_EQ(got, c.queues) << c.prefix;
  }
  InterfacePtr<IQueueManager> all;
  ASSERT_EQ(factory->CreateManager(string_t(""), all.Out()), 0);
  QueueNames queues;
  ASSERT_EQ(all->EnumerateQueues(&queues), 0);
  EXPECT_EQ(queues.size(), 6u);
  EXPECT_EQ(std::string(queues[1].view()), "QueueInfoTable");

  InterfacePtr<IQueueManager> jobs;
  ASSERT_EQ(factory->CreateManager(string_t("jobs"), jobs.Out()), 0);
  EXPECT_EQ(jobs->PurgeQueue(string_t("_a")), 0);
  EXPECT_EQ(jobs->PurgeQueue(string_t("_missing")), 0);
  // The size stays until the next start recounts it.
  EXPECT_EQ(Sizes("jobs_a"), "5/0");
  jobs.reset();
  all.reset();
  factory.reset();
  factory = Factory();
  EXPECT_EQ(Sizes("jobs_a"), "0/0");
}

TEST_F(QueueTest, AFileThatIsNoDatabaseIsBackedUpAndMadeAnew) {
  const std::string garbage(5000, '\x5a');
  WriteFile("persistent_q.db", garbage);
  WriteFile("persistent_q.db-wal", "old log");
  // The creation itself succeeds; the queues tell of the recreation.
  auto factory = Factory();
  EXPECT_EQ(ReadFile("persistent_q.db.bak"), garbage);
  // The unreadable log went with the damaged file (SQLite drops such a log
  // when it closes the file); the new database does not replay it.
  EXPECT_NE(ReadFile("persistent_q.db-wal").find("old log"), 0u);
  EXPECT_TRUE(Traced("Database file was found corrupted:")) << Trace();
  EXPECT_TRUE(Traced("Database file was copied to .bak")) << Trace();
  EXPECT_TRUE(Query(Db(), "SELECT * FROM QueueInfoTable").empty());
  // The first producer and consumer of each table name hear of it.
  Producer(factory.get(), "q", 0, results::kQueueDatabaseRecreated);
  Producer(factory.get(), "q", 0, 0);
  Consumer(factory.get(), "q", results::kQueueDatabaseRecreated);
  Consumer(factory.get(), "q", 0);
  Consumer(factory.get(), "r", results::kQueueDatabaseRecreated);
}

TEST_F(QueueTest, RegistrationsWithoutAQueueTableDamageNothing) {
  {
    auto factory = Factory();
    ASSERT_EQ(Producer(factory.get(), "kept")->Push(B("precious")), 0);
    ASSERT_EQ(Producer(factory.get(), "q")->Push(B("dropped")), 0);
  }
  // What older builds could leave: a registered queue whose table is gone,
  // and registrations of names no queue can have.
  Query(Db(), "DROP TABLE q");
  Query(Db(), "CREATE INDEX an_index ON kept (isRead)");
  Query(Db(), "CREATE VIEW a_view AS SELECT 1");
  for (const char* name : {"QueueInfoTable", "sqlite_master", "an_index", "a_view"})
    Query(Db(), std::string("INSERT INTO QueueInfoTable VALUES ('") + name + "', 5)");
  result_t status = -1;
  auto factory = Factory(&status);
  EXPECT_EQ(status, 0) << Trace();
  EXPECT_FALSE(Traced("copied to .bak")) << Trace();
  EXPECT_EQ(Query(Db(), "SELECT data FROM kept"), std::vector<std::string>{"precious"});
  // The queue without its table is an empty one again.
  EXPECT_EQ(Sizes("q"), "0/0");
  Consumer(factory.get(), "q");
  EXPECT_TRUE(Traced("Registered queue 'sqlite_master' has a reserved name; skipped")) << Trace();
  EXPECT_TRUE(Traced("Registered queue 'an_index' cannot be repaired:")) << Trace();
  EXPECT_TRUE(Traced("Registered queue 'a_view' cannot be repaired:")) << Trace();
}

TEST_F(QueueTest, NamesSqliteOrTheQueueKeepsAreRefused) {
  auto factory = Factory();
  ASSERT_EQ(Producer(factory.get(), "kept")->Push(B("precious")), 0);
  struct Case {
    const char* name;
    const char* suffix;
    result_t result;
  };
  // Compared as SQLite compares identifiers: ASCII letters in any case.
  const Case cases[] = {
      {"QueueInfoTable", "", results::kInvalidArgument},
      {"queueinfotable", "", results::kInvalidArgument},
      {"QueueInfo", "TABLE", results::kInvalidArgument},
      {"sqlite_master", "", results::kInvalidArgument},
      {"SQLITE_", "x", results::kInvalidArgument},
      {"Sqlite_sequence", "", results::kInvalidArgument},
      {"sqlite", "", 0},
      {"sqlitex_", "", 0},
      {"QueueInfoTables", "", 0},
      {"my_sqlite_", "", 0},
  };
  for (const Case& c : cases) {
    InterfacePtr<IQueueProducer> producer;
    EXPECT_EQ(factory->CreateProducer(string_t(c.name), string_t(c.suffix), 0, producer.Out()),
              c.result)
        << c.name << c.suffix << Trace();
    InterfacePtr<IAckQueueConsumer> consumer;
    EXPECT_EQ(factory->CreateAckConsumer(string_t(c.name), string_t(c.suffix), consumer.Out()),
              c.result)
        << c.name << c.suffix;
    EXPECT_EQ(producer.get() != nullptr, c.result == 0) << c.name << c.suffix;
  }
  EXPECT_TRUE(Traced("CreateProducer() ResultCodeException - Reserved queue name: 0x80000046"))
      << Trace();
  EXPECT_EQ(Query(Db(), "SELECT queueName FROM QueueInfoTable ORDER BY queueName"),
            (std::vector<std::string>{"QueueInfoTables", "kept", "my_sqlite_", "sqlite",
                                      "sqlitex_"}));
  factory.reset();
  result_t status = -1;
  factory = Factory(&status);
  EXPECT_EQ(status, 0) << Trace();
  EXPECT_EQ(Query(Db(), "SELECT data FROM kept"), std::vector<std::string>{"precious"});
}

TEST_F(QueueTest, AQueueWhoseTableCannotBeMadeIsNotRegistered) {
  auto factory = Factory();
  auto kept = Producer(factory.get(), "kept");
  ASSERT_EQ(kept->Push(B("precious")), 0);
  // An index holds the name: the queue's table cannot be made.
  Query(Db(), "CREATE INDEX taken ON kept (isRead)");
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The second attempt finds no transaction left open by the first.
    Producer(factory.get(), "taken", 0, results::kUnspecified);
    EXPECT_TRUE(Traced("already an index named taken")) << Trace();
    EXPECT_EQ(Query(Db(), "SELECT queueName FROM QueueInfoTable"),
              std::vector<std::string>{"kept"});
  }
  ASSERT_EQ(kept->Push(B("more")), 0);
  kept.reset();
  factory.reset();
  result_t status = -1;
  factory = Factory(&status);
  EXPECT_EQ(status, 0) << Trace();
  EXPECT_EQ(Query(Db(), "SELECT data FROM kept"), (std::vector<std::string>{"precious", "more"}));
}

// A push of another connection, as another process would make it, at the
// moment the start's repair of a queue has counted its bytes and reads the
// size recorded: it must wait for the repair, or the repair writes a size
// that misses it.
struct PushBetween {
  std::string db;
  int pushed = 0;
  int refused = 0;
};
PushBetween* g_push_between = nullptr;

int PrepareWithPushBetween(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement,
                           const char** tail) {
  const std::string_view text(sql, bytes < 0 ? std::strlen(sql) : static_cast<std::size_t>(bytes));
  if (g_push_between && text.starts_with("SELECT size FROM QueueInfoTable")) {
    PushBetween& push = *g_push_between;
    g_push_between = nullptr;
    sqlite3* other = nullptr;
    sqlite3_open_v2(push.db.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
    // No waiting: the repair waits for nothing of this thread.
    if (sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY) {
      ++push.refused;
    } else {
      EXPECT_EQ(sqlite3_exec(other,
                             "INSERT INTO q VALUES (0, x'0102030405');"
                             "UPDATE QueueInfoTable SET size = size + 5 WHERE queueName = 'q';"
                             "COMMIT",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
      ++push.pushed;
    }
    sqlite3_close(other);
  }
  return sqlite3_prepare_v2(db, sql, bytes, statement, tail);
}

TEST_F(QueueTest, APushCannotComeBetweenTheRepairsCountAndItsSize) {
  {
    auto factory = Factory();
    ASSERT_EQ(Producer(factory.get(), "q")->Push(B("abc")), 0);
  }
  PushBetween push{Db()};
  {
    sqlite::testing::ScopedEmptyEntries hook(false);
    hook.Replace(&sqlite::SqliteFunctionTable::sqlite3_prepare_v2, &PrepareWithPushBetween);
    g_push_between = &push;
    auto factory = Factory();
    g_push_between = nullptr;
  }
  EXPECT_EQ(push.pushed + push.refused, 1);
  const std::string sizes = Sizes("q");
  EXPECT_EQ(sizes, push.pushed ? "8/8" : "3/3");
}

TEST_F(QueueTest, AnUnreachableDatabaseFailsTheCreationAndIsNotTouched) {
  // The directory does not exist: nothing is damaged, nothing recreated.
  services.more = nullptr;
  zunhost::CreateHostEnvironment(Path("missing").c_str(), &services.more);
  result_t status = 0;
  auto factory = Factory(&status);
  EXPECT_EQ(status, results::kUnspecified);
  EXPECT_FALSE(Traced("copied to .bak")) << Trace();
  services.more->Release();
  services.more = environment_;
}

}  // namespace
}  // namespace zun::persistent_queue::testing
