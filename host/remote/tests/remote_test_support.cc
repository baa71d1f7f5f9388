/*
 * Builds the two ends of a cross-process scheduler test out of one executable.
 * SchedulerSideArgument puts two descriptor numbers on the command line, ChildProcess::Start keeps
 * those descriptors open across exec, and the new process reads them back and runs ServeScheduler,
 * which opens a SideRoot, connects it and obeys ControlChannel messages until it is told to quit.
 * A SideRoot must be opened before it is connected, and it is taken down in the reverse direction,
 * connection first and root late. Receiver is shared between the threads that deliver calls and
 * the test thread, so its state stays under one mutex.
 */
#include "host/remote/tests/remote_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "data_storage/storage_component/storage_factory_getter.h"
#include "host/remote/scheduler_provider.h"
#include "host/remote/side.h"
#include "host/storage/file_persistent_storage.h"
#include "remoting/source/factories/module_ps_factory_table.h"
#include "zun/rtl/live_objects.h"
#include "zun/source/scheduler/scheduler_getter.h"
#include "zun/source/system/root/root_service_locator.h"
#include "zun/source/system/root/tests/root_test_support.h"
#include "zun/system/root_locator.h"
#include "zun/system/shutdown.h"

namespace zunhost::remote::testing {

namespace results = zun::results;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using zun::InterfacePtr;

namespace {

result_t StorageGetter(zun::IServiceLocator* locator, zun::clsid_t class_id,
                       zun::IObjectFactory** factory) {
  return zun::data_storage::GetObjectFactory(locator, class_id, factory);
}
constexpr zun::services::RootGetters kGetters{&zun::services::testing_root::SystemGetter,
                                              &StorageGetter};

}  // namespace

zun::IObjectFactory* TableFactory() noexcept {
  zun::IObjectFactory* factory = nullptr;
  zun::remoting::GetPSFactoryTableFactory(nullptr, zun::class_ids::kPSFactoryRegistry, &factory);
  return factory;
}

zun::IObjectFactory* SchedulerFactory() noexcept {
  zun::IObjectFactory* factory = nullptr;
  zun::scheduler::GetObjectFactory(zun::class_ids::kScheduler, &factory);
  return factory;
}

// ---- SideRoot ----

result_t SideRoot::Open(bool with_scheduler) noexcept {
  // A failure at any step returns at once and leaves what was already built in the members, where
  // Close, also run by the destructor, takes it down.
  void* out = nullptr;
  if (result_t r = zun::services::RootServiceLocator::Create(nullptr, kGetters,
                                                             zun::IServiceLocator::kIid, &out);
      zun::Failed(r))
    return r;
  root_ = InterfacePtr<zun::IServiceLocator>::Adopt(static_cast<zun::IServiceLocator*>(out));
  if (result_t r = RegisterProxyStubTable(root(), TableFactory(), &registration_); zun::Failed(r))
    return r;
  if (!with_scheduler) return results::kOk;

  char pattern[] = "/tmp/zun-remote-XXXXXX";
  if (!::mkdtemp(pattern)) return results::kUnexpected;
  // Set only once the directory exists, so Close never tries to remove the unexpanded pattern.
  dir_ = pattern;
  const std::string file = dir_ + "/schedules.xml";
  // Widening char by char is correct only because the path is pure ASCII.
  const std::u16string path(file.begin(), file.end());
  InterfacePtr<zun::IServiceLocator> storage;
  if (result_t r = CreateFilePersistentStorage(root(), path.c_str(), storage.Out()); zun::Failed(r))
    return r;
  if (result_t r = zun::AddLocatorToRoot(root(), storage.get()); zun::Failed(r)) return r;
  if (result_t r = CreateSchedulerProvider(root(), SchedulerFactory(), provider_.Out());
      zun::Failed(r))
    return r;
  // The provider is also kept as a member because Close has to ask it for IShutdown.
  return zun::AddLocatorToRoot(root(), provider_.get());
}

result_t SideRoot::Connect(transport::SeqPacketSocket socket) noexcept {
  // The root is null before Open and again after Close, so neither state can start a connection.
  if (!root_) return results::kInvalidState;
  return StartSide(root(), std::move(socket), connection_.Out());
}

void SideRoot::Close() noexcept {
  // The connection goes first so that it is closed before the provider, the table and the root
  // behind it are taken down. Each step checks or resets its member, which lets the destructor run
  // this again after an explicit Close.
  if (connection_) connection_->Close();
  connection_.reset();
  if (provider_) {
    InterfacePtr<zun::IShutdown> stop;
    if (zun::Succeeded(provider_.As(stop))) stop->Shutdown();
  }
  provider_.reset();
  registration_.Revoke();
  root_.reset();
  if (!dir_.empty()) {
    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing, which matters in a
    // noexcept function.
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
}

// ---- Receiver ----

result_t Receiver::ProcessScheduleEvent(std::uint32_t schedule_id) noexcept {
  std::unique_lock lock(lock_);
  calls_.push_back(schedule_id);
  // Notifies before holding, so WaitForCalls can see a call that has been recorded but has not
  // returned yet.
  changed_.notify_all();
  if (hold_) {
    // Counts calls that were ever held and is not lowered on release, so WaitUntilHeld stays true
    // after Unblock.
    ++held_;
    changed_.notify_all();
    // Waiting gives up the mutex; without that, Unblock could not get in to clear hold_.
    changed_.wait(lock, [&] { return !hold_; });
  }
  return results::kOk;
}

void Receiver::Block() {
  std::lock_guard guard(lock_);
  hold_ = true;
}

void Receiver::Unblock() {
  std::lock_guard guard(lock_);
  hold_ = false;
  changed_.notify_all();
}

bool Receiver::WaitForCalls(std::uint32_t schedule_id, std::size_t n,
                            std::chrono::milliseconds bound) {
  std::unique_lock lock(lock_);
  return changed_.wait_for(lock, bound, [&] {
    // Counts just the given id, and more than n also passes: with calls 11, 12, 12, asking for id
    // 12 and n = 2 succeeds, while n = 3 waits on.
    return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), schedule_id)) >= n;
  });
}

bool Receiver::WaitUntilHeld(std::chrono::milliseconds bound) {
  std::unique_lock lock(lock_);
  return changed_.wait_for(lock, bound, [&] { return held_ > 0; });
}

std::vector<std::uint32_t> Receiver::calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

// ---- ChildProcess ----

ChildProcess::~ChildProcess() {
  int status = 0;
  // Wait also fails when waitpid itself does, but it has then cleared pid_, so Kill returns
  // without sending a signal.
  if (pid_ > 0 && !Wait(10s, &status)) Kill(&status);
  if (!error_file_.empty()) ::unlink(error_file_.c_str());
}

bool ChildProcess::Start(const std::vector<std::string>& arguments,
                         const std::vector<int>& inherited) {
  if (pid_ > 0) return false;
  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  static char self[] = "/proc/self/exe";
  argv.push_back(self);
  // These pointers reach into the caller's strings, which outlive the fork and exec below.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  char pattern[] = "/tmp/zun-remote-child-XXXXXX";
  const int error_fd = ::mkstemp(pattern);
  if (error_fd < 0) return false;
  // Recorded before the fork, so the destructor unlinks the file even if the fork fails.
  error_file_ = pattern;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(error_fd);
    return false;
  }
  if (pid == 0) {
    ::dup2(error_fd, STDERR_FILENO);
    // Clears close-on-exec in the child's copy only; the parent's descriptors keep their flag.
    for (int fd : inherited) ::fcntl(fd, F_SETFD, 0);
    ::execv(self, argv.data());
    ::_exit(127);
  }
  ::close(error_fd);
  pid_ = pid;
  return true;
}

bool ChildProcess::Wait(std::chrono::milliseconds bound, int* status) {
  if (pid_ <= 0) return false;
  const auto deadline = Clock::now() + bound;
  for (;;) {
    const pid_t done = ::waitpid(pid_, status, WNOHANG);
    // Once the child is reaped its pid may be reused by the system, so it is forgotten here and
    // cannot be signalled later. A timeout keeps it, and the caller may wait again or kill.
    if (done == pid_ || done < 0) {
      pid_ = -1;
      return done > 0;
    }
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

bool ChildProcess::Kill(int* status) {
  if (pid_ <= 0) return false;
  ::kill(pid_, SIGKILL);
  // Can block without a bound because SIGKILL cannot be caught or ignored. A child that had
  // already ended reports its own exit status here.
  const pid_t done = ::waitpid(pid_, status, 0);
  pid_ = -1;
  return done > 0;
}

std::string ChildProcess::errors() const {
  std::ifstream in(error_file_, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- ControlChannel ----

bool ControlChannel::Pair(ControlChannel* a, ControlChannel* b) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  // The old descriptors are closed only after the new pair exists, so a failure leaves both
  // channels as they were.
  a->Close();
  b->Close();
  a->fd_ = fds[0];
  b->fd_ = fds[1];
  return true;
}

ControlChannel::ControlChannel(ControlChannel&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ControlChannel& ControlChannel::operator=(ControlChannel&& other) noexcept {
  // Without this check, moving a channel onto itself would close its descriptor and lose it.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void ControlChannel::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ControlChannel::Send(Command command, std::uint32_t value) {
  // The value goes low byte first, whatever the machine's byte order: kStubs with 258 is sent as
  // 3, 2, 1, 0, 0.
  const std::uint8_t bytes[5] = {
      command, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  std::size_t sent = 0;
  while (sent < sizeof bytes) {
    // MSG_NOSIGNAL turns a vanished peer into a false return; otherwise SIGPIPE would end the
    // process. The loop covers partial sends.
    const ssize_t n = ::send(fd_, bytes + sent, sizeof bytes - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool ControlChannel::Receive(Message* message, std::chrono::milliseconds bound) {
  std::uint8_t bytes[5];
  std::size_t got = 0;
  // One deadline covers the whole message, so bytes trickling in do not extend the bound.
  const auto deadline = Clock::now() + bound;
  while (got < sizeof bytes) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::recv(fd_, bytes + got, sizeof bytes - got, 0);
    // Zero means the other end closed, even in the middle of a message. The output is written only
    // once all five bytes are in.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  message->command = static_cast<Command>(bytes[0]);
  message->value =
      static_cast<std::uint32_t>(bytes[1]) | static_cast<std::uint32_t>(bytes[2]) << 8 |
      static_cast<std::uint32_t>(bytes[3]) << 16 | static_cast<std::uint32_t>(bytes[4]) << 24;
  return true;
}

// ---- The scheduler's side ----

namespace {

// The connection's stubs once releases in flight have come in: the count
// when it reached the locator's one, or what is left after a while.
std::uint32_t SettledStubCount(transport::Connection* connection) {
  const auto deadline = Clock::now() + 10s;
  while (connection->stub_count() > 1 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  return static_cast<std::uint32_t>(connection->stub_count());
}

}  // namespace

int ServeScheduler(transport::SeqPacketSocket socket, ControlChannel control) {
  // Taken before any setup, and compared after the inner scope has destroyed the SideRoot. Each
  // failing step has its own exit code, 10 to 16, so the parent's wait status tells which one it
  // was.
  const std::uint32_t live_before = zun::LiveObjects::Count();
  {
    SideRoot side;
    if (result_t r = side.Open(/*with_scheduler=*/true); zun::Failed(r)) {
      control.Send(ControlChannel::kReady, static_cast<std::uint32_t>(r));
      return 10;
    }
    if (result_t r = side.Connect(std::move(socket)); zun::Failed(r)) {
      control.Send(ControlChannel::kReady, static_cast<std::uint32_t>(r));
      return 11;
    }
    if (!control.Send(ControlChannel::kReady, 0)) return 12;
    for (bool quit = false; !quit;) {
      ControlChannel::Message message;
      // The parent's end closing (it died, or gave up) ends this side too.
      if (!control.Receive(&message, 120s)) return 13;
      switch (message.command) {
        case ControlChannel::kReportStubs:
          if (!control.Send(ControlChannel::kStubs, SettledStubCount(side.connection()))) return 14;
          break;
        case ControlChannel::kQuit:
          quit = true;
          break;
        // Answers such as kReady or kStubs are not valid in this direction and end the side.
        default:
          return 15;
      }
    }
    side.Close();
  }
  // Every object of the module this side made went with its root.
  return zun::LiveObjects::Count() == live_before ? 0 : 16;
}

std::string SchedulerSideArgument(int socket_fd, int control_fd) {
  return "--scheduler-side=" + std::to_string(socket_fd) + "," + std::to_string(control_fd);
}

bool ParseSchedulerSideArgument(const char* argument, int* socket_fd, int* control_fd) {
  // The trailing %c catches extra text: "--scheduler-side=5,7" converts two fields and passes,
  // "--scheduler-side=5,7x" converts three and is refused. The outputs may be partly written on
  // false.
  char end = 0;
  return std::sscanf(argument, "--scheduler-side=%d,%d%c", socket_fd, control_fd, &end) == 2 &&
         *socket_fd >= 0 && *control_fd >= 0;
}

}  // namespace zunhost::remote::testing
