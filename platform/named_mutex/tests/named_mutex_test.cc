/*
 * Exercises the mutex through its public handle and, for named ones, through the segment left in
 * the system. Ownership belongs to a thread, so checks for "is it taken" run on a helper thread,
 * and checks across processes fork a child that opens the name itself. Tests that apply to both
 * kinds loop over kKinds. Names come from UniqueName, and a forked child uses the one its parent
 * drew before the fork.
 */
#include "platform/named_mutex/named_mutex.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/named_mutex/segment_name.h"

namespace zun::platform {
namespace {

// Names unique to this process and test, so that parallel runs (and other
// users of the machine) never share a mutex with us.
std::string UniqueName(const char* tag) {
  // The process id separates parallel runs and the counter separates calls within one run, so the
  // same tag can be used twice.
  static std::atomic<int> counter{0};
  return "zun-test/" + std::to_string(::getpid()) + "/" + std::to_string(counter++) + "/" + tag;
}

std::string SegmentOf(const std::string& name) {
  char out[kMutexSegmentNameSize];
  EXPECT_TRUE(MutexSegmentName(name, ::geteuid(), out));
  return out;
}

// Probes with a plain open and takes no flock, so looking does not count as being an opener of the
// segment.
bool SegmentExists(const std::string& name) {
  const int fd = ::shm_open(SegmentOf(name).c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Runs `body` on another thread and answers what it answered.
template <class F>
auto OnOtherThread(F body) {
  // The join makes the result visible here and guarantees that the thread has ended on return; a
  // mutex it took and did not release is abandoned by then.
  decltype(body()) result{};
  std::thread([&] { result = body(); }).join();
  return result;
}

// A probe that leaves the mutex free again if it could take it. It has to run on another thread,
// because a wait by the owner would succeed and only deepen the recursion. Taking an abandoned
// mutex here uses up the kAbandoned answer.
WaitOutcome TryFromOtherThread(NamedMutex& mutex) {
  return OnOtherThread([&] {
    const WaitOutcome outcome = mutex.Wait(0);
    if (outcome == WaitOutcome::kSignaled || outcome == WaitOutcome::kAbandoned) mutex.Release();
    return outcome;
  });
}

// One row per kind of mutex; the label goes into the failure trace and into the name.
struct Kind {
  const char* label;
  bool named;
};
constexpr Kind kKinds[] = {{"unnamed", false}, {"named", true}};

std::unique_ptr<NamedMutex> Make(const Kind& kind) {
  const std::string name = UniqueName(kind.label);
  return NamedMutex::Create(kind.named ? name.c_str() : nullptr);
}

TEST(MutexSegmentName, IsOneBoundedComponentWhateverTheName) {
  // Exactly at the length limit, and made only of characters that may not appear in a path
  // component.
  const std::string long_name(kMaxMutexNameBytes, '/');
  const char* kNames[] = {"a", "Global\\zun/lock", "../../etc/passwd", "\xc3\xa9t\xc3\xa9 \x01",
                          long_name.c_str()};
  for (const char* name : kNames) {
    char out[kMutexSegmentNameSize];
    ASSERT_TRUE(MutexSegmentName(name, 1000, out)) << name;
    const std::string segment = out;
    EXPECT_EQ(segment.rfind("/zun.mutex.1000.", 0), 0u) << segment;
    EXPECT_EQ(segment.find('/', 1), std::string::npos) << segment;
    // The sum is 63, the bound for a ten-digit user id. With the four digits of 1000 the longest
    // name here is 57 characters.
    EXPECT_LE(segment.size(), 11u + 10 + 1 + 16 + 1 + kMutexSegmentPrefixLength) << segment;
  }
}

TEST(MutexSegmentName, DependsOnTheWholeNameAndTheUser) {
  // Forty equal characters go past the 24 that are copied, so the names ending in "1" and "2" get
  // the same readable part and differ only in the hash.
  const std::string base(40, 'x');
  char a[kMutexSegmentNameSize], b[kMutexSegmentNameSize], c[kMutexSegmentNameSize];
  ASSERT_TRUE(MutexSegmentName(base + "1", 1000, a));
  ASSERT_TRUE(MutexSegmentName(base + "2", 1000, b));
  ASSERT_TRUE(MutexSegmentName(base + "1", 1001, c));
  EXPECT_STRNE(a, b);
  EXPECT_STRNE(a, c);
  // A marker text, to show that both refusals return before writing anything.
  char out[kMutexSegmentNameSize] = "untouched";
  EXPECT_FALSE(MutexSegmentName("", 1000, out));
  EXPECT_FALSE(MutexSegmentName(std::string(kMaxMutexNameBytes + 1, 'x'), 1000, out));
  EXPECT_STREQ(out, "untouched");
}

TEST(NamedMutex, SameNameFromTwoObjectsIsOneMutex) {
  const std::string name = UniqueName("shared");
  // A leftover value, so that reading 0 afterwards proves that Create sets the last error on
  // success too.
  SetLastError(99);
  auto a = NamedMutex::Create(name.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), kErrorSuccess);
  auto b = NamedMutex::Create(name.c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);

  ASSERT_EQ(a->Wait(kInfinite), WaitOutcome::kSignaled);
  // Locked through one handle and probed through the other: a timeout is possible only if both
  // lead to the same core.
  EXPECT_EQ(TryFromOtherThread(*b), WaitOutcome::kTimeout);
  ASSERT_TRUE(a->Release());
  EXPECT_EQ(TryFromOtherThread(*b), WaitOutcome::kSignaled);
}

TEST(NamedMutex, DifferentNamesAndUnnamedMutexesAreIndependent) {
  auto named = NamedMutex::Create(UniqueName("one").c_str());
  auto other = NamedMutex::Create(UniqueName("two").c_str());
  auto unnamed = NamedMutex::Create(nullptr);
  auto empty = NamedMutex::Create("");
  ASSERT_TRUE(named && other && unnamed && empty);
  ASSERT_EQ(named->Wait(0), WaitOutcome::kSignaled);
  ASSERT_EQ(unnamed->Wait(0), WaitOutcome::kSignaled);
  // Two mutexes are held while the other two are probed; a probe would time out if its mutex
  // shared a core with a held one.
  EXPECT_EQ(TryFromOtherThread(*other), WaitOutcome::kSignaled);
  EXPECT_EQ(TryFromOtherThread(*empty), WaitOutcome::kSignaled);
  EXPECT_TRUE(named->Release());
  EXPECT_TRUE(unnamed->Release());
}

TEST(NamedMutex, OwnerWaitsAgainAndMustReleaseEveryTime) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.label);
    auto mutex = Make(kind);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(mutex->Wait(kInfinite), WaitOutcome::kSignaled);
    ASSERT_EQ(mutex->Wait(0), WaitOutcome::kSignaled);
    ASSERT_EQ(mutex->Wait(10), WaitOutcome::kSignaled);
    // Three waits need three releases: the probe times out with 3, 2 and 1 still held, and
    // succeeds only after the loop.
    for (int held = 3; held > 0; --held) {
      EXPECT_EQ(TryFromOtherThread(*mutex), WaitOutcome::kTimeout) << held;
      ASSERT_TRUE(mutex->Release());
    }
    EXPECT_EQ(TryFromOtherThread(*mutex), WaitOutcome::kSignaled);
    SetLastError(0);
    // A fourth release has no wait to undo, so the former owner is refused like any other thread.
    EXPECT_FALSE(mutex->Release());
    EXPECT_EQ(GetLastError(), kErrorNotOwner);
  }
}

TEST(NamedMutex, ReleaseByAThreadThatDoesNotOwnItFailsWith288) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.label);
    auto mutex = Make(kind);
    ASSERT_NE(mutex, nullptr);
    // Reads the last error on the thread that made the failing call, before that thread ends, and
    // hands both values back together.
    auto release_elsewhere = [&] {
      return OnOtherThread([&] {
        SetLastError(0);
        const bool released = mutex->Release();
        return std::make_pair(released, GetLastError());
      });
    };
    EXPECT_EQ(release_elsewhere(), std::make_pair(false, kErrorNotOwner));  // nobody owns it
    ASSERT_EQ(mutex->Wait(kInfinite), WaitOutcome::kSignaled);
    EXPECT_EQ(release_elsewhere(), std::make_pair(false, kErrorNotOwner));
    // The refused release must not have lowered the owner's count or freed the mutex.
    EXPECT_EQ(TryFromOtherThread(*mutex), WaitOutcome::kTimeout);  // still ours
    EXPECT_TRUE(mutex->Release());
  }
}

TEST(NamedMutex, TimedWaitRunsOutWhileAnotherThreadOwnsIt) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.label);
    auto mutex = Make(kind);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(mutex->Wait(kInfinite), WaitOutcome::kSignaled);
    // A short but nonzero timeout, so the wait really has to run out, unlike the zero-timeout
    // probes elsewhere.
    EXPECT_EQ(OnOtherThread([&] { return mutex->Wait(20); }), WaitOutcome::kTimeout);
    EXPECT_TRUE(mutex->Release());
  }
}

TEST(NamedMutex, ThreadEndingWhileOwningItAbandonsIt) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.label);
    auto mutex = Make(kind);
    ASSERT_NE(mutex, nullptr);
    // The helper takes the mutex and ends without releasing it; the join inside OnOtherThread
    // means it is gone before the next wait starts.
    ASSERT_EQ(OnOtherThread([&] { return mutex->Wait(kInfinite); }), WaitOutcome::kSignaled);
    EXPECT_EQ(mutex->Wait(kInfinite), WaitOutcome::kAbandoned);
    EXPECT_EQ(TryFromOtherThread(*mutex), WaitOutcome::kTimeout);  // the waiter owns it
    EXPECT_TRUE(mutex->Release());
    // kAbandoned is reported once: after the new owner's release, the next wait is a plain
    // kSignaled.
    EXPECT_EQ(mutex->Wait(0), WaitOutcome::kSignaled);  // and it is an ordinary mutex again
    EXPECT_TRUE(mutex->Release());
  }
}

TEST(NamedMutex, AnotherProcessSeesItOwned) {
  const std::string name = UniqueName("process");
  auto mutex = NamedMutex::Create(name.c_str());
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(mutex->Wait(kInfinite), WaitOutcome::kSignaled);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens its own handle instead of using the inherited one. It leaves through _exit,
    // which skips destructors and exit handlers, so it does not tear down its copy of the parent's
    // state.
    auto own = NamedMutex::Create(name.c_str());
    ::_exit(own && own->Wait(0) == WaitOutcome::kTimeout ? 0 : 1);
  }
  int status = 0;
  // The parent keeps the mutex until the child has finished, so the child cannot find it free by
  // chance.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(mutex->Release());
}

TEST(NamedMutex, OwnerProcessKilledAbandonsItToTheNextWaiter) {
  const std::string name = UniqueName("killed");
  auto mutex = NamedMutex::Create(name.c_str());
  ASSERT_NE(mutex, nullptr);
  // The pipe tells the parent when the child owns the mutex; a kill before that would leave
  // nothing to abandon.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    auto own = NamedMutex::Create(name.c_str());
    // The wait is bounded, so if the mutex cannot be had the child reports 'n' and the parent does
    // not hang in read.
    const char taken = own && own->Wait(5000) == WaitOutcome::kSignaled ? 'y' : 'n';
    if (::write(pipe_fds[1], &taken, 1) != 1) ::_exit(1);
    for (;;) ::pause();  // owns the mutex until killed
  }
  ::close(pipe_fds[1]);
  // With the parent's write end closed, a child that dies early gives end of file, and the read
  // returns 0 where it would otherwise block.
  char taken = 0;
  EXPECT_EQ(::read(pipe_fds[0], &taken, 1), 1);
  ::close(pipe_fds[0]);
  EXPECT_EQ(taken, 'y');
  ::kill(child, SIGKILL);
  int status = 0;
  // Reaping the child first ensures that it is dead, and its ownership over, before the wait
  // below.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(mutex->Wait(kInfinite), WaitOutcome::kAbandoned);
  EXPECT_EQ(TryFromOtherThread(*mutex), WaitOutcome::kTimeout);
  EXPECT_TRUE(mutex->Release());
  EXPECT_EQ(mutex->Wait(0), WaitOutcome::kSignaled);
  EXPECT_TRUE(mutex->Release());
  // The dead child's open counted for nothing: the last close here removes it.
  mutex.reset();
  EXPECT_FALSE(SegmentExists(name));
}

TEST(NamedMutex, ProcessesOpeningAndClosingItAtOnceStillShareOneMutex) {
  // Every child opens the name, takes the mutex once and closes it again, so
  // segments are created, set up and removed while others open them: a
  // second segment under the name would show as a lost update.
  constexpr int kChildren = 8;
  constexpr int kRounds = 2000;
  const std::string name = UniqueName("churn");
  // Shared and anonymous, so that parent and children count in the same memory; a private mapping
  // would be copied at the fork and each child would count alone.
  void* shared =
      ::mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  // volatile only forces a real load and store each time; keeping the children out of each other's
  // way is the job of the mutex under test.
  volatile long* counter = static_cast<volatile long*>(shared);
  // A starting gate: nothing is ever written, and the readers wake when the last write end is
  // closed. Each child therefore closes its own copy first, and the parent closes its copy after
  // the last fork.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(gate[1]);
      char byte;
      if (::read(gate[0], &byte, 1) != 0) ::_exit(2);  // all start together, at end of file
      for (int round = 0; round < kRounds; ++round) {
        // The handle is closed at the end of every round. The parent holds none, so the segment
        // can disappear and be created again between any two rounds.
        auto mutex = NamedMutex::Create(name.c_str());
        if (!mutex) ::_exit(3);
        // kAbandoned counts as a failure too, since each child releases the mutex before it closes
        // its handle.
        if (mutex->Wait(kInfinite) != WaitOutcome::kSignaled) ::_exit(4);
        // Load and store are separate steps, so two owners at the same moment can both read 7 and
        // both write 8, leaving the total one short.
        const long seen = *counter;
        *counter = seen + 1;
        if (!mutex->Release()) ::_exit(5);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The raw status is printed: exit code 4, a failed wait, shows as 1024. Codes 2 to 5 name the
    // step that failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // 8 children times 2000 rounds must give 16000.
  EXPECT_EQ(*counter, long{kChildren} * kRounds);
  ::munmap(shared, sizeof(long));
  EXPECT_FALSE(SegmentExists(name));
}

TEST(NamedMutex, SegmentIsPrivateToTheUserAndGoesWithTheLastClose) {
  const std::string name = UniqueName("lifetime");
  auto a = NamedMutex::Create(name.c_str());
  auto b = NamedMutex::Create(name.c_str());
  ASSERT_TRUE(a && b);
  const int fd = ::shm_open(SegmentOf(name).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  ::close(fd);
  // The mask drops the file type bits and leaves only the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());

  // Two handles in one process: closing the first must leave the name in place for the second.
  a.reset();
  EXPECT_TRUE(SegmentExists(name));
  b.reset();
  EXPECT_FALSE(SegmentExists(name));
}

TEST(NamedMutex, ClosingTheOnlyHandleDoesNotReleaseIt) {
  const std::string name = UniqueName("closed-owned");
  auto a = NamedMutex::Create(name.c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Wait(kInfinite), WaitOutcome::kSignaled);
  a.reset();
  auto b = NamedMutex::Create(name.c_str());
  ASSERT_NE(b, nullptr);
  // The earlier segment survived its only handle because this thread still owned the mutex;
  // otherwise a new one would have been created and the last error would be 0.
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  EXPECT_EQ(TryFromOtherThread(*b), WaitOutcome::kTimeout);
  // Ownership follows the thread, not the handle, so a wait made through the closed handle is
  // released through the new one.
  EXPECT_TRUE(b->Release());
  b.reset();
  EXPECT_FALSE(SegmentExists(name));
}

TEST(NamedMutex, SegmentThatIsNotAMutexIsRefusedUntilNobodyHoldsIt) {
  const std::string name = UniqueName("foreign");
  // O_EXCL makes sure that this test creates the segment, under the very name that Create will
  // look for. One byte is too small to hold a mutex.
  const int fd = ::shm_open(SegmentOf(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 1), 0);
  // The shared lock is what marks a segment as in use, so Create has to refuse it with error 6 and
  // may not replace it.
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);  // someone still uses it
  SetLastError(0);
  EXPECT_EQ(NamedMutex::Create(name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  ::close(fd);  // now nobody does: the next opener replaces it
  auto mutex = NamedMutex::Create(name.c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(mutex->Wait(0), WaitOutcome::kSignaled);
  EXPECT_TRUE(mutex->Release());
}

TEST(NamedMutex, NameLengthIsBounded) {
  const std::string longest = UniqueName("") + std::string(kMaxMutexNameBytes, 'n');
  // Cutting at 1023 bytes keeps the unique beginning, so this name sits exactly at the limit while
  // the uncut one is over it.
  const std::string fits = longest.substr(0, kMaxMutexNameBytes);
  auto mutex = NamedMutex::Create(fits.c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(mutex->Wait(0), WaitOutcome::kSignaled);
  EXPECT_TRUE(mutex->Release());
  SetLastError(0);
  EXPECT_EQ(NamedMutex::Create(longest.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), kErrorBufferOverflow);
}

TEST(NamedMutex, NamesSharingASegmentPrefixStayApart) {
  // Equal in their first characters, so only the hash (and the stored name)
  // tells the segments apart.
  const std::string base = UniqueName("") + std::string(64, 'p');
  auto a = NamedMutex::Create((base + "a").c_str());
  auto b = NamedMutex::Create((base + "b").c_str());
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->Wait(0), WaitOutcome::kSignaled);
  // The probe would time out if both names had led to the same segment.
  EXPECT_EQ(TryFromOtherThread(*b), WaitOutcome::kSignaled);
  EXPECT_TRUE(a->Release());
}

}  // namespace
}  // namespace zun::platform
