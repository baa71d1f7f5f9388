// Two processes adding the same keys to one file at the same time: each key
// is added by one of them, and the other is told it exists.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "key_value_storage/testing/kv_testing.h"

namespace zun::data_storage {
namespace {

using testing::B;
using testing::RawDatabase;
using Clock = std::chrono::steady_clock;

constexpr int kKeys = 10000;

class TwoProcessTest : public testing::KeyValueStorageTest {
 protected:
  // A child that adds every key once it reads its start, reporting each
  // answer in one byte: 'a' added, 'e' exists already, 'f' failed.
  pid_t Adder(int* report) {
    int start[2], answers[2];
    EXPECT_EQ(::pipe(start), 0);
    EXPECT_EQ(::pipe(answers), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      ::close(answers[0]);
      InterfacePtr<IKeyValueStorage> storage;
      const bool opened = files->CreateStorage(testing::W(Wide("twice.kvdb")), storage.Out()) == 0;
      char go = 0;
      if (!opened || ::read(start[0], &go, 1) != 1) ::_exit(1);
      for (int i = 0; i < kKeys; ++i) {
        std::int64_t index = 0;
        const result_t r = storage->Add(B("key" + std::to_string(i)), B("v"), &index);
        const char answer = r == 0 ? 'a' : r == results::kAlreadyExists ? 'e' : 'f';
        if (::write(answers[1], &answer, 1) != 1) ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(start[0]);
    ::close(answers[1]);
    starts_.push_back(start[1]);
    *report = answers[0];
    return pid;
  }

  // Waits for `pid` until `deadline`, then kills it: true when it ended by
  // itself with 0.
  static bool Finished(pid_t pid, Clock::time_point deadline) {
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  static std::string ReadAll(int fd) {
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      all.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return all;
  }

  std::vector<int> starts_;
};

TEST_F(TwoProcessTest, NoKeyIsAddedForBoth) {
  Open("twice.kvdb");  // the schema, before either child opens the file
  int first_report = -1, second_report = -1;
  const pid_t first = Adder(&first_report);
  const pid_t second = Adder(&second_report);
  for (int start : starts_) {
    EXPECT_EQ(::write(start, "g", 1), 1);
    ::close(start);
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  EXPECT_TRUE(Finished(first, deadline));
  EXPECT_TRUE(Finished(second, deadline));
  const std::string a = ReadAll(first_report), b = ReadAll(second_report);
  ASSERT_EQ(a.size(), std::size_t{kKeys});
  ASSERT_EQ(b.size(), std::size_t{kKeys});
  int both = 0, neither = 0, failed = 0;
  for (int i = 0; i < kKeys; ++i) {
    if (a[i] == 'f' || b[i] == 'f') ++failed;
    if (a[i] == 'a' && b[i] == 'a') ++both;
    if (a[i] != 'a' && b[i] != 'a') ++neither;
  }
  EXPECT_EQ(both, 0) << "keys acknowledged to both processes";
  EXPECT_EQ(neither, 0);
  EXPECT_EQ(failed, 0);
  RawDatabase raw(File("twice.kvdb"));
  EXPECT_EQ(raw.Query("SELECT count(*), count(DISTINCT keylob) FROM storage"),
            (testing::Rows{{std::to_string(kKeys), std::to_string(kKeys)}}));
}

}  // namespace
}  // namespace zun::data_storage
