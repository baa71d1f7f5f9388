// Another process's write transaction on the queue database: the factory's
// start waits for it (with growing pauses), and gives up after 10 s without
// touching the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "persistent_queue/queue/tests/queue_testing.h"

namespace zun::persistent_queue::testing {
namespace {

using Clock = std::chrono::steady_clock;

class QueueLockTest : public QueueTest {
 protected:
  // A sqlite3 process that holds "BEGIN IMMEDIATE" for `seconds`; answers
  // once the lock is taken.
  FILE* HoldWriteLock(int seconds) {
    // The tool runs its input line by line, so the sleep keeps the transaction open between BEGIN
    // and COMMIT.
    const std::string command = "(echo 'BEGIN IMMEDIATE;'; echo '.shell sleep " +
                                std::to_string(seconds) + "'; echo 'COMMIT;') | sqlite3 -batch '" +
                                Db() + "'";
    FILE* holder = popen(command.c_str(), "w");
    EXPECT_NE(holder, nullptr);
    sqlite3* db = nullptr;
    sqlite3_open_v2(Db().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // popen returns before the tool has the lock, so a second connection probes for it.
    // SQLITE_BUSY means the lock is held; a BEGIN that succeeds is rolled back at once, or the
    // probe itself would keep the holder out. 500 tries 10 ms apart give it about 5 s.
    for (int i = 0; i < 500; ++i) {
      if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY) break;
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sqlite3_close(db);
    return holder;
  }

  void RegisterAQueue() {
    auto factory = Factory();
    auto producer = Producer(factory.get(), "q");
    ASSERT_EQ(producer->Push(B("kept")), 0);
  }
};

TEST_F(QueueLockTest, AStartWaitsForALockGivenUpInTime) {
  RegisterAQueue();
  FILE* holder = HoldWriteLock(1);
  const Clock::time_point start = Clock::now();
  // Starts as a value the test does not expect, so a status left unwritten fails.
  result_t status = -1;
  auto factory = Factory(&status);
  // Taken before pclose, which waits for the holder to exit and would add to the time.
  const Clock::duration took = Clock::now() - start;
  pclose(holder);
  EXPECT_EQ(status, 0) << Trace();
  // Part of the 1 s hold passes before the clock starts, hence the lower bound of only 500 ms.
  EXPECT_GE(took, std::chrono::milliseconds(500));
  EXPECT_LT(took, std::chrono::milliseconds(9000));
}

TEST_F(QueueLockTest, ALockHeldTooLongFailsTheStartAndKeepsTheRecords) {
  RegisterAQueue();
  // 12 s outlasts the 10 s of waiting even after the time the probe uses up.
  FILE* holder = HoldWriteLock(12);
  const Clock::time_point start = Clock::now();
  result_t status = 0;
  auto factory = Factory(&status);
  const Clock::duration took = Clock::now() - start;
  pclose(holder);
  EXPECT_EQ(status, results::kUnspecified) << Trace();
  EXPECT_GE(took, std::chrono::milliseconds(9500));
  EXPECT_TRUE(Traced("Database file was found corrupted:")) << Trace();
  // 5 is SQLITE_BUSY.
  EXPECT_TRUE(Traced("SQLite error: 5 (")) << Trace();
  EXPECT_FALSE(Traced("copied to .bak")) << Trace();
  EXPECT_EQ(Query(Db(), "SELECT data FROM q"), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace zun::persistent_queue::testing
