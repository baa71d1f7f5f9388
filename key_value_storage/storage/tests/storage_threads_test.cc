// Storages used from several threads, and two storages of one file waiting
// for each other's table locks.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "key_value_storage/testing/kv_testing.h"

namespace zun::data_storage {
namespace {

using testing::B;
using testing::S;
using Clock = std::chrono::steady_clock;

class StorageThreadsTest : public testing::KeyValueStorageTest {
 protected:
  // Asks the storage object itself for its transaction interface, so transaction calls and record
  // calls act on the same storage. A failed query is recorded without stopping the test.
  static InterfacePtr<IKeyValueTransaction> TransactionOf(IKeyValueStorage* storage) {
    InterfacePtr<IKeyValueTransaction> transaction;
    EXPECT_EQ(storage->QueryInterface(IKeyValueTransaction::kIid, transaction.OutVoid()), 0);
    return transaction;
  }

  // The first storage writes in a transaction that another thread commits
  // after `hold`; meanwhile the second reads. Answers the read's result and
  // how long it took.
  std::pair<result_t, Clock::duration> ReadWhileLocked(std::chrono::milliseconds hold,
                                                       std::string* value) {
    auto writer = Open("locks.kvdb");
    // Opening one name twice gives two storage objects over one file, and the table lock is
    // contended between these two.
    auto reader = Open("locks.kvdb");
    std::int64_t index = 0;
    // Added before the transaction begins, so the reader can find this row once the lock is
    // released.
    EXPECT_EQ(writer->Add(B("k"), B("committed"), &index), 0);
    auto transaction = TransactionOf(writer.get());
    EXPECT_EQ(transaction->BeginTransaction(), 0);
    EXPECT_EQ(writer->Add(B("pending"), B("p"), &index), 0);  // the table is locked now
    // The commit needs its own thread because this one is about to block in the read.
    std::thread committer([&] {
      std::this_thread::sleep_for(hold);
      EXPECT_EQ(transaction->CommitTransaction(), 0);
    });
    Bytes read;
    // The clock starts after the committer has been launched, so part of `hold` may already have
    // passed and `took` can come out a little shorter than `hold`.
    const Clock::time_point start = Clock::now();
    const result_t r = reader->GetByKey(B("k"), &read, &index);
    const Clock::duration took = Clock::now() - start;
    // Joined after `took` is computed, so a commit that comes later than the read's end does not
    // count. The lambda refers to locals of this method, so the thread must end before they go.
    committer.join();
    *value = S(read);
    return {r, took};
  }
};

TEST_F(StorageThreadsTest, AReadWaitsForATableLockGivenUpInTime) {
  std::string value;
  const auto [result, took] = ReadWhileLocked(std::chrono::milliseconds(1000), &value);
  EXPECT_EQ(result, 0) << Trace();
  EXPECT_EQ(value, "committed");
  // 900 rather than 1000 leaves room for the part of the hold that passed before the clock
  // started.
  EXPECT_GE(took, std::chrono::milliseconds(900));  // it did wait for the commit
}

TEST_F(StorageThreadsTest, ALockHeldTooLongEndsTheReadAfterOneWait) {
  std::string value;
  const auto [result, took] = ReadWhileLocked(std::chrono::milliseconds(12000), &value);
  // A second wait would have seen the commit at 12 s and read the row.
  EXPECT_EQ(result, results::kUnexpected) << Trace();
  // Rules out a read that failed at once: with the 12 s hold it has to wait about 10 s before
  // giving up.
  EXPECT_GE(took, std::chrono::milliseconds(9900));
  EXPECT_TRUE(value.empty());
  EXPECT_TRUE(Traced("kv_st\tInvalidResultException - SQLite step timeout: 0x80000040"))
      << Trace();
}

TEST_F(StorageThreadsTest, ThreadsShareOneStorage) {
  auto storage = Open("shared.kvdb");
  constexpr int kThreads = 4, kRecords = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRecords; ++i) {
        // The thread number keeps keys distinct, from "0:0" to "3:99", so no Add meets an existing
        // key.
        const std::string key = std::to_string(t) + ":" + std::to_string(i);
        std::int64_t index = 0;
        EXPECT_EQ(storage->Add(B(key), B("first"), &index), 0);
        // Replaces "first" with the key itself, which lets the final loop check each record
        // without knowing which thread wrote it.
        EXPECT_EQ(storage->SetByKey(B(key), B(key)), 0);
        Bytes value;
        EXPECT_EQ(storage->GetByKey(B(key), &value, &index), 0);
        EXPECT_EQ(S(value), key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const auto records = Records(storage.get());
  EXPECT_EQ(records.size(), std::size_t{kThreads * kRecords});
  for (const auto& [key, value] : records) EXPECT_EQ(key, value);
}

TEST_F(StorageThreadsTest, ARollbackUndoesWhatEveryThreadDid) {
  auto storage = Open("rollback.kvdb");
  auto transaction = TransactionOf(storage.get());
  std::int64_t index = 0;
  // Outside the transaction, so the rollback must keep this record with its value "1".
  ASSERT_EQ(storage->Add(B("kept"), B("1"), &index), 0);
  ASSERT_EQ(transaction->BeginTransaction(), 0);
  std::thread other([&] {
    std::int64_t added = 0;
    EXPECT_EQ(storage->Add(B("other"), B("2"), &added), 0);
    EXPECT_EQ(storage->SetByKey(B("kept"), B("changed")), 0);
  });
  // Both writes must be finished before the rollback, or they could land after it and survive.
  other.join();
  ASSERT_EQ(transaction->RollbackTransaction(), 0);
  EXPECT_EQ(Records(storage.get()),
            (std::vector<std::pair<std::string, std::string>>{{"kept", "1"}}));
}

}  // namespace
}  // namespace zun::data_storage
