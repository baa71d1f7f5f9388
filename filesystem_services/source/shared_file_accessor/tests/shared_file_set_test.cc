#include "filesystem_services/source/shared_file_accessor/shared_file_set.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/dir_watch/dir_watch.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kTimeoutMs = 300;

class SharedFileSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("sfs-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    main_ = (dir_ / "shared.dat").string();
  }
  void TearDown() override {
    SetWriteStepHookForTesting(nullptr);
    fs::remove_all(dir_);
  }

  SharedFileSet Set() {
    return SharedFileSet(std::u16string(main_.begin(), main_.end()), kTimeoutMs, &locator_.tracer);
  }
  static Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void WriteRaw(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes Data(const std::string& s) { return Bytes(s.begin(), s.end()); }
  // A dead writer's lock file, old enough for the next read or write to
  // repair the set.
  void LeaveStaleLock() {
    WriteRaw(main_ + ".new", {});
    std::this_thread::sleep_for(std::chrono::milliseconds(kTimeoutMs + 50));
  }

  fs::path dir_;
  std::string main_;
  zun::testing::TestLocator locator_;
};

TEST_F(SharedFileSetTest, WritesMoveTheVersionAndKeepTheLastFileAsBackup) {
  auto set = Set();
  ASSERT_EQ(set.Write(Data("one"), 77), results::kOk);  // no main file: any version
  EXPECT_FALSE(fs::exists(main_ + ".bak"));
  EXPECT_FALSE(fs::exists(main_ + ".new"));
  EXPECT_EQ(FileBytes(main_), (Bytes{0x01, 0x00, 0x00, 0x08, 0, 0, 0, 1, 'o', 'n', 'e'}));
  ASSERT_EQ(set.Write(Data("two"), 1), results::kOk);
  EXPECT_EQ(FileBytes(main_ + ".bak"), (Bytes{0x01, 0x00, 0x00, 0x08, 0, 0, 0, 1, 'o', 'n', 'e'}));
  Bytes data;
  std::uint32_t version = 0;
  ASSERT_EQ(set.Read(data, version), results::kOk);
  EXPECT_EQ(version, 2u);
  EXPECT_EQ(data, Data("two"));

  const Bytes main_before = FileBytes(main_), backup_before = FileBytes(main_ + ".bak");
  EXPECT_EQ(set.Write(Data("stale"), 1), results::kInvalidVersion);
  EXPECT_EQ(FileBytes(main_), main_before);
  EXPECT_EQ(FileBytes(main_ + ".bak"), backup_before);
  EXPECT_FALSE(fs::exists(main_ + ".new"));
}

// What the shared-files monitor watches for: each write that took the lock
// removes the lock file's name once, and nothing else of the set goes.
TEST_F(SharedFileSetTest, EachWriteRemovesItsLockFileOnce) {
  auto watcher = platform::DirectoryWatcher::Create();
  ASSERT_NE(watcher, nullptr);
  const int watch = watcher->AddWatch(dir_.string().c_str());
  ASSERT_GE(watch, 0);
  SharedFileSet set = Set();
  ASSERT_EQ(set.Write(Bytes{1}, 0), results::kOk);
  ASSERT_EQ(set.Write(Bytes{2}, 1), results::kOk);
  // A refused write took the lock too.
  ASSERT_EQ(set.Write(Bytes{3}, 1), results::kInvalidVersion);
  Bytes data;
  std::uint32_t version = 0;
  ASSERT_EQ(set.Read(data, version), results::kOk);
  platform::DirectoryChanges changes;
  ASSERT_TRUE(watcher->ReadChanges(changes));
  EXPECT_FALSE(changes.overflowed);
  std::vector<std::string> names;
  for (const auto& r : changes.removed) {
    EXPECT_EQ(r.watch, watch);
    names.push_back(r.name);
  }
  EXPECT_EQ(names, std::vector<std::string>(3, "shared.dat.new"));
}

TEST_F(SharedFileSetTest, ReadRefusals) {
  auto set = Set();
  Bytes data;
  std::uint32_t version = 0;
  WriteRaw(main_ + ".bak", {0x01, 0x00, 0x00, 0x08, 0, 0, 0, 1});
  EXPECT_EQ(set.Read(data, version), results::kPathNotFound);  // a backup alone is no file
  const struct {
    const char* name;
    Bytes bytes;
    result_t expected;
  } cases[] = {{"shorter than the header", {0x01, 0x00, 0x00}, results::kInvalidArgument},
               {"another mark", {0x02, 0x00, 0x00, 0x08, 0, 0, 0, 1}, results::kUnspecified},
               {"another header length", {0x01, 0x00, 0x00, 0x09, 0, 0, 0, 1, 0}, results::kUnspecified}};
  for (const auto& c : cases) {
    WriteRaw(main_, c.bytes);
    EXPECT_EQ(set.Read(data, version), c.expected) << c.name;
    EXPECT_EQ(set.Write(Data("x"), 1), c.expected) << c.name;
    EXPECT_EQ(FileBytes(main_), c.bytes) << c.name;  // the set is left as it was
    EXPECT_FALSE(fs::exists(main_ + ".new")) << c.name;
  }
}

TEST_F(SharedFileSetTest, ALiveWritersLockHoldsAndReadsGoOn) {
  auto set = Set();
  ASSERT_EQ(set.Write(Data("v1"), 0), results::kOk);
  FileHandle lock;  // a writer at work
  ASSERT_EQ(lock.Create(std::u16string(main_.begin(), main_.end()) + u".new",
                        file_flags::ReadAccess | file_flags::WriteAccess, file_flags::CreateNew,
                        file_flags::Normal),
            results::kOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(kTimeoutMs + 50));
  EXPECT_EQ(set.Write(Data("v2"), 1), results::kLocked);  // however old its lock
  Bytes data;
  std::uint32_t version = 0;
  EXPECT_EQ(set.Read(data, version), results::kOk);
  EXPECT_EQ(data, Data("v1"));
  lock.Close();
}

// A reader holds the main file, or the backup it fell back on, for a
// moment: a write meanwhile finds the set busy, changes nothing, and the
// next write after the read goes through.
TEST_F(SharedFileSetTest, AWriteDuringAReadFindsTheSetBusyAndChangesNothing) {
  for (const char* held : {"", ".bak"}) {
    SCOPED_TRACE(held);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    auto set = Set();
    ASSERT_EQ(set.Write(Data("v1"), 0), results::kOk);
    ASSERT_EQ(set.Write(Data("v2"), 1), results::kOk);
    const Bytes main_before = FileBytes(main_), backup_before = FileBytes(main_ + ".bak");
    const std::string path = main_ + held;
    FileHandle reader;
    ASSERT_EQ(reader.Create(std::u16string(path.begin(), path.end()),
                            file_flags::ReadAccess | file_flags::ShareRead,
                            file_flags::OpenExisting, file_flags::Normal),
              results::kOk);
    EXPECT_EQ(set.Write(Data("v3"), 2), results::kLocked);
    EXPECT_EQ(FileBytes(main_), main_before);
    EXPECT_EQ(FileBytes(main_ + ".bak"), backup_before);
    EXPECT_FALSE(fs::exists(main_ + ".new"));
    reader.Close();
    EXPECT_EQ(set.Write(Data("v3"), 2), results::kOk);
  }
}

// A writer killed at each of its steps leaves a set that reads whole, and
// writes on, once its lock has grown stale; the same for the writer of a
// file's first version, which has no backup to fall back on.
TEST_F(SharedFileSetTest, AWriterKilledAtEachStepLeavesAConsistentSet) {
  const struct {
    bool first;
    WriteStep kill_at;
  } kCases[] = {{false, WriteStep::kLocked},
                {false, WriteStep::kBackupWritten},
                {false, WriteStep::kNextVersionWritten},
                {false, WriteStep::kMainWritten},
                {true, WriteStep::kLocked},
                {true, WriteStep::kNextVersionWritten},
                {true, WriteStep::kMainWritten}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "first " << c.first << " step " << static_cast<int>(c.kill_at));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::uint32_t expected = c.first ? 0 : 2;
    if (!c.first) {
      auto set = Set();
      ASSERT_EQ(set.Write(Data("old"), 0), results::kOk);
      ASSERT_EQ(set.Write(Data("older"), 1), results::kOk);
    }
    static WriteStep s_kill_at;
    s_kill_at = c.kill_at;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetWriteStepHookForTesting([](WriteStep step) {
        if (step == s_kill_at) ::kill(::getpid(), SIGKILL);
      });
      auto set = Set();
      set.Write(Data("new content"), expected);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto set = Set();
    EXPECT_EQ(set.Write(Data("too soon"), expected), results::kLocked);
    std::this_thread::sleep_for(std::chrono::milliseconds(kTimeoutMs + 50));
    Bytes data;
    std::uint32_t version = 0;
    const result_t read = set.Read(data, version);
    if (c.first && read == results::kPathNotFound) {
      // The first version never became whole: the set has no file again.
      EXPECT_FALSE(fs::exists(main_));
    } else {
      ASSERT_EQ(read, results::kOk);
      if (version == expected) {
        EXPECT_EQ(data, Data("older"));
      } else {
        EXPECT_EQ(version, c.first ? 1u : 3u);
        EXPECT_EQ(data, Data("new content"));
      }
    }
    EXPECT_FALSE(fs::exists(main_ + ".new"));
    EXPECT_FALSE(fs::exists(main_ + ".tmp"));  // the dead writer's next version
    EXPECT_EQ(set.Write(Data("after"), version), results::kOk);
  }
}

// A writer killed at a random point while it writes a large version:
// every read after it, before the dead writer's set is repaired and after,
// gives one whole version, the old or the new, and the set writes on.
TEST_F(SharedFileSetTest, AWriterKilledInsideALargeWriteLeavesAWholeVersion) {
  using Clock = std::chrono::steady_clock;
  using Us = std::chrono::microseconds;
  constexpr std::uint32_t kShortTimeoutMs = 20;
  constexpr int kMinRounds = 4, kMaxRounds = 16;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
  Bytes large(32u << 20);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const Bytes small = Data("old");
  // The largest file of the set but the backup (which may be large too):
  // past 1 MiB it is the new version on its way to the disk.
  const auto largest = [&] {
    std::uintmax_t most = 0;
    std::error_code error;
    for (fs::directory_iterator it(dir_, error), end; !error && it != end; it.increment(error)) {
      if (it->path().extension() == ".bak") continue;
      const std::uintmax_t size = fs::file_size(it->path(), error);
      if (!error) most = std::max(most, size);
      error.clear();
    }
    return most;
  };
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 random(seed);

  const std::u16string path(main_.begin(), main_.end());
  SharedFileSet set(path, kShortTimeoutMs, &locator_.tracer);
  ASSERT_EQ(set.Write(small, 0), results::kOk);
  std::uint32_t version = 1;
  // Round 0 lets the write run and times it from 1 MiB written to all of
  // it; later rounds kill the writer within that span (and a bit beyond).
  Us span{0};
  for (int round = 0; round < kMaxRounds && (round < kMinRounds || Clock::now() < deadline);
       ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round << ", span " << span.count() << " us");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SharedFileSet writer(path, kShortTimeoutMs, &locator_.tracer);
      writer.Write(large, version);
      ::_exit(0);
    }
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(2);
    const auto wait_for = [&](std::uintmax_t size) {
      int status = 0;
      while (largest() <= size && Clock::now() < give_up && waitpid(child, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(Us(50));
    };
    wait_for(1u << 20);
    if (round == 0) {
      const Clock::time_point begun = Clock::now();
      wait_for(large.size() + kSharedFileHeaderSize - 1);
      span = std::chrono::duration_cast<Us>(Clock::now() - begun) * 3 / 2;
    } else {
      std::this_thread::sleep_for(
          Us(std::uniform_int_distribution<long>(0, static_cast<long>(span.count()))(random)));
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // At once (the dead writer's lock may still be young), then once it is
    // stale and the read repairs the set.
    std::uint32_t got = 0;
    for (int pass = 0; pass < 2; ++pass) {
      Bytes data;
      ASSERT_EQ(set.Read(data, got), results::kOk) << "pass " << pass;
      if (got == version) {
        EXPECT_EQ(data, small) << "pass " << pass;
      } else {
        EXPECT_EQ(got, version + 1) << "pass " << pass;
        EXPECT_TRUE(data == large) << "pass " << pass << ": " << data.size() << " of "
                                   << large.size() << " bytes";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kShortTimeoutMs + 10));
    }
    EXPECT_FALSE(fs::exists(main_ + ".new"));
    EXPECT_FALSE(fs::exists(main_ + ".tmp"));
    ASSERT_EQ(set.Write(small, got), results::kOk);
    version = got + 1;
  }
}

// A writer that died while copying the main file to the backup left a part
// of it there; the repair removes it, so that a reader falling back on the
// backup while the next writer holds the main file never takes it for a
// version. A whole copy stays.
TEST_F(SharedFileSetTest, TheRepairRemovesABackupCutShortByADeadWriter) {
  const Bytes main = {0x01, 0x00, 0x00, 0x08, 0, 0, 0, 2, 't', 'w', 'o'};
  const struct {
    std::size_t kept;  // bytes of the main file that reached the backup
    bool stays;
  } kCases[] = {{0, false}, {5, false}, {10, false}, {main.size(), true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.kept << " bytes copied");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteRaw(main_, main);
    WriteRaw(main_ + ".bak", Bytes(main.begin(), main.begin() + static_cast<long>(c.kept)));
    LeaveStaleLock();
    auto set = Set();
    Bytes data;
    std::uint32_t version = 0;
    ASSERT_EQ(set.Read(data, version), results::kOk);
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(data, Data("two"));
    EXPECT_FALSE(fs::exists(main_ + ".new"));
    EXPECT_EQ(fs::exists(main_ + ".bak"), c.stays);
    FileHandle writer;  // the next writer, holding the main file
    ASSERT_EQ(writer.Create(std::u16string(main_.begin(), main_.end()), file_flags::ReadAccess,
                            file_flags::OpenExisting, file_flags::Normal),
              results::kOk);
    const result_t read = set.Read(data, version);
    if (c.stays) {
      ASSERT_EQ(read, results::kOk);
      EXPECT_EQ(data, Data("two"));
    } else {
      EXPECT_NE(read, results::kOk) << "version " << version << ", " << data.size() << " bytes";
    }
  }
}

// A first version whose write fails midway (here the file size limit cuts
// the write short) takes its file with it: the next write starts afresh.
TEST_F(SharedFileSetTest, AFailedFirstWriteLeavesNoFile) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{4, 4};
    if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    auto set = Set();
    ::_exit(set.Write(Data("longer than four bytes"), 0) == results::kOk ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the write did not fail";
  EXPECT_FALSE(fs::exists(main_));
  EXPECT_FALSE(fs::exists(main_ + ".new"));
  auto set = Set();
  Bytes data;
  std::uint32_t version = 0;
  EXPECT_EQ(set.Read(data, version), results::kPathNotFound);
  ASSERT_EQ(set.Write(Data("short"), 0), results::kOk);
  ASSERT_EQ(set.Read(data, version), results::kOk);
  EXPECT_EQ(version, 1u);
  EXPECT_EQ(data, Data("short"));
}

TEST_F(SharedFileSetTest, AStaleLockWithoutMainFileRestoresTheBackup) {
  const Bytes backup = {0x01, 0x00, 0x00, 0x08, 0, 0, 0, 4, 'b'};
  WriteRaw(main_ + ".bak", backup);
  LeaveStaleLock();
  auto set = Set();
  Bytes data;
  std::uint32_t version = 0;
  ASSERT_EQ(set.Read(data, version), results::kOk);
  EXPECT_EQ(version, 4u);
  EXPECT_EQ(data, Data("b"));
  EXPECT_FALSE(fs::exists(main_ + ".new"));
  EXPECT_EQ(set.Write(Data("c"), 4), results::kOk);

  fs::remove(main_);
  LeaveStaleLock();
  EXPECT_EQ(set.Write(Data("d"), 4), results::kOk);  // the write recovers too
  ASSERT_EQ(set.Read(data, version), results::kOk);
  EXPECT_EQ(version, 5u);
}

TEST_F(SharedFileSetTest, TwoProcessesWritingOneFile) {
  {
    auto set = Set();
    ASSERT_EQ(set.Write(Data("start"), 0), results::kOk);
  }
  constexpr int kRounds = 200;
  int pipes[2][2];
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(pipe(pipes[c]), 0);
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      auto set = Set();
      int successes = 0, bad = 0, last_bad = 0;
      for (int i = 0; i < kRounds; ++i) {
        Bytes data;
        std::uint32_t version = 0;
        const result_t rr = set.Read(data, version);
        if (rr != results::kOk) continue;
        // A reader sees a whole file: the content names its own version.
        if (version > 1 && data != Data("v" + std::to_string(version))) ++bad, last_bad = 1;
        const result_t w = set.Write(Data("v" + std::to_string(version + 1)), version);
        if (w == results::kOk)
          ++successes;
        else if (w != results::kInvalidVersion && w != results::kLocked)
          ++bad, last_bad = w;
      }
      const int report[3] = {successes, bad, last_bad};
      if (write(pipes[c][1], report, sizeof report) != sizeof report) ::_exit(2);
      ::_exit(0);
    }
    close(pipes[c][1]);
  }
  int total = 0;
  for (int c = 0; c < 2; ++c) {
    int report[3] = {0, 0, 0};
    ASSERT_EQ(read(pipes[c][0], report, sizeof report), static_cast<ssize_t>(sizeof report));
    close(pipes[c][0]);
    int status = 0;
    waitpid(children[c], &status, 0);
    EXPECT_EQ(report[1], 0) << "child " << c << ", last unexpected answer " << std::hex << report[2];
    total += report[0];
  }
  auto set = Set();
  Bytes data;
  std::uint32_t version = 0;
  ASSERT_EQ(set.Read(data, version), results::kOk);
  EXPECT_EQ(version, 1u + static_cast<std::uint32_t>(total));  // each success moved it by one
  EXPECT_GT(total, 0);
}

}  // namespace
}  // namespace zun::filesystem_services
