// Table locks between two connections of one process (SQLite's shared
// cache): a step waits for the lock through the unlock notification, and
// gives up after 10 s.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "persistent_queue/connection/scoped_transaction.h"
#include "persistent_queue/connection/sqlite_connection.h"
#include "zun/rtl/fs/tests/fs_test_support.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::persistent_queue {
namespace {

using Clock = std::chrono::steady_clock;

class ConnectionThreadsTest : public zun::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    writer_ = std::make_unique<SqliteConnection>(Path("q.db").string(), &services, true, nullptr);
    reader_ = std::make_unique<SqliteConnection>(Path("q.db").string(), &services, false, nullptr);
    writer_->Execute("CREATE TABLE t (a)");
    writer_->Execute("INSERT INTO t VALUES (1)");
  }

  // Holds a write transaction on t for `hold`, on another thread, while
  // this one reads t; answers the read's step and how long it took.
  std::pair<int, Clock::duration> ReadWhileLocked(std::chrono::milliseconds hold) {
    std::promise<void> locked;
    std::thread holder([&] {
      ScopedTransaction transaction(writer_.get(), &services);
      writer_->Execute("INSERT INTO t VALUES (2)");
      locked.set_value();
      std::this_thread::sleep_for(hold);
      writer_->Commit();
      transaction.MarkCommitted();
    });
    locked.get_future().wait();
    const Clock::time_point start = Clock::now();
    int r = -1;
    try {
      auto read = reader_->Prepare("SELECT count(*) FROM t", "prepare");
      r = SqliteConnection::Step(read.get(), *reader_);
    } catch (const SqliteException& e) {
      r = -e.code();
      EXPECT_EQ(e.message().view(), std::u16string_view(u"SQLite step timeout"));
    }
    const Clock::duration took = Clock::now() - start;
    holder.join();
    return {r, took};
  }

  zun::testing::TestLocator services;
  std::unique_ptr<SqliteConnection> writer_;
  std::unique_ptr<SqliteConnection> reader_;
};

TEST_F(ConnectionThreadsTest, AReadWaitsForALockGivenUpInTime) {
  const auto [r, took] = ReadWhileLocked(std::chrono::milliseconds(1000));
  EXPECT_EQ(r, SQLITE_ROW);
  EXPECT_GE(took, std::chrono::milliseconds(800));
}

TEST_F(ConnectionThreadsTest, ALockHeldTooLongEndsTheReadAfterTenSeconds) {
  const auto [r, took] = ReadWhileLocked(std::chrono::milliseconds(12000));
  EXPECT_EQ(r, -SQLITE_LOCKED);
  EXPECT_GE(took, std::chrono::milliseconds(9900));
  EXPECT_LT(took, std::chrono::milliseconds(11900));
}

}  // namespace
}  // namespace zun::persistent_queue
