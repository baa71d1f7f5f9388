// Processes killed at random points: a producer and a consumer on one
// database, killed together with SIGKILL and started again, 50 rounds. No
// pushed record is lost, none comes back after its acknowledgement, every
// start makes taken records unread, and the recorded size is the bytes
// stored. A process killed while it creates queues leaves no registered
// queue without its table and costs no other queue a record. And a start
// that repairs while another process pushes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "persistent_queue/queue/tests/queue_testing.h"

namespace zun::persistent_queue::testing {
namespace {

// What the sqlite3 tool prints for `sql` on `path`.
std::string Tool(const std::string& path, const std::string& sql) {
  const std::string command = "sqlite3 -batch '" + path + "' \"" + sql + "\" 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) pclose(pipe);
  return out;
}

void Report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}

std::string ReadAll(int fd) {
  std::string all;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<std::size_t>(n));
  return all;
}

class QueueCrashTest : public QueueTest {
 protected:
  // Runs `body` (given the write end of a pipe) in a child process.
  template <class Body>
  pid_t Child(int* read_end, Body body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      body(fds[1]);
      _exit(0);
    }
    close(fds[1]);
    *read_end = fds[0];
    return pid;
  }
  // The recorded size and the bytes stored, read with the sqlite3 tool.
  std::string ToolSizes() {
    return Tool(Db(), "SELECT (SELECT size FROM QueueInfoTable WHERE queueName = 'crash') || '/' "
                      "|| (SELECT coalesce(sum(length(data)), 0) FROM crash)");
  }
};

TEST_F(QueueCrashTest, RecordsSurviveKillsOfProducerAndConsumer) {
  {
    auto factory = Factory();
    Producer(factory.get(), "crash");
  }
  std::mt19937 random(20261231);
  std::set<std::string> pushed, taken, acked;
  int serial = 0;
  for (int round = 0; round < 50; ++round) {
    int from_producer = -1, from_consumer = -1;
    const int first = serial;
    const pid_t producer = Child(&from_producer, [&](int out) {
      auto factory = Factory();
      auto queue = Producer(factory.get(), "crash");
      for (int i = first;; ++i) {
        const std::string record = "r" + std::to_string(i);
        if (queue->Push(B(record)) != 0) _exit(4);
        Report(out, record);
      }
    });
    const pid_t consumer = Child(&from_consumer, [&](int out) {
      auto factory = Factory();
      auto queue = Consumer(factory.get(), "crash");
      Bytes data;
      std::int64_t rowid = 0;
      for (;;) {
        const result_t r = queue->Pop(&data, &rowid);
        if (r == 1) continue;
        if (r != 0) _exit(4);
        Report(out, "T " + S(data));
        if (queue->Ack(rowid) != 0) _exit(5);
        Report(out, "A " + S(data));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
    kill(producer, SIGKILL);
    kill(consumer, SIGKILL);
    int status = 0;
    waitpid(producer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "producer ended by itself: " << status;
    waitpid(consumer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "consumer ended by itself: " << status;
    std::istringstream produced(ReadAll(from_producer)), consumed(ReadAll(from_consumer));
    close(from_producer);
    close(from_consumer);
    for (std::string line; std::getline(produced, line);) {
      pushed.insert(line);
      serial = std::max(serial, std::stoi(line.substr(1)) + 1);
    }
    for (std::string line; std::getline(consumed, line);) {
      (line[0] == 'T' ? taken : acked).insert(line.substr(2));
    }
    // A push may have committed without its report: numbers go on past it.
    serial += 1000;

    // A start makes taken records unread and the size right.
    {
      auto factory = Factory();
    }
    std::set<std::string> stored;
    for (const std::string& row : Query(Db(), "SELECT data || '|' || isRead FROM crash")) {
      const std::string record = row.substr(0, row.find('|'));
      EXPECT_EQ(row.substr(row.find('|') + 1), "0") << "taken after a start: " << record;
      stored.insert(record);
    }
    for (const std::string& record : pushed) {
      // Only an acknowledgement (reported or cut off after its commit)
      // removes a record, and only one that was taken.
      if (!stored.count(record)) {
        EXPECT_TRUE(taken.count(record)) << "lost in round " << round << ": " << record;
      }
    }
    for (const std::string& record : acked)
      EXPECT_FALSE(stored.count(record)) << "back after its acknowledgement: " << record;
    const std::string sizes = ToolSizes();
    const std::string recorded = sizes.substr(0, sizes.find('/'));
    EXPECT_EQ(sizes, recorded + "/" + recorded + "\n") << "round " << round;
    if (HasFailure()) break;
  }
  EXPECT_GT(pushed.size(), 50u);
  EXPECT_GT(acked.size(), 0u);
}

TEST_F(QueueCrashTest, KillsWhileQueuesAreCreatedCostNoOtherQueueItsRecords) {
  {
    auto factory = Factory();
    ASSERT_EQ(Producer(factory.get(), "kept")->Push(B("precious")), 0);
  }
  std::mt19937 random(20260417);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int round = 0;
  for (; round < 40 && std::chrono::steady_clock::now() < deadline; ++round) {
    int from_child = -1;
    const pid_t child = Child(&from_child, [&](int out) {
      auto factory = Factory();
      Report(out, "ready");
      for (int i = 0;; ++i) {
        const std::string name = "new" + std::to_string(round) + "_" + std::to_string(i);
        InterfacePtr<IQueueProducer> producer;
        if (factory->CreateProducer(string_t(name.c_str()), string_t(""), 0, producer.Out()) != 0)
          _exit(4);
      }
    });
    char ready[6] = {};
    ASSERT_EQ(read(from_child, ready, sizeof ready), 6) << "round " << round;
    std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 20000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(from_child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": " << status;

    // Every registered queue has its table, before any start repairs.
    EXPECT_EQ(Query(Db(), "SELECT queueName FROM QueueInfoTable WHERE queueName NOT IN "
                          "(SELECT name FROM sqlite_master WHERE type = 'table')"),
              std::vector<std::string>{})
        << "round " << round;
    {
      result_t started = -1;
      auto factory = Factory(&started);
      EXPECT_EQ(started, 0) << "round " << round << Trace();
    }
    EXPECT_FALSE(std::filesystem::exists(Db() + ".bak")) << "round " << round;
    ASSERT_EQ(Query(Db(), "SELECT data FROM kept"), std::vector<std::string>{"precious"})
        << "round " << round;
    if (HasFailure()) break;
  }
  EXPECT_GT(round, 5);
  EXPECT_GT(std::stoi(Query(Db(), "SELECT count(*) FROM QueueInfoTable")[0]), 1);
}

TEST_F(QueueCrashTest, AStartRepairsWhileAnotherProcessPushes) {
  {
    auto factory = Factory();
    Producer(factory.get(), "crash");
  }
  for (int round = 0; round < 50; ++round) {
    // A wrong size that the start corrects, while the child pushes.
    Query(Db(), "UPDATE QueueInfoTable SET size = size + 7");
    int from_child = -1;
    const pid_t child = Child(&from_child, [&](int out) {
      auto factory = Factory();
      auto queue = Producer(factory.get(), "crash");
      for (int i = 0; i < 20; ++i) {
        if (queue->Push(Bytes(1 + i, 'p')) != 0) _exit(4);
      }
      Report(out, "done");
    });
    {
      result_t status = -1;
      auto factory = Factory(&status);
      EXPECT_EQ(status, 0) << Trace();
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(ReadAll(from_child), "done\n");
    close(from_child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Each repair and each push is one transaction: whatever their order,
    // the size is right with no further start.
    const std::string sizes = ToolSizes();
    const std::string recorded = sizes.substr(0, sizes.find('/'));
    ASSERT_EQ(sizes, recorded + "/" + recorded + "\n") << "round " << round;
  }
}

}  // namespace
}  // namespace zun::persistent_queue::testing
