// What the remote glue's tests share: a root of this process with the
// module's services as the module builds them (and, on the scheduler's side,
// the host's persistent storage and the scheduler provider), a receiver
// that records its calls and can hold one inside, a forked process that
// always ends, and a small control channel between the two processes.
//
// Nothing here uses gtest: the child process runs the same code and answers
// through its exit code and the control channel.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/remote/proxy_stub_table.h"
#include "host/transport/connection.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/system/scheduler.h"

namespace zunhost::remote::testing {

using zun::result_t;

// A root locator built as the module builds it (framework services, storage
// component), with the module's proxy/stub table registered; with
// `with_scheduler` also the host's persistent storage over a file in a temp
// directory of its own and the scheduler provider.
class SideRoot {
 public:
  SideRoot() = default;
  ~SideRoot() { Close(); }
  SideRoot(const SideRoot&) = delete;
  SideRoot& operator=(const SideRoot&) = delete;

  result_t Open(bool with_scheduler) noexcept;
  // Starts the connection's side over `socket`.
  result_t Connect(transport::SeqPacketSocket socket) noexcept;
  // Closes the connection, shuts the provider down, revokes the table and
  // releases the root; removes the temp directory. Idempotent.
  void Close() noexcept;

  zun::IServiceLocator* root() const noexcept { return root_.get(); }
  transport::Connection* connection() const noexcept { return connection_.get(); }
  zun::IServiceLocator* provider() const noexcept { return provider_.get(); }
  ProxyStubRegistration& registration() noexcept { return registration_; }

 private:
  zun::InterfacePtr<zun::IServiceLocator> root_;
  ProxyStubRegistration registration_;
  zun::InterfacePtr<zun::IServiceLocator> provider_;
  zun::InterfacePtr<transport::Connection> connection_;
  std::string dir_;
};

// The module's factories, as a host gets them from the module.
zun::IObjectFactory* TableFactory() noexcept;
zun::IObjectFactory* SchedulerFactory() noexcept;

// Records the schedule ids it is called with; can hold calls inside.
class Receiver final : public zun::HeapObject<Receiver, zun::IScheduleReceiver> {
 public:
  Receiver() = default;

  result_t ProcessScheduleEvent(std::uint32_t schedule_id) noexcept override;

  // Calls from now on stay inside until Unblock.
  void Block();
  void Unblock();
  // Bounded waits: false when the time ran out.
  bool WaitForCalls(std::uint32_t schedule_id, std::size_t n, std::chrono::milliseconds bound);
  bool WaitUntilHeld(std::chrono::milliseconds bound);
  std::vector<std::uint32_t> calls() const;

 private:
  friend class zun::Object<Receiver, zun::IScheduleReceiver>;
  ~Receiver() = default;

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::uint32_t> calls_;
  bool hold_ = false;
  int held_ = 0;
};

// A process forked from this one that runs this program again (fork, then
// exec at once: only exec-safe work between the two, so a process with
// threads may fork, and the child is checked by the sanitizers as a process
// of its own). Its standard error goes to a file, which errors() hands
// back. The destructor reaps a child that is still there: it waits a while,
// then kills it.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Runs this program with `arguments`; the descriptors `inherited` stay
  // open in it (under the same numbers). False when fork failed; a failed
  // exec ends the child with 127.
  bool Start(const std::vector<std::string>& arguments, const std::vector<int>& inherited);

  // Waits up to `bound` for the child's end: true with its wait status.
  bool Wait(std::chrono::milliseconds bound, int* status);
  // SIGKILL, then reaps it; true with the wait status.
  bool Kill(int* status);
  // What the child wrote to standard error.
  std::string errors() const;

 private:
  pid_t pid_ = -1;
  std::string error_file_;
};

// Commands and answers between the processes, over a stream socket pair:
// one byte of command and a 32-bit value per message.
class ControlChannel {
 public:
  enum Command : std::uint8_t {
    kReady = 1,        // child → parent: its side is up (value: 0) or failed (value: code)
    kReportStubs = 2,  // parent → child: report the stubs of your connection
    kStubs = 3,        // child → parent: the count (once it stopped falling)
    kQuit = 4,         // parent → child: close everything and end
  };
  struct Message {
    Command command;
    std::uint32_t value;
  };

  // Two connected ends.
  static bool Pair(ControlChannel* a, ControlChannel* b);
  ControlChannel() = default;
  // Takes over `fd`.
  explicit ControlChannel(int fd) noexcept : fd_(fd) {}
  ~ControlChannel() { Close(); }
  ControlChannel(ControlChannel&& other) noexcept;
  ControlChannel& operator=(ControlChannel&& other) noexcept;

  int fd() const noexcept { return fd_; }
  bool Send(Command command, std::uint32_t value = 0);
  // False when nothing came within `bound` or the other end is gone.
  bool Receive(Message* message, std::chrono::milliseconds bound);
  void Close();

 private:
  int fd_ = -1;
};

// The child's road on the scheduler's side: a SideRoot with the scheduler,
// a connection over `socket`, then commands until kQuit. Answers 0 when
// everything went and every object of the module it made is gone.
int ServeScheduler(transport::SeqPacketSocket socket, ControlChannel control);

// The argument that makes the test program a scheduler's side over the two
// inherited descriptors, and its reading (false: not that argument).
std::string SchedulerSideArgument(int socket_fd, int control_fd);
bool ParseSchedulerSideArgument(const char* argument, int* socket_fd, int* control_fd);

}  // namespace zunhost::remote::testing
