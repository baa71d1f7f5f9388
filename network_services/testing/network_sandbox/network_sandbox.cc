/*
 * Forks a child for a gtest body, moves it into fresh mount and network namespaces, and carries
 * its test results back over a pipe. RunInNetworkSandbox makes the directory and the pipe; the
 * child calls Enter and runs the body under intercepting gtest reporters; the parent decodes the
 * records and raises them again in the calling test. The peer starters rest on StartPeer, which
 * forks, records the pid in peers_ and polls the kernel's socket tables until the wanted port
 * shows up. That list decides which pids StopPeer may signal, so a pid has to leave it once it has
 * been reaped.
 */
#include "network_services/testing/network_sandbox/network_sandbox.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace zun::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDnsmasq = "/usr/sbin/dnsmasq";
constexpr const char* kPython3 = "/usr/bin/python3";

// Thrown by the peer starters after they recorded a failure or a skip: it
// leaves the sandboxed body.
struct SandboxAbort {};

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The flush comes before the stream state is read, so that a refused write reaches the result: a
// file under /proc can open well and refuse only the write.
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// X_OK asks for execute permission, so a file that is there but cannot be run counts as absent
// too.
bool Exists(const char* path) { return ::access(path, X_OK) == 0; }

// The interface set-up runs in this process, not through the ip program:
// a program started by a user other than root would lose the capabilities
// the new user namespace gives.
bool LoopbackUp(std::string& why_not) {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  // SIOCSIFFLAGS replaces the flags as a whole, so they are read first and IFF_UP is added to
  // them. The chain stops at the first failing call and leaves that call's errno for the message.
  const bool ok = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &request) == 0 &&
                  ((request.ifr_flags |= IFF_UP), ::ioctl(s, SIOCSIFFLAGS, &request) == 0);
  // The text is built before close, which could change errno.
  if (!ok) why_not = Errno("cannot set the loopback interface up");
  if (s >= 0) ::close(s);
  return ok;
}

// Adds `address`/8 to the loopback interface (RTM_NEWADDR).
bool AddLoopbackAddress(const std::string& address, std::string& why_not) {
  in_addr a{};
  if (inet_pton(AF_INET, address.c_str(), &a) != 1) {
    why_not = address + " is no IPv4 address";
    return false;
  }
  // The kernel reads this as one block: header, address message, attributes. nlmsg_len counts the
  // bytes in use: 16 + 8 = 24 at first, then 32 and 40 after the two 8-byte attributes, which take
  // 16 of the 64 bytes kept for them.
  struct {
    nlmsghdr header;
    ifaddrmsg message;
    char attributes[64];
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
  request.header.nlmsg_type = RTM_NEWADDR;
  // NLM_F_ACK asks for a reply on success as well; without it the recv below would have nothing to
  // wait for. NLM_F_EXCL turns an address that is already present into an error, so naming one
  // twice in extra_addresses makes the second call fail.
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL | NLM_F_ACK;
  request.message.ifa_family = AF_INET;
  request.message.ifa_prefixlen = 8;
  request.message.ifa_scope = RT_SCOPE_HOST;
  request.message.ifa_index = ::if_nametoindex("lo");
  for (unsigned short type : {IFA_LOCAL, IFA_ADDRESS}) {
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) +
                                                NLMSG_ALIGN(request.header.nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = RTA_LENGTH(sizeof a);
    std::memcpy(RTA_DATA(attribute), &a, sizeof a);
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
  }
  const int s = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  bool ok = s >= 0 && ::send(s, &request, request.header.nlmsg_len, 0) >= 0;
  if (ok) {
    char reply[512];
    const ssize_t n = ::recv(s, reply, sizeof reply, 0);
    const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
    // An acknowledgement is an NLMSG_ERROR message too, with error 0; a refusal carries a negative
    // errno value. The sign is turned and the value stored in errno, from which Errno builds the
    // message: -EEXIST ends as "File exists".
    ok = n >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))) &&
         header->nlmsg_type == NLMSG_ERROR;
    if (ok) {
      const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
      errno = error;
      ok = error == 0;
    }
  }
  if (!ok) why_not = Errno(("cannot add " + address + " to the loopback interface").c_str());
  if (s >= 0) ::close(s);
  return ok;
}

// The user namespace maps our own ids to themselves, so that files keep
// their owners.
bool MapOwnIds(uid_t uid, gid_t gid, std::string& why_not) {
  // setgroups has to be denied first, since the kernel refuses a gid_map from an unprivileged
  // writer otherwise. A map line reads "inside outside count": user 1000 gives "1000 1000 1", one
  // id mapped to itself.
  if (!WriteFile("/proc/self/setgroups", "deny") ||
      !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
      !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
    why_not = "cannot map the user's ids into the new user namespace";
    return false;
  }
  return true;
}

// The target must already exist, as a bind mount covers a file and does not create one.
bool BindOver(const std::string& source, const char* target, std::string& why_not) {
  if (::mount(source.c_str(), target, nullptr, MS_BIND, nullptr) != 0) {
    why_not = Errno((std::string("cannot bind-mount over ") + target).c_str());
    return false;
  }
  return true;
}

// Whether `port` on `address` is bound for UDP or listened on for TCP in
// this network namespace (/proc/net/udp, /proc/net/tcp: state 0A is LISTEN).
bool PortReady(const std::string& address, std::uint16_t port) {
  in_addr a{};
  if (inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "%08X:%04X", a.s_addr, port);
  for (const char* path : {"/proc/net/udp", "/proc/net/tcp"}) {
    // Index 10 is the first letter after "/proc/net/". UDP has no listening state, so there a
    // bound socket is enough.
    const bool tcp = path[10] == 't';
    std::ifstream table(path);
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (local == wanted && (!tcp || state == "0A")) return true;
    }
  }
  return false;
}

// The failure records the child sends to the parent.
void Put(std::string& out, const void* data, std::size_t n) {
  out.append(static_cast<const char*>(data), n);
}
// The length goes ahead of the text, so the text may hold newlines or zero bytes. Host byte order
// will do, because reader and writer are forked copies of one process.
void PutText(std::string& out, const std::string& text) {
  const std::uint32_t n = static_cast<std::uint32_t>(text.size());
  Put(out, &n, 4);
  out += text;
}
// `at` never passes in.size(), which keeps the subtraction from wrapping round. When too few bytes
// are left, `at` and `data` stay as they were.
bool Take(const std::string& in, std::size_t& at, void* data, std::size_t n) {
  if (in.size() - at < n) return false;
  std::memcpy(data, in.data() + at, n);
  at += n;
  return true;
}
bool TakeText(const std::string& in, std::size_t& at, std::string& text) {
  std::uint32_t n = 0;
  if (!Take(in, at, &n, 4) || in.size() - at < n) return false;
  text.assign(in, at, n);
  at += n;
  return true;
}

constexpr char kRecordFailure = 'F';
constexpr char kRecordSkip = 'S';

std::string Serialize(const ::testing::TestPartResultArray& results) {
  std::string out;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& r = results.GetTestPartResult(i);
    if (r.type() == ::testing::TestPartResult::kSuccess) continue;
    out += r.skipped() ? kRecordSkip : kRecordFailure;
    const std::int32_t line = r.line_number();
    Put(out, &line, 4);
    PutText(out, r.file_name() ? r.file_name() : "");
    PutText(out, r.message());
  }
  return out;
}

// A pipe may take only part of the data in one call, so the loop carries on from `done`. Other
// errors than EINTR end it without a report.
void WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// An exception, not a return, because the starters must leave the caller's body as well.
// RunInNetworkSandbox catches it silently, the outcome being recorded already; a body with its own
// catch (...) would swallow it and run on.
[[noreturn]] void Abort() { throw SandboxAbort{}; }

}  // namespace

std::unique_ptr<NetworkSandbox> NetworkSandbox::Enter(const NetworkSandboxOptions& options,
                                                      std::string& why_not) {
  // The ids are read before unshare: in a new user namespace without a map geteuid answers the
  // overflow id, and MapOwnIds would be given the wrong number.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  int flags = CLONE_NEWNS | CLONE_NEWNET;
  // Root can make the other two namespaces directly; another user gets the capabilities for them
  // only through a new user namespace.
  if (uid != 0) flags |= CLONE_NEWUSER;
  if (::unshare(flags) != 0) {
    why_not = Errno("cannot make mount and network namespaces");
    return nullptr;
  }
  if (uid != 0 && !MapOwnIds(uid, gid, why_not)) return nullptr;
  // Nothing mounted from here on may reach the system's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why_not = Errno("cannot make the mounts private");
    return nullptr;
  }
  // mkdtemp writes the final name into this array. `directory` points either here or into the
  // options, and both last until Enter returns.
  char made[] = "/tmp/zun-sandbox-XXXXXX";
  if (options.directory.empty() && !::mkdtemp(made)) {
    why_not = Errno("cannot make the sandbox directory");
    return nullptr;
  }
  const char* directory = options.directory.empty() ? made : options.directory.c_str();
  // The files live in memory of the namespace: a sandbox that dies leaves
  // only the empty directory behind.
  if (::mount("zun-sandbox", directory, "tmpfs", 0, "size=16m,mode=0755") != 0) {
    why_not = Errno("cannot mount the sandbox directory");
    ::rmdir(directory);
    return nullptr;
  }
  // From here on the box owns the mounted directory, so the early returns below unmount and remove
  // it through the destructor.
  std::unique_ptr<NetworkSandbox> box(new NetworkSandbox(directory));
  const std::string dir = directory;
  const struct {
    const char* name;
    const std::string& text;
    const char* target;
  } kFiles[] = {{"resolv.conf", options.resolv_conf, "/etc/resolv.conf"},
                {"hosts", options.hosts, "/etc/hosts"},
                {"nsswitch.conf", options.nsswitch_conf, "/etc/nsswitch.conf"}};
  for (const auto& file : kFiles) {
    const std::string path = dir + "/" + file.name;
    if (!WriteFile(path, file.text)) {
      why_not = "cannot write " + path;
      return nullptr;
    }
    if (!BindOver(path, file.target, why_not)) return nullptr;
  }
  if (!LoopbackUp(why_not)) return nullptr;
  for (const std::string& address : options.extra_addresses) {
    if (!AddLoopbackAddress(address, why_not)) return nullptr;
  }
  // Peers bind port 53 whoever runs them; as root this changes nothing.
  WriteFile("/proc/sys/net/ipv4/ip_unprivileged_port_start", "0");
  return box;
}

NetworkSandbox::~NetworkSandbox() {
  for (pid_t pid : peers_) {
    SandboxPeer peer{pid, {}};
    StopPeer(peer);
  }
  ::umount2(directory_.c_str(), MNT_DETACH);
  ::rmdir(directory_.c_str());
}

SandboxPeer NetworkSandbox::StartPeer(const std::vector<std::string>& argv,
                                      const std::string& address, std::uint16_t port,
                                      std::string& why_not) {
  SandboxPeer peer;
  // The counter also grows for a start that fails, so no two peers of a sandbox share a log file;
  // the first one writes peer-1.log.
  peer.log_path = directory_ + "/peer-" + std::to_string(++peer_count_) + ".log";
  if (argv.empty() || !Exists(argv[0].c_str())) {
    why_not = (argv.empty() ? std::string("no program") : argv[0]) + " is not installed";
    return peer;
  }
  std::fflush(nullptr);
  // Taken before the fork for the child's check: had the parent died before prctl took effect, the
  // death signal would never come, and getppid would answer another pid.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    why_not = Errno("fork");
    return peer;
  }
  if (pid == 0) {
    // A peer never outlives the sandbox that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(126);
    const int log = ::open(peer.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_RDONLY);
    if (log < 0 || null < 0) ::_exit(126);
    ::dup2(null, STDIN_FILENO);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    // execv wants a null-terminated array of mutable pointers. They point into `argv`, which the
    // child has as its own copy after the fork.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  peer.pid = pid;
  // Recorded before the wait, because StopPeer ignores a pid that is not in the list and could not
  // end a peer that is too slow.
  peers_.push_back(pid);
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(5);
  // With port 0 the loop is skipped, and the peer is returned even if its program could not be
  // executed; that shows only in its exit status 127.
  while (port != 0 && !PortReady(address, port)) {
    int status = 0;
    const bool ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (ended || Clock::now() > give_up) {
      why_not = argv[0] + (ended ? " ended before it listened on " : " did not listen on ") +
                address + ":" + std::to_string(port) + "; its log:\n" + ReadLog(peer);
      // The waitpid above has reaped this peer, so its pid may soon belong to another process.
      // Once it is off the list, StopPeer sends no signal; a peer that is merely late stays listed
      // and is killed.
      if (ended) std::erase(peers_, pid);
      StopPeer(peer);
      peer.pid = -1;
      return peer;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return peer;
}

SandboxPeer NetworkSandbox::StartDnsmasq(const std::vector<std::string>& args,
                                         const std::string& address) {
  if (!Exists(kDnsmasq)) {
    // GTEST_SKIP returns from the function it stands in, which must return void. The lambda gives
    // it one, and Abort then leaves the body.
    [] { GTEST_SKIP() << kDnsmasq << " is not installed (Debian package dnsmasq-base)"; }();
    Abort();
  }
  std::vector<std::string> argv = {kDnsmasq,
                                   "--keep-in-foreground",
                                   "--conf-file=/dev/null",
                                   "--no-resolv",
                                   "--no-hosts",
                                   "--bind-interfaces",
                                   "--listen-address=" + address,
                                   "--log-facility=-",
                                   "--pid-file=" + directory_ + "/dnsmasq-" +
                                       std::to_string(peer_count_ + 1) + ".pid"};
  if (::geteuid() != 0) {
    // Only our own user is mapped into the namespace.
    if (const passwd* user = ::getpwuid(::geteuid())) argv.push_back(std::string("--user=") + user->pw_name);
  }
  // The caller's arguments only add to the fixed ones. The wait below is for port 53, so an
  // argument that moves dnsmasq to another port ends in a failure after 5 s.
  argv.insert(argv.end(), args.begin(), args.end());
  std::string why_not;
  SandboxPeer peer = StartPeer(argv, address, 53, why_not);
  if (peer.pid < 0) {
    ADD_FAILURE() << "dnsmasq did not start: " << why_not;
    Abort();
  }
  return peer;
}

SandboxPeer NetworkSandbox::StartPythonResponder(const std::string& script,
                                                 const std::vector<std::string>& args,
                                                 const std::string& address) {
  std::vector<std::string> argv = {kPython3, script};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string why_not;
  SandboxPeer peer = StartPeer(argv, address, 53, why_not);
  // A missing python3 ends here as well, since StartPeer reports it through `why_not`: the test
  // fails, where a missing dnsmasq skips it.
  if (peer.pid < 0) {
    ADD_FAILURE() << "the python3 responder did not start: " << why_not;
    Abort();
  }
  return peer;
}

void NetworkSandbox::StopPeer(SandboxPeer& peer) {
  // To kill, 0 and -1 mean a whole process group or every process that may be signalled, so they
  // must not get past this line.
  if (peer.pid <= 0) return;
  const pid_t pid = peer.pid;
  peer.pid = -1;
  // A second copy of the same SandboxPeer still holds the old pid after the first was stopped; the
  // list keeps that pid from being signalled again.
  if (std::find(peers_.begin(), peers_.end(), pid) == peers_.end()) return;
  std::erase(peers_, pid);
  ::kill(pid, SIGTERM);
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(2);
  int status = 0;
  // waitpid answers 0 only while the peer runs; its pid or an error ends the loop.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > give_up) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string NetworkSandbox::ReadLog(const SandboxPeer& peer) { return ReadFile(peer.log_path); }

void RunInNetworkSandbox(const NetworkSandboxOptions& options,
                         const std::function<void(NetworkSandbox&)>& body) {
  // The parent makes the directory, so that it can remove it even when the
  // child dies before it could.
  NetworkSandboxOptions child_options = options;
  char directory[] = "/tmp/zun-sandbox-XXXXXX";
  if (child_options.directory.empty()) {
    if (!::mkdtemp(directory)) {
      ADD_FAILURE() << Errno("cannot make the sandbox directory");
      return;
    }
    child_options.directory = directory;
  }
  // The parent reads until end of file, which comes only when every copy of the write end is
  // closed. O_CLOEXEC keeps peers from carrying one through execv and holding the pipe open.
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) {
    ADD_FAILURE() << Errno("pipe2");
    ::rmdir(child_options.directory.c_str());
    return;
  }
  // Output still buffered here would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << Errno("fork");
    ::close(channel[0]);
    ::close(channel[1]);
    ::rmdir(child_options.directory.c_str());
    return;
  }
  if (child == 0) {
    ::close(channel[0]);
    std::string records;
    {
      ::testing::TestPartResultArray results;
      {
        // Both reporters: this thread's one may have been set by the parent
        // test (EXPECT_FATAL_FAILURE and the like) and would win otherwise.
        ::testing::ScopedFakeTestPartResultReporter all_threads(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        ::testing::ScopedFakeTestPartResultReporter this_thread(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        std::string why_not;
        // The box lives until the end of this if statement, so it is torn down while the reporters
        // still catch failures and before the report is sent.
        if (std::unique_ptr<NetworkSandbox> box = NetworkSandbox::Enter(child_options, why_not)) {
          try {
            body(*box);
          } catch (const SandboxAbort&) {
          } catch (const std::exception& e) {
            ADD_FAILURE() << "the sandboxed body threw " << e.what();
          } catch (...) {
            ADD_FAILURE() << "the sandboxed body threw";
          }
        } else {
          // The skip leaves only the lambda; the child still has to send its record.
          [&] { GTEST_SKIP() << "no network sandbox: " << why_not; }();
        }
      }
      records = Serialize(results);
    }
    WriteAll(channel[1], records);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string records;
  const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(options.time_limit_ms);
  bool timed_out = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now()).count();
    // What remains is rounded down to whole milliseconds, so less than 1 ms counts as run out.
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd wait{channel[0], POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A poll that timed out goes round once more, and the check at the top ends the loop.
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(channel[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // 0 is the end of the report. Reading to this point before waitpid matters: a child with more
    // records than the pipe holds would block in write and never exit.
    if (n <= 0) break;
    records.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  if (timed_out) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ::rmdir(child_options.directory.c_str());
  if (timed_out) {
    ADD_FAILURE() << "the sandboxed body ran longer than " << options.time_limit_ms << " ms";
    return;
  }
  // A body that ends the process itself sends no records, so the exit status is the only trace of
  // it. Records that did arrive are still reported below.
  if (WIFSIGNALED(status)) {
    ADD_FAILURE() << "the sandbox child died of signal " << WTERMSIG(status);
  } else if (WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the sandbox child exited with status " << WEXITSTATUS(status);
  }
  std::size_t at = 0;
  std::string skip;
  bool skipped = false;
  while (at < records.size()) {
    char type = 0;
    std::int32_t line = 0;
    std::string file, message;
    if (!Take(records, at, &type, 1) || !Take(records, at, &line, 4) ||
        !TakeText(records, at, file) || !TakeText(records, at, message)) {
      ADD_FAILURE() << "the sandbox child's report is cut off";
      break;
    }
    if (type == kRecordSkip) {
      skipped = true;
      // With several skips the last message wins. It is raised after the loop, because GTEST_SKIP
      // returns and would hide the failures that follow.
      skip = message;
    } else {
      // A failed ASSERT also comes back as a non-fatal failure, so the calling test runs on after
      // it.
      ADD_FAILURE_AT(file.empty() ? "(sandbox)" : file.c_str(), line) << message;
    }
  }
  if (skipped) GTEST_SKIP() << skip;
}

}  // namespace zun::testing
