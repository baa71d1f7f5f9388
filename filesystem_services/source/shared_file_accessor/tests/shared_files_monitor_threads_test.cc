// The shared-files monitor on the thread manager's thread, through the
// factory and its accessors: who hears of which write, pairs released while
// they are being called, the watches, a full kernel queue.
#include "filesystem_services/source/shared_file_accessor/shared_files_monitor.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "filesystem_services/source/shared_file_accessor/shared_file_accessor.h"
#include "filesystem_services/source/shared_file_accessor/shared_file_set.h"
#include "zun/rtl/live_objects.h"
#include "zun/source/system/threads/tests/thread_test_support.h"

namespace zun::filesystem_services {
namespace {

namespace fs = std::filesystem;
using zun::testing::Eventually;
using zun::testing::Gate;

// Counts its calls and the accessors it was called with; runs `on_call`
// first. Built with new and deleted by its last Release, so a call after
// that is a use after free.
class Subscriber final : public HeapObject<Subscriber, ISharedFileSubscriber> {
 public:
  explicit Subscriber(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
  ~Subscriber() {
    if (destroyed_) destroyed_->fetch_add(1);
  }
  result_t OnFileWritten(ISharedFileAccessor* accessor) override {
    if (on_call) on_call(accessor);
    last_accessor.store(accessor);
    calls.fetch_add(1);
    return result.load();
  }

  std::function<void(ISharedFileAccessor*)> on_call;
  std::atomic<int> calls{0};
  std::atomic<ISharedFileAccessor*> last_accessor{nullptr};
  std::atomic<result_t> result{results::kOk};

 private:
  std::atomic<int>* destroyed_;
};

InterfacePtr<Subscriber> NewSubscriber(std::atomic<int>* destroyed = nullptr) {
  return InterfacePtr<Subscriber>::Adopt(new Subscriber(destroyed));
}

class SharedFilesMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("sfm-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "one");
    fs::create_directories(dir_ / "two");
    manager_ = zun::testing::StartManager(locator_, 8);
    factory_ = NewFactory();
  }
  void TearDown() override {
    const bool started = static_cast<bool>(monitor_);
    monitor_ = nullptr;
    factory_ = nullptr;
    // The factory's end waited for the monitor's loop.
    if (started) {
      EXPECT_TRUE(locator_.tracer.Holds("temporary_trace: monitor run finished"));
    }
    locator_.manager = nullptr;
    manager_->Release();
    fs::remove_all(dir_);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
    EXPECT_EQ(LiveObjects::Count(), live_before_);
  }

  InterfacePtr<ISharedFileAccessorFactory> NewFactory() {
    IObjectFactory* factory = nullptr;
    EXPECT_EQ(GetSharedFileAccessorFactory(class_ids::kSharedFileAccessorFactory, &factory),
              results::kOk);
    InterfacePtr<ISharedFileAccessorFactory> made;
    EXPECT_EQ(factory->CreateInstance(&locator_, ISharedFileAccessorFactory::kIid, made.OutVoid()),
              results::kOk);
    return made;
  }
  std::u16string Path(const std::string& relative) const {
    const std::string p = (dir_ / relative).string();
    return std::u16string(p.begin(), p.end());
  }
  InterfacePtr<ISharedFileAccessor> Accessor(const std::string& relative) {
    InterfacePtr<ISharedFileAccessor> accessor;
    EXPECT_EQ(factory_->CreateAccessor(Path(relative).c_str(), 1000, accessor.Out()), results::kOk);
    return accessor;
  }
  // Writes once more: reads the version first (0 for a new file).
  static result_t WriteNext(ISharedFileAccessor* accessor, std::uint8_t byte) {
    PodVector<std::uint8_t> data;
    std::uint32_t version = 0;
    if (result_t r = accessor->Read(&data, &version); Failed(r) && r != results::kPathNotFound)
      return r;
    data.clear();
    data.push_back(byte);
    return accessor->Write(&data, version);
  }
  // The factory's monitor, for its tables.
  SharedFilesMonitor* Monitor() {
    if (!monitor_) {
      InterfacePtr<ISharedFilesMonitorProvider> provider;
      EXPECT_EQ(factory_->QueryInterface(ISharedFilesMonitorProvider::kIid, provider.OutVoid()),
                results::kOk);
      EXPECT_EQ(provider->GetMonitor(monitor_.Out()), results::kOk);
    }
    return static_cast<SharedFilesMonitor*>(monitor_.get());
  }

  const std::uint32_t live_before_ = LiveObjects::Count();
  fs::path dir_;
  zun::testing::ThreadServicesLocator locator_;
  services::ThreadManager* manager_ = nullptr;
  InterfacePtr<ISharedFileAccessorFactory> factory_;
  InterfacePtr<ISharedFilesMonitor> monitor_;
};

TEST_F(SharedFilesMonitorTest, EachCompletedWriteNotifiesEachSubscriberOfThatFileOnce) {
  auto a = Accessor("one/a");
  auto a_too = Accessor("one/a");
  auto b = Accessor("one/b");
  auto on_a = NewSubscriber(), on_a_too = NewSubscriber(), on_b = NewSubscriber();
  ASSERT_EQ(a->Subscribe(on_a.get()), results::kOk);
  EXPECT_EQ(a->Subscribe(on_a.get()), results::kOk);  // still one pair
  ASSERT_EQ(a_too->Subscribe(on_a_too.get()), results::kOk);
  ASSERT_EQ(b->Subscribe(on_b.get()), results::kOk);

  // Back to back: the monitor may read all three at once.
  for (std::uint8_t i = 0; i < 3; ++i) ASSERT_EQ(WriteNext(a.get(), i), results::kOk);
  ASSERT_EQ(WriteNext(b.get(), 9), results::kOk);
  // The records come in order: once b's write is told, a's are.
  ASSERT_TRUE(Eventually([&] { return on_b->calls.load() == 1; }));
  EXPECT_EQ(on_a->calls.load(), 3);
  EXPECT_EQ(on_a_too->calls.load(), 3);
  EXPECT_EQ(on_a->last_accessor.load(), a.get());
  EXPECT_EQ(on_a_too->last_accessor.load(), a_too.get());
  EXPECT_EQ(on_b->last_accessor.load(), b.get());

  // A failing subscriber is traced and the others still hear.
  on_a->result = results::kUnspecified;
  ASSERT_EQ(WriteNext(a.get(), 7), results::kOk);
  ASSERT_TRUE(Eventually([&] { return on_a_too->calls.load() == 4; }));
  ASSERT_TRUE(Eventually([&] { return on_a->calls.load() == 4; }));
  EXPECT_TRUE(Eventually([&] {
    return locator_.tracer.Holds("sfa\t[windows/monitor_win_impl:") &&
           locator_.tracer.Holds("Notification failed with error: 0x8000004b");
  }));

  EXPECT_EQ(a->Unsubscribe(on_a.get()), results::kOk);
  EXPECT_EQ(a_too->Unsubscribe(on_a_too.get()), results::kOk);
  EXPECT_EQ(b->Unsubscribe(on_b.get()), results::kOk);
}

TEST_F(SharedFilesMonitorTest, CreationsAndRenamesNotifyNobody) {
  auto a = Accessor("one/a");
  auto b = Accessor("one/b");
  auto on_a = NewSubscriber(), on_b = NewSubscriber();
  ASSERT_EQ(a->Subscribe(on_a.get()), results::kOk);
  ASSERT_EQ(b->Subscribe(on_b.get()), results::kOk);
  const std::string lock = (dir_ / "one/a.new").string();
  std::ofstream((dir_ / "one/other").string()) << "x";
  std::ofstream(lock) << "";
  ASSERT_EQ(std::rename(lock.c_str(), (dir_ / "one/moved").string().c_str()), 0);
  ASSERT_EQ(std::rename((dir_ / "one/other").string().c_str(), lock.c_str()), 0);
  ASSERT_EQ(std::rename(lock.c_str(), (dir_ / "one/back").string().c_str()), 0);
  // The same name in another directory is another file.
  std::ofstream((dir_ / "two/a.new").string()) << "";
  fs::remove(dir_ / "two/a.new");
  ASSERT_EQ(WriteNext(b.get(), 1), results::kOk);
  ASSERT_TRUE(Eventually([&] { return on_b->calls.load() == 1; }));
  EXPECT_EQ(on_a->calls.load(), 0);
  EXPECT_EQ(a->Unsubscribe(on_a.get()), results::kOk);
  EXPECT_EQ(b->Unsubscribe(on_b.get()), results::kOk);
}

TEST_F(SharedFilesMonitorTest, ASubscriberReleasedDuringItsDispatchIsSafe) {
  std::atomic<int> destroyed{0};
  auto first = NewSubscriber(&destroyed), second = NewSubscriber(&destroyed);
  Subscriber* second_raw = second.get();
  // The first call ends both subscriptions: with them the monitor's last
  // references to both subscribers and to the accessor.
  Subscriber* first_raw = first.get();
  first->on_call = [first_raw, second_raw](ISharedFileAccessor* accessor) {
    EXPECT_EQ(accessor->Unsubscribe(second_raw), results::kOk);
    EXPECT_EQ(accessor->Unsubscribe(first_raw), results::kOk);
  };
  {
    auto a = Accessor("one/a");
    ASSERT_EQ(a->Subscribe(first.get()), results::kOk);
    ASSERT_EQ(a->Subscribe(second.get()), results::kOk);
  }
  first = nullptr;
  second = nullptr;
  EXPECT_EQ(destroyed.load(), 0);  // the monitor holds them, and the accessor
  // Written through the files alone: no one but the monitor holds an
  // accessor.
  const std::u16string path = Path("one/a");
  SharedFileSet files(path, 1000, &locator_.tracer);
  ASSERT_EQ(files.Write(std::vector<std::uint8_t>{1}, 0), results::kOk);
  ASSERT_TRUE(Eventually([&] { return destroyed.load() == 2; }));
  EXPECT_EQ(Monitor()->watched_directories(), 0u);
}

TEST_F(SharedFilesMonitorTest, TheLastReleaseOnTheMonitorsThreadEndsTheFactory) {
  std::atomic<int> destroyed{0};
  auto subscriber = NewSubscriber(&destroyed);
  subscriber->on_call = [raw = subscriber.get()](ISharedFileAccessor* accessor) {
    accessor->Unsubscribe(raw);
  };
  {
    auto a = Accessor("one/a");
    ASSERT_EQ(a->Subscribe(subscriber.get()), results::kOk);
  }
  subscriber = nullptr;
  // The accessor holds the factory: it goes with the dispatch's copy, on
  // the monitor's own thread, which then stops without waiting for itself.
  factory_ = nullptr;
  SharedFileSet files(Path("one/a"), 1000, &locator_.tracer);
  ASSERT_EQ(files.Write(std::vector<std::uint8_t>{1}, 0), results::kOk);
  ASSERT_TRUE(Eventually([&] { return destroyed.load() == 1; }));
  EXPECT_TRUE(Eventually([&] { return locator_.tracer.Holds("temporary_trace: monitor run finished"); }));
  factory_ = NewFactory();  // for TearDown
}

TEST_F(SharedFilesMonitorTest, RemovingTheLastPairOfADirectoryRemovesItsWatch) {
  auto a = Accessor("one/a");
  auto b = Accessor("one/b");
  auto c = Accessor("two/c");
  auto on_a = NewSubscriber(), on_b = NewSubscriber(), on_c = NewSubscriber();
  ASSERT_EQ(a->Subscribe(on_a.get()), results::kOk);
  ASSERT_EQ(b->Subscribe(on_b.get()), results::kOk);
  ASSERT_EQ(c->Subscribe(on_c.get()), results::kOk);
  SharedFilesMonitor* monitor = Monitor();
  EXPECT_EQ(monitor->watched_directories(), 2u);
  EXPECT_EQ(monitor->kernel_watches(), 2);

  EXPECT_EQ(a->Unsubscribe(on_a.get()), results::kOk);
  EXPECT_EQ(monitor->kernel_watches(), 2);
  // Pairs that are not subscribed change nothing.
  EXPECT_EQ(a->Unsubscribe(on_a.get()), results::kNotFound);
  EXPECT_TRUE(locator_.tracer.Holds(
      "SharedFilesMonitor - no files is monitored in this directory:" + (dir_ / "one").string()));
  EXPECT_EQ(b->Unsubscribe(on_a.get()), results::kNotFound);
  EXPECT_TRUE(locator_.tracer.Holds(
      "SharedFilesMonitor::Unsibscribe - no such (accessor, subscriber) pair subscribed"));
  EXPECT_EQ(monitor->watched_directories(), 2u);

  EXPECT_EQ(b->Unsubscribe(on_b.get()), results::kOk);
  EXPECT_EQ(monitor->watched_directories(), 1u);
  EXPECT_EQ(monitor->kernel_watches(), 1);
  ASSERT_EQ(WriteNext(a.get(), 1), results::kOk);
  ASSERT_EQ(WriteNext(c.get(), 1), results::kOk);
  ASSERT_TRUE(Eventually([&] { return on_c->calls.load() == 1; }));
  EXPECT_EQ(on_a->calls.load() + on_b->calls.load(), 0);

  EXPECT_EQ(c->Unsubscribe(on_c.get()), results::kOk);
  EXPECT_EQ(monitor->watched_directories(), 0u);
  EXPECT_EQ(monitor->kernel_watches(), 0);
  // Watched again from scratch.
  ASSERT_EQ(a->Subscribe(on_a.get()), results::kOk);
  ASSERT_EQ(WriteNext(a.get(), 2), results::kOk);
  ASSERT_TRUE(Eventually([&] { return on_a->calls.load() == 1; }));
  EXPECT_EQ(a->Unsubscribe(on_a.get()), results::kOk);
}

TEST_F(SharedFilesMonitorTest, LostChangesNotifyEverySubscriberOnce) {
  int limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  if (limit <= 0 || limit > 200000) GTEST_SKIP() << "queue limit " << limit;
  auto a = Accessor("one/a");
  auto b = Accessor("one/b");
  auto c = Accessor("two/c");
  auto on_a = NewSubscriber(), on_b = NewSubscriber(), on_c = NewSubscriber();
  Gate held, release;
  on_a->on_call = [&](ISharedFileAccessor*) {
    if (on_a->calls.load() == 0) {
      held.Open();
      release.Wait();
    }
  };
  ASSERT_EQ(a->Subscribe(on_a.get()), results::kOk);
  ASSERT_EQ(b->Subscribe(on_b.get()), results::kOk);
  ASSERT_EQ(c->Subscribe(on_c.get()), results::kOk);
  ASSERT_EQ(WriteNext(a.get(), 1), results::kOk);
  held.Wait();
  // The monitor is held in a's call while the kernel's queue fills up.
  const std::string name = (dir_ / "one/f").string();
  for (int i = 0; i <= limit / 2; ++i) {
    std::FILE* f = std::fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(::unlink(name.c_str()), 0);
  }
  release.Open();
  ASSERT_TRUE(Eventually([&] { return on_b->calls.load() == 1; }));
  ASSERT_EQ(WriteNext(c.get(), 1), results::kOk);
  ASSERT_TRUE(Eventually([&] { return on_c->calls.load() == 2; }));
  EXPECT_EQ(on_a->calls.load(), 2);
  EXPECT_EQ(on_b->calls.load(), 1);
  for (auto& [accessor, subscriber] :
       {std::pair{a.get(), on_a.get()}, {b.get(), on_b.get()}, {c.get(), on_c.get()}})
    EXPECT_EQ(accessor->Unsubscribe(subscriber), results::kOk);
}

TEST_F(SharedFilesMonitorTest, SubscribeRefusals) {
  fs::create_directories(dir_ / "two/gone");
  auto a = Accessor("two/gone/a");
  ASSERT_TRUE(a);
  fs::remove(dir_ / "two/gone");
  auto subscriber = NewSubscriber();
  EXPECT_EQ(a->Subscribe(subscriber.get()), results::kFileNotFound);
  EXPECT_TRUE(locator_.tracer.Holds("Couldn't watch directory"));
  EXPECT_EQ(a->Subscribe(nullptr), results::kInvalidArgument);
  EXPECT_EQ(a->Unsubscribe(nullptr), results::kInvalidArgument);
  EXPECT_EQ(Monitor()->watched_directories(), 0u);
}

// Forked children, each waited for within a bound. However the test ends,
// a child still running is killed and reaped: neither it nor the output
// pipes it inherited outlive the test.
class Children {
 public:
  Children() = default;
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;
  ~Children() {
    for (pid_t child : running_) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }
  void Add(pid_t child) { running_.push_back(child); }

  // Whether every child exited with 0 by `deadline`; one still running then
  // is killed.
  ::testing::AssertionResult AllExitCleanlyBy(std::chrono::steady_clock::time_point deadline) {
    while (!running_.empty()) {
      const pid_t child = running_.back();
      int status = 0;
      const pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
      }
      running_.pop_back();
      if (done != child) return ::testing::AssertionFailure() << "child " << child << " did not end in time";
      if (!WIFEXITED(status))
        return ::testing::AssertionFailure() << "child " << child << " ended by signal " << WTERMSIG(status);
      if (WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "child " << child << " exited with " << WEXITSTATUS(status);
    }
    return ::testing::AssertionSuccess();
  }

 private:
  std::vector<pid_t> running_;
};

// Two processes write one file; the monitor in this one tells every removal
// of the lock file once: each completed write, and each write that took the
// lock and then gave up (a newer version, a reader in the main file).
TEST(SharedFilesMonitorProcessTest, WritesOfTwoOtherProcessesAreEachToldOnce) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("sfm-proc-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string main = (dir / "shared").string();
  const std::u16string path(main.begin(), main.end());
  constexpr int kWrites = 20;
  // The bounds only keep a set that can no longer be written from hanging
  // the suite; the writes take a fraction of a second. A child gives up on
  // its own first (exit 3), so that none outlives a parent that was killed.
  using Clock = std::chrono::steady_clock;
  constexpr auto kChildGivesUp = std::chrono::seconds(20);
  constexpr auto kParentWaits = std::chrono::seconds(30);
  // Forked before any thread is started; they wait for the byte, and see
  // the end of the pipe when this process goes first.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  Children children;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(go[1]);
      char byte;
      if (::read(go[0], &byte, 1) != 1) ::_exit(255);
      zun::testing::TestTracer tracer;
      SharedFileSet files(path, 60000, &tracer);
      const auto give_up = Clock::now() + kChildGivesUp;
      for (int done = 0; done < kWrites;) {
        if (Clock::now() > give_up) ::_exit(3);
        std::vector<std::uint8_t> data;
        std::uint32_t version = 0;
        files.Read(data, version);
        if (files.Write(std::vector<std::uint8_t>{1, 2}, version) == results::kOk) ++done;
      }
      ::_exit(0);
    }
    ASSERT_GT(child, 0);
    children.Add(child);
  }
  ::close(go[0]);
  {
    zun::testing::ThreadServicesLocator locator;
    services::ThreadManager* manager = zun::testing::StartManager(locator, 4);
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetSharedFileAccessorFactory(class_ids::kSharedFileAccessorFactory, &factory),
              results::kOk);
    InterfacePtr<ISharedFileAccessorFactory> accessors;
    ASSERT_EQ(factory->CreateInstance(&locator, ISharedFileAccessorFactory::kIid,
                                      accessors.OutVoid()),
              results::kOk);
    InterfacePtr<ISharedFileAccessor> accessor;
    ASSERT_EQ(accessors->CreateAccessor(path.c_str(), 60000, accessor.Out()), results::kOk);
    auto subscriber = NewSubscriber();
    ASSERT_EQ(accessor->Subscribe(subscriber.get()), results::kOk);
    // The kernel's own count of the lock's removals.
    auto removals = platform::DirectoryWatcher::Create();
    ASSERT_GE(removals->AddWatch(dir.string().c_str()), 0);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ASSERT_TRUE(children.AllExitCleanlyBy(Clock::now() + kParentWaits));
    platform::DirectoryChanges changes;
    ASSERT_TRUE(removals->ReadChanges(changes));
    ASSERT_FALSE(changes.overflowed);
    int removed = 0;
    for (const auto& r : changes.removed) removed += r.name == "shared.new";
    EXPECT_GE(removed, 2 * kWrites);
    EXPECT_TRUE(Eventually([&] { return subscriber->calls.load() == removed; }));
    EXPECT_EQ(subscriber->calls.load(), removed);
    EXPECT_EQ(accessor->Unsubscribe(subscriber.get()), results::kOk);
    accessor = nullptr;
    accessors = nullptr;
    locator.manager = nullptr;
    manager->Release();
  }
  ::close(go[1]);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zun::filesystem_services
