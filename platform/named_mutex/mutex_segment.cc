#include "platform/named_mutex/mutex_segment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/named_mutex/segment_name.h"
#include "platform/thread/sleep.h"
#include "platform/thread/thread_id.h"

namespace zun::platform::detail {
namespace {

// The segment's state word. A new segment is zero-filled (kFresh); the one
// opener whose compare-exchange moves it to kInitialising sets the segment
// up and publishes it with kReady; every other opener waits for kReady. Two
// processes creating the same mutex at once therefore initialise it once.
constexpr std::uint32_t kFresh = 0;
constexpr std::uint32_t kInitialising = 1;
constexpr std::uint32_t kReady = 2;
constexpr std::uint32_t kMagic = 0x78746d7a;  // "zmtx"

// Setting up takes a few instructions. An opener that still sees
// kInitialising after about two seconds takes the initialiser for dead and
// gives the segment up (removing it if nobody else has it open).
constexpr int kYieldRounds = 100;
constexpr int kSleepRounds = 2000;  // of 1 ms

// Opening again is needed only when the segment was removed under us.
constexpr int kOpenAttempts = 16;

struct SegmentLayout {
  std::uint32_t state;
  std::uint32_t magic;
  std::uint32_t layout_size;  // refuses segments of another layout
  std::uint32_t name_length;
  MutexCore core;
  char name[kMaxMutexNameBytes + 1];  // the full name, to tell hash collisions apart
};

}  // namespace

struct MutexSegment {
  MutexSegment* next;
  std::uint32_t process_id;  // a forked child does not reuse its parent's entries
  dev_t device;
  ino_t inode;
  int fd;  // holds this process's shared flock
  SegmentLayout* layout;
  std::uint32_t handles;  // guarded by g_lock
  char segment_name[kMutexSegmentNameSize];
};

namespace {

enum class Join { kCreated, kOpened, kBroken, kFailed };

// Guards the list of this process's segments and their handle counts.
constinit std::mutex g_lock;
MutexSegment* g_segments = nullptr;

MutexSegment* Find(const struct stat& st) noexcept {
  const std::uint32_t self = GetCurrentProcessId();
  for (MutexSegment* s = g_segments; s; s = s->next) {
    if (s->device == st.st_dev && s->inode == st.st_ino && s->process_id == self) return s;
  }
  return nullptr;
}

void Unlink(MutexSegment* segment) noexcept {
  for (MutexSegment** link = &g_segments; *link; link = &(*link)->next) {
    if (*link == segment) {
      *link = segment->next;
      return;
    }
  }
  ZUN_INTERNAL_CHECK_FAILED();
}

bool LockShared(int fd) noexcept {
  int rc;
  do {
    rc = ::flock(fd, LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// Removes the segment's name when no other process has it open; the caller
// closes the descriptor next. Our shared lock goes first, so of two
// processes closing at once the one that tries second finds no lock left
// and removes the name (a conversion that failed might keep it, and then
// neither would).
bool RemoveIfLast(int fd, const char* segment_name) noexcept {
  ::flock(fd, LOCK_UN);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  struct stat st;
  // No links left: someone removed it already (and may have made a new one).
  if (::fstat(fd, &st) != 0 || st.st_nlink == 0) return false;
  return ::shm_unlink(segment_name) == 0;
}

bool NameMatches(const SegmentLayout& layout, std::string_view name) noexcept {
  return layout.magic == kMagic && layout.layout_size == sizeof(SegmentLayout) &&
         layout.name_length == name.size() &&
         std::memcmp(layout.name, name.data(), name.size()) == 0;
}

Join JoinSegment(SegmentLayout& layout, std::string_view name) noexcept {
  std::atomic_ref<std::uint32_t> state(layout.state);
  for (int round = 0; round < kYieldRounds + kSleepRounds; ++round) {
    std::uint32_t seen = kFresh;
    if (state.compare_exchange_strong(seen, kInitialising, std::memory_order_acquire)) {
      layout.magic = kMagic;
      layout.layout_size = sizeof(SegmentLayout);
      layout.name_length = static_cast<std::uint32_t>(name.size());
      std::memcpy(layout.name, name.data(), name.size());
      layout.name[name.size()] = '\0';
      if (!InitMutexCore(layout.core, /*process_shared=*/true)) {
        state.store(kFresh, std::memory_order_release);  // another opener may try again
        return Join::kFailed;
      }
      state.store(kReady, std::memory_order_release);
      return Join::kCreated;
    }
    if (seen == kReady) {  // the failed exchange read it with acquire ordering
      return NameMatches(layout, name) ? Join::kOpened : Join::kBroken;
    }
    if (seen != kInitialising) return Join::kBroken;  // not a segment of ours
    Sleep(round < kYieldRounds ? 0 : 1);
  }
  return Join::kBroken;
}

struct Attempt {
  MutexSegment* segment = nullptr;
  bool again = false;  // the segment went away under us: open the name once more
};

Attempt Fail(int fd, std::uint32_t error) noexcept {
  SetLastError(error);
  ::close(fd);
  return {};
}
Attempt FailFromErrno(int fd) noexcept {
  SetLastErrorFromErrno(errno);
  ::close(fd);
  return {};
}

// One try with the descriptor of the segment name; takes over `fd`.
Attempt OpenOnce(int fd, const char* segment_name, std::string_view name, bool& existed) noexcept {
  if (!LockShared(fd)) return FailFromErrno(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return FailFromErrno(fd);
  if (st.st_nlink == 0) {  // its last opener removed it between our open and lock
    ::close(fd);
    return {.again = true};
  }
  // Created with mode 0600; one of another user is never used, whatever its mode.
  if (st.st_uid != ::geteuid()) return Fail(fd, kErrorAccessDenied);

  std::lock_guard<std::mutex> lock(g_lock);
  if (MutexSegment* known = Find(st)) {
    ++known->handles;
    ::close(fd);
    existed = true;
    return {.segment = known};
  }
  if (st.st_size == 0) {
    if (::ftruncate(fd, sizeof(SegmentLayout)) != 0) return FailFromErrno(fd);
  } else if (st.st_size != static_cast<off_t>(sizeof(SegmentLayout))) {
    if (RemoveIfLast(fd, segment_name)) {
      ::close(fd);
      return {.again = true};
    }
    return Fail(fd, kErrorInvalidHandle);
  }
  void* memory = ::mmap(nullptr, sizeof(SegmentLayout), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return FailFromErrno(fd);
  auto* layout = static_cast<SegmentLayout*>(memory);

  const Join join = JoinSegment(*layout, name);
  MutexSegment* segment = nullptr;
  if (join == Join::kCreated || join == Join::kOpened) {
    segment = new (std::nothrow)
        MutexSegment{nullptr, GetCurrentProcessId(), st.st_dev, st.st_ino, fd, layout, 1, {}};
  }
  if (!segment) {
    const std::uint32_t error = join == Join::kFailed   ? GetLastError()
                                : join == Join::kBroken ? kErrorInvalidHandle
                                                        : kErrorNotEnoughMemory;
    ::munmap(memory, sizeof(SegmentLayout));
    // A broken segment nobody else holds is removed, and the name starts over.
    if (RemoveIfLast(fd, segment_name) && join == Join::kBroken) {
      ::close(fd);
      return {.again = true};
    }
    return Fail(fd, error);
  }
  std::memcpy(segment->segment_name, segment_name, kMutexSegmentNameSize);
  segment->next = g_segments;
  g_segments = segment;
  existed = join == Join::kOpened;
  return {.segment = segment};
}

}  // namespace

MutexSegment* OpenMutexSegment(std::string_view name, bool& existed) noexcept {
  existed = false;
  if (name.size() > kMaxMutexNameBytes) {
    SetLastError(kErrorBufferOverflow);
    return nullptr;
  }
  char segment_name[kMutexSegmentNameSize];
  if (!MutexSegmentName(name, ::geteuid(), segment_name)) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const int fd = ::shm_open(segment_name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      SetLastErrorFromErrno(errno);
      return nullptr;
    }
    const Attempt result = OpenOnce(fd, segment_name, name, existed);
    if (!result.again) return result.segment;
  }
  SetLastError(kErrorGenFailure);  // removed under us again and again
  return nullptr;
}

MutexCore& SegmentCore(MutexSegment* segment) noexcept { return segment->layout->core; }

void CloseMutexSegment(MutexSegment* segment) noexcept {
  bool inherited;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!ZUN_INTERNAL_CHECK(segment->handles > 0)) return;
    if (--segment->handles > 0) return;
    inherited = segment->process_id != GetCurrentProcessId();
    // Kept mapped while a thread of ours owns it (see HeldInThisProcess); a
    // later open reuses the entry and a later close lets it go.
    if (!inherited && HeldInThisProcess(segment->layout->core)) return;
    Unlink(segment);
  }
  ::munmap(segment->layout, sizeof(SegmentLayout));
  // An entry inherited through fork shares its descriptor with the parent,
  // whose lock it must not touch.
  if (!inherited) RemoveIfLast(segment->fd, segment->segment_name);
  ::close(segment->fd);
  delete segment;
}

}  // namespace zun::platform::detail
