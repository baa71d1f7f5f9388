// The scheduler of a second host process, driven across a connection: the
// self test starts `zunhost serve-scheduler FD` on one end of a socket pair,
// reaches that process's scheduler through its root locator (handle 1),
// attaches a receiver that lives here and sees the other process deliver a
// schedule to it.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/counting_receiver.h"
#include "host/remote/proxy_stub_table.h"
#include "host/remote/scheduler_provider.h"
#include "host/remote/side.h"
#include "host/steps.h"
#include "host/storage/file_persistent_storage.h"
#include "zun/data_storage/date_time.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/system/ps_factory_registry.h"
#include "zun/system/root_locator.h"
#include "zun/system/scheduler.h"
#include "zun/system/shutdown.h"

namespace zunhost {
namespace {

using zunhost::remote::ProxyStubRegistration;
using zunhost::transport::Connection;
using zunhost::transport::SeqPacketSocket;

// Turns a failed lookup into null, so a call to it can stand directly in an argument list, as
// ServeScheduler does. `root` may be null: ServeScheduler asks for the root locator's own factory
// before any root exists.
zun::IObjectFactory* FactoryOf(const Module& module, zun::IServiceLocator* root,
                               zun::clsid_t class_id) {
  zun::IObjectFactory* factory = nullptr;
  return zun::Succeeded(module.get_factory(root, class_id, &factory)) ? factory : nullptr;
}

// Starts this program again as the serving process on `theirs`.
pid_t StartServer(const Module& module, SeqPacketSocket& theirs) {
  // fork gives the child 0 and the parent the child's pid, or -1 on failure. Both parent cases
  // return here, and RemoteRoad tells them apart with `server > 0`.
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only what is safe between fork and exec.
  const int fd = dup(theirs.fd());  // without close-on-exec
  // Sixteen bytes hold any 32-bit int in decimal: at most eleven characters with the sign, plus
  // the terminating null.
  char fd_text[16];
  std::snprintf(fd_text, sizeof fd_text, "%d", fd);
  // execv wants pointers to mutable characters, so the words are local arrays instead of string
  // literals. The new process sees the order: name, --module, module path, command, descriptor
  // number.
  char name[] = "zunhost";
  char module_flag[] = "--module";
  char command[] = "serve-scheduler";
  char* argv[] = {name, module_flag, const_cast<char*>(module.path), command, fd_text, nullptr};
  execv(module.program, argv);
  // Reached only when execv failed. _exit skips the exit handlers and the stdio buffers copied
  // from the parent, which would otherwise be flushed twice. Reap then reports 127, which
  // RemoteRoad counts as an unclean end.
  _exit(127);
}

// The server's exit status, or -1 when it had to be killed.
int Reap(pid_t pid) {
  int status = 0;
  // Polls for about ten seconds: 1000 rounds of 10 ms. With WNOHANG, waitpid answers 0 while the
  // child still runs, so only a return equal to `pid` means that `status` is filled in. A child
  // ended by a signal has no exit code and also gives -1.
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  // Blocks until the killed child is collected, so that no zombie process is left behind.
  waitpid(pid, &status, 0);
  return -1;
}

// The order of the calls matters: the schedule is set under the receiver's id, so the receiver is
// attached first, and it is detached only after scheduling has stopped. The caller keeps ownership
// of `scheduler` and `receiver`.
void DriveRemoteScheduler(zun::IScheduler* scheduler, CountingReceiver& receiver,
                          zun::IServiceLocator* root, Steps& steps) {
  auto* registry = Service<zun::IMetaInfoRegistry>(root, steps, zun::IMetaInfoRegistry::kIid,
                                                   "get the descriptor registry");
  if (!registry) return;
  const zun::SerializationDescriptor* descriptor = nullptr;
  // The same id is looked up in SchedulerRoad as the descriptor of ExactTimeSchedule. The
  // descriptor goes along with the schedule in the AnyObject below.
  registry->GetMetaInfo(0x5aaf69c8, &descriptor);
  registry->Release();
  const zun::ReceiverId id{{0x7e, 0x3a, 0x11, 0x00, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90,
                            0xa0, 0xb0, 0xc0, 0xd0}};
  steps.Check("attach a receiver of this process remotely",
              scheduler->AttachReceiver(id, &receiver));
  zun::ExactTimeSchedule schedule;
  schedule.exactTime = Now() + zun::datetime::DateTime::kTicksPerSecond;
  schedule.timeType = 1;
  // FireOnce leaves this flag unset and afterwards expects the scheduler to still hold its
  // schedule. Here the later check asks for receiver ids only, so it does not depend on the
  // schedule remaining.
  schedule.flags = zun::schedule_flags::kDeleteWhenDone;
  steps.Check("set a remote schedule due in one second",
              scheduler->SetSchedule(id, CountingReceiver::kScheduleId,
                                     zun::AnyObject{&schedule, descriptor, nullptr}));
  steps.Check("start the remote scheduling", scheduler->StartScheduling());
  steps.Check("the other process delivered the schedule here",
              receiver.WaitForFiring(10000) ? zun::results::kOk : zun::results::kTimeout);
  std::vector<zun::ReceiverId> ids;
  // Exactly one id is expected, because the serving process starts on a new, empty directory and
  // this function attaches a single receiver.
  steps.Check("the remote scheduler lists the receiver",
              zun::Succeeded(scheduler->GetReceiverIds(&ids)) && ids.size() == 1 && ids[0] == id
                  ? zun::results::kOk
                  : zun::results::kNotFound);
  steps.Check("stop the remote scheduling", scheduler->StopScheduling());
  steps.Check("detach the receiver remotely", scheduler->DetachReceiver(id));
}

}  // namespace

// The proxy/stub table is registered before the connection starts and revoked after it has closed,
// so it covers every remote call in between. The second process is reaped only after the
// connection is closed, since that closing is what makes it finish.
void RemoteRoad(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  ProxyStubRegistration table;
  zun::IObjectFactory* table_factory = FactoryOf(module, root, zun::class_ids::kPSFactoryRegistry);
  if (!steps.Check("register the module's proxy/stub table with the root",
                   remote::RegisterProxyStubTable(root, table_factory, &table)))
    return;
  SeqPacketSocket ours, theirs;
  if (!steps.Check("make a socket pair", SeqPacketSocket::Pair(&ours, &theirs))) return;
  const pid_t server = StartServer(module, theirs);
  // The child works on the descriptors it got at the fork, so the parent gives up its object for
  // that end. While a descriptor for it stayed open here, the end of the child would not show up
  // as a hang-up on `ours`.
  theirs = SeqPacketSocket();
  if (!steps.Check("start a second host process",
                   server > 0 ? zun::results::kOk : zun::results::kUnexpected))
    return;
  // Declared outside the connection's block so that it outlives the connection. It is on the stack
  // while the other side counts references to it, so the count must be back at 0 before this
  // function returns.
  CountingReceiver receiver;
  Connection* connection = nullptr;
  if (steps.Check("connect to it", remote::StartSide(root, std::move(ours), &connection))) {
    zun::IScheduler* scheduler = nullptr;
    if (steps.Check("get its scheduler through its root locator",
                    remote::GetRemoteService(connection, &scheduler))) {
      DriveRemoteScheduler(scheduler, receiver, root, steps);
      // The remote scheduler is released while the connection it was obtained through is still
      // open.
      scheduler->Release();
    }
    // Must come before Reap: ServeScheduler loops until its connection's status fails. With this
    // end still open it could go on for two minutes, while Reap gives up after ten seconds and
    // kills it.
    connection->Close();
    connection->Release();
  }
  // The stub that carried the receiver goes with the connection at the
  // latest.
  steps.Check("the connection let go of the receiver",
              receiver.refs() == 0 ? zun::results::kOk : zun::results::kUnexpected);
  // Only 0 passes. That is what ServeScheduler returns when its whole setup worked and it then saw
  // the connection end.
  steps.Check("the second host process ended cleanly",
              Reap(server) == 0 ? zun::results::kOk : zun::results::kUnexpected);
  table.Revoke();
}

// The exit code tells how far the server got: 2 when no root could be made, 3 when the setup
// stopped early, 4 when the time ran out with the peer still connected, and 0 when the peer
// closed.
int ServeScheduler(const Module& module, int fd) {
  SeqPacketSocket socket(fd);
  zun::IObjectFactory* root_factory =
      FactoryOf(module, nullptr, zun::class_ids::kRootServiceLocator);
  void* raw = nullptr;
  if (!root_factory ||
      zun::Failed(root_factory->CreateInstance(nullptr, zun::IServiceLocator::kIid, &raw)))
    return 2;
  auto* root = static_cast<zun::IServiceLocator*>(raw);
  char dir[] = "/tmp/zunhost-serve-XXXXXX";
  int status = 3;
  if (mkdtemp(dir)) {
    const std::u16string path = Widen(std::string(dir) + "/persistent.xml");
    zun::IServiceLocator* storage = nullptr;
    zun::IServiceLocator* provider = nullptr;
    ProxyStubRegistration table;
    Connection* connection = nullptr;
    // The order is deliberate: storage and proxy/stub table are in place before the scheduler
    // provider is made, and the connection comes last, so that a peer finds everything already
    // offered. The first failure skips the rest, leaves `status` at 3, and the pointers not yet
    // filled stay null for the checks below.
    if (zun::Succeeded(CreateFilePersistentStorage(root, path.c_str(), &storage)) &&
        zun::Succeeded(zun::AddLocatorToRoot(root, storage)) &&
        zun::Succeeded(remote::RegisterProxyStubTable(
            root, FactoryOf(module, root, zun::class_ids::kPSFactoryRegistry), &table)) &&
        zun::Succeeded(remote::CreateSchedulerProvider(
            root, FactoryOf(module, root, zun::class_ids::kScheduler), &provider)) &&
        zun::Succeeded(zun::AddLocatorToRoot(root, provider)) &&
        zun::Succeeded(remote::StartSide(root, std::move(socket), &connection))) {
      // Serves until the peer closes its end (bounded: two minutes).
      for (int i = 0; i < 12000 && zun::Succeeded(connection->status()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // A status that is still good means the loop ran out, 12000 rounds of 10 ms, rather than the
      // peer hanging up.
      status = zun::Succeeded(connection->status()) ? 4 : 0;
    }
    // Taken down from the outside in: the connection goes first, so that remote calls have ended
    // before the provider is shut down. `connection` is null when the setup failed before
    // StartSide.
    if (connection) {
      connection->Close();
      connection->Release();
    }
    if (provider && zun::Succeeded(provider->QueryInterface(zun::IShutdown::kIid, &raw))) {
      // An explicit shutdown is needed because Release gives back only this function's reference,
      // and the provider was also added to the root.
      static_cast<zun::IShutdown*>(raw)->Shutdown();
      static_cast<zun::IShutdown*>(raw)->Release();
    }
    if (provider) provider->Release();
    if (storage) storage->Release();
    table.Revoke();
    std::error_code ignored;
    // The directory goes after the provider's shutdown, because the scheduler writes its storage
    // file when it goes. The error_code form does not throw on a file system error, and a failed
    // removal leaves `status` as it is.
    std::filesystem::remove_all(dir, ignored);
  }
  root->Release();
  return status;
}

}  // namespace zunhost
