// The network sandbox: test bodies that send packets run inside namespaces of
// their own, so that no packet can leave the machine.
//
// A sandbox is a process in new mount and network namespaces (and a new user
// namespace with an identity map when it does not run as root). Inside it:
//   - the loopback interface is up, with 127.0.0.1 and the extra addresses
//     the options name (127.0.0.2, ...); there is no other interface;
//   - ports below 1024 can be bound by anyone;
//   - /etc/resolv.conf, /etc/hosts and /etc/nsswitch.conf are the sandbox's
//     own files (bind mounts seen only inside), with "hosts: files dns";
//   - peers the body starts (dnsmasq, a python3 script, any program) run in
//     the same namespaces and die with the sandbox.
//
// In a gtest test, RunInNetworkSandbox forks a child that enters a sandbox
// and runs the body; the body uses the usual EXPECT/ASSERT/GTEST_SKIP
// macros, and their outcome comes back to the parent test (failures with
// their file, line and message; a skip with its message). The parent waits
// a bounded time for the child. Where no namespace can be made, the test is
// skipped with the reason.
//
//   TEST(DnsClient, AsksDnsmasq) {
//     NetworkSandboxOptions options;
//     options.extra_addresses = {"127.0.0.2"};
//     RunInNetworkSandbox(options, [](NetworkSandbox& box) {
//       box.StartDnsmasq({"--host-record=svc.test,127.0.0.9"});
//       ... resolve svc.test through 127.0.0.1:53 ...
//     });
//   }
//
// A program that is no gtest test (a benchmark) calls NetworkSandbox::Enter
// while it is still single-threaded and carries on inside.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zun::testing {

struct NetworkSandboxOptions {
  // The contents of the files mounted over the system's.
  std::string resolv_conf = "nameserver 127.0.0.1\n";
  std::string hosts = "127.0.0.1\tlocalhost\n";
  std::string nsswitch_conf = "passwd: files\ngroup: files\nhosts: files dns\n";
  // IPv4 addresses added to the loopback interface besides 127.0.0.1.
  std::vector<std::string> extra_addresses;
  // An empty directory for the sandbox's files (a tmpfs is mounted on it
  // inside); empty: a new one under /tmp. It is removed at the end.
  std::string directory;
  // How long RunInNetworkSandbox waits for the child's body.
  std::uint32_t time_limit_ms = 60000;
};

// A peer process inside the sandbox.
struct SandboxPeer {
  pid_t pid = -1;
  std::string log_path;  // its standard output and error
};

class NetworkSandbox {
 public:
  // Enters new namespaces in the calling process, which must be
  // single-threaded. Null with the reason in `why_not` when they cannot be
  // made or set up.
  static std::unique_ptr<NetworkSandbox> Enter(const NetworkSandboxOptions& options,
                                               std::string& why_not);

  // Stops every peer still running and removes the sandbox's files.
  ~NetworkSandbox();
  NetworkSandbox(const NetworkSandbox&) = delete;
  NetworkSandbox& operator=(const NetworkSandbox&) = delete;

  // A directory of the sandbox for the body's files (removed at the end).
  const std::string& directory() const { return directory_; }

  // Starts `argv` (argv[0] a path) and waits until it has bound UDP `port`
  // or listens on TCP `port` on `address` (an IPv4 text; 0 waits for
  // nothing), at most 5 s. On
  // failure answers a peer with pid -1, and `why_not` tells why (with the
  // end of the peer's log).
  SandboxPeer StartPeer(const std::vector<std::string>& argv, const std::string& address,
                        std::uint16_t port, std::string& why_not);

  // dnsmasq from Debian's dnsmasq-base, in the foreground, without
  // configuration, hosts or upstream servers, listening on `address` port
  // 53, with `args` after those. Fails the calling test when it cannot
  // start (skips it when dnsmasq is not installed).
  SandboxPeer StartDnsmasq(const std::vector<std::string>& args,
                           const std::string& address = "127.0.0.1");

  // Debian's /usr/bin/python3 (the standard library only) running `script`
  // with `args`; it is ready when it has bound UDP port 53 on `address`.
  // Fails the calling test when it cannot start.
  SandboxPeer StartPythonResponder(const std::string& script, const std::vector<std::string>& args,
                                   const std::string& address = "127.0.0.1");

  // Ends a peer (SIGTERM, then SIGKILL after 2 s). Idempotent.
  void StopPeer(SandboxPeer& peer);

  // The log a peer has written so far.
  static std::string ReadLog(const SandboxPeer& peer);

 private:
  explicit NetworkSandbox(std::string directory) : directory_(std::move(directory)) {}

  std::string directory_;
  std::vector<pid_t> peers_;
  int peer_count_ = 0;
};

// Runs `body` in a forked child inside a new sandbox and reports its outcome
// to the calling gtest test. Call it as the test's last statement: a skip is
// recorded, but the caller is not left.
void RunInNetworkSandbox(const NetworkSandboxOptions& options,
                         const std::function<void(NetworkSandbox&)>& body);

}  // namespace zun::testing
