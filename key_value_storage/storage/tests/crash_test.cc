// A writer killed at random points loses nothing it reported done, and the
// database stays whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "key_value_storage/testing/kv_testing.h"

namespace zun::data_storage {
namespace {

using testing::B;
using testing::RawDatabase;
using testing::S;
using Model = std::map<std::string, std::string>;

constexpr std::uint32_t kFailed = 0xFFFFFFFFu;

// Step `step` of round `round`: even steps add a key, odd ones set it again.
struct Step {
  std::string key;
  std::string value;
  bool add;
};
Step StepOf(int round, std::uint32_t step) {
  return {"r" + std::to_string(round) + ":" + std::to_string(step / 2),
          (step % 2 ? "set " : "add ") + std::to_string(step), step % 2 == 0};
}

class CrashTest : public testing::KeyValueStorageTest {
 protected:
  // The child: steps until it is killed, reporting each one done.
  [[noreturn]] void Write(int round, int report) {
    InterfacePtr<IKeyValueStorage> storage;
    if (files->CreateStorage(testing::W(Wide("crash.kvdb")), storage.Out()) != 0) {
      ::write(report, &kFailed, sizeof kFailed);
      ::_exit(1);
    }
    for (std::uint32_t step = 0;; ++step) {
      const Step s = StepOf(round, step);
      std::int64_t index = 0;
      const result_t r =
          s.add ? storage->Add(B(s.key), B(s.value), &index) : storage->SetByKey(B(s.key), B(s.value));
      const std::uint32_t done = r == 0 ? step : kFailed;
      if (::write(report, &done, sizeof done) != sizeof done || r != 0) ::_exit(1);
    }
  }

  Model Stored() {
    Model stored;
    RawDatabase raw(File("crash.kvdb"));
    for (const auto& row : raw.Query("SELECT CAST(keylob AS TEXT), CAST(valuelob AS TEXT) FROM storage"))
      stored[row[0]] = row[1];
    EXPECT_EQ(raw.Query("PRAGMA integrity_check"), (testing::Rows{{"ok"}}));
    return stored;
  }
};

TEST_F(CrashTest, EveryReportedChangeSurvivesAKill) {
  std::mt19937 random(4711);
  Model model;
  for (int round = 0; round < 100; ++round) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_ends[0]);
      Write(round, pipe_ends[1]);
    }
    ::close(pipe_ends[1]);
    // Killed a few milliseconds into its writing, wherever it is then.
    std::uint32_t reported = 0;
    ASSERT_EQ(::read(pipe_ends[0], &reported, sizeof reported), sizeof reported);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
    std::int64_t last = reported;
    for (std::uint32_t done; ::read(pipe_ends[0], &done, sizeof done) == sizeof done;) {
      ASSERT_NE(done, kFailed) << "round " << round;
      last = done;
    }
    ::close(pipe_ends[0]);
    ASSERT_NE(reported, kFailed);

    for (std::uint32_t step = 0; step <= last; ++step) {
      const Step s = StepOf(round, step);
      model[s.key] = s.value;
    }
    // The step in flight may have been done without its report.
    Model ahead = model;
    const Step next = StepOf(round, static_cast<std::uint32_t>(last + 1));
    ahead[next.key] = next.value;
    const Model stored = Stored();
    if (stored == ahead) model = ahead;
    ASSERT_EQ(stored, model) << "round " << round << ", last reported step " << last;

    // A new storage sees the round's records.
    auto storage = Open("crash.kvdb");
    for (std::uint32_t step = 0; step <= last; step += 2) {
      const std::string key = StepOf(round, step).key;
      Bytes value;
      std::int64_t index = 0;
      ASSERT_EQ(storage->GetByKey(B(key), &value, &index), 0) << key;
      EXPECT_EQ(S(value), model[key]);
    }
  }
  EXPECT_GT(model.size(), 100u);
}

}  // namespace
}  // namespace zun::data_storage
