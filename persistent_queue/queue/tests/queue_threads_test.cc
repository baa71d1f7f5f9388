// Producers, consumers and a manager of one factory on shared queues, each
// on its own thread: every record is taken once, and the recorded size ends
// where the bytes stored are.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "persistent_queue/queue/tests/queue_testing.h"

namespace zun::persistent_queue::testing {
namespace {

TEST_F(QueueTest, ThreadsShareQueuesOfOneFactory) {
  constexpr int kProducers = 4;
  constexpr int kRecords = 100;
  auto factory = Factory();
  std::mutex seen_mutex;
  std::set<std::string> seen;
  std::atomic<int> taken{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      auto producer = Producer(factory.get(), p % 2 ? "odd" : "even");
      for (int i = 0; i < kRecords; ++i) {
        if (producer->Push(B(std::to_string(p) + "-" + std::to_string(i))) != 0) failed = true;
      }
    });
  }
  for (const char* name : {"odd", "even", "odd", "even"}) {
    threads.emplace_back([&, name] {
      auto consumer = Consumer(factory.get(), name);
      Bytes data;
      std::int64_t rowid = 0;
      while (taken < kProducers * kRecords && !failed) {
        const result_t r = consumer->Pop(&data, &rowid);
        if (r == 1) {
          std::this_thread::yield();
          continue;
        }
        if (r != 0 || consumer->Ack(rowid) != 0) {
          failed = true;
          break;
        }
        std::lock_guard<std::mutex> hold(seen_mutex);
        if (!seen.insert(S(data)).second) failed = true;
        ++taken;
      }
    });
  }
  threads.emplace_back([&] {
    InterfacePtr<IQueueManager> manager;
    if (factory->CreateManager(string_t(""), manager.Out()) != 0) failed = true;
    QueueNames queues;
    while (manager && taken < kProducers * kRecords && !failed) {
      if (manager->EnumerateQueues(&queues) != 0) failed = true;
      if (manager->PurgeQueue(string_t("unused")) != 0) failed = true;
    }
  });
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(failed) << Trace();
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProducers * kRecords));
  EXPECT_EQ(Sizes("odd"), "0/0");
  EXPECT_EQ(Sizes("even"), "0/0");
}

}  // namespace
}  // namespace zun::persistent_queue::testing
