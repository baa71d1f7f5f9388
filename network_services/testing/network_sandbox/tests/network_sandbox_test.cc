/*
 * Checks the sandbox from inside and from the parent test: private files under /etc, a lone
 * loopback interface, peers that answer or fail to start, and the way outcomes travel back. The
 * bodies run in a forked child, so variables they change do not change in the test; only gtest
 * results return. Where no namespace can be made, RunInNetworkSandbox marks the test as skipped
 * and returns, and what follows the call still runs.
 */
#include "network_services/testing/network_sandbox/network_sandbox.h"

#include <arpa/inet.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zun::testing {
namespace {

// A file that cannot be opened reads as an empty string.
std::string Contents(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(NetworkSandbox, HasItsOwnFilesAndOnlyLoopback) {
  // Read before the sandbox starts, to be compared with the parent's view afterwards.
  const std::string system_resolv_conf = Contents("/etc/resolv.conf");
  NetworkSandboxOptions options;
  options.resolv_conf = "nameserver 127.0.0.1\nnameserver 127.0.0.2\n";
  options.hosts = "127.0.0.1\tlocalhost\n127.0.0.5\tfive.test\n";
  RunInNetworkSandbox(options, [&](NetworkSandbox&) {
    EXPECT_EQ(Contents("/etc/resolv.conf"), options.resolv_conf);
    EXPECT_EQ(Contents("/etc/hosts"), options.hosts);
    EXPECT_NE(Contents("/etc/nsswitch.conf").find("hosts: files dns\n"), std::string::npos);
    struct if_nameindex* names = if_nameindex();
    ASSERT_NE(names, nullptr);
    int count = 0;
    // The array ends with an entry of index 0, not with a count.
    for (struct if_nameindex* n = names; n->if_index != 0; ++n, ++count) EXPECT_STREQ(n->if_name, "lo");
    if_freenameindex(names);
    EXPECT_EQ(count, 1);
    // Loopback is up: a datagram to ourselves arrives.
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    // Port 0 lets the kernel choose; getsockname then fills in the chosen port, so that the socket
    // can send to itself.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    socklen_t length = sizeof to;
    getsockname(s, reinterpret_cast<sockaddr*>(&to), &length);
    ASSERT_EQ(sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
    char got = 0;
    EXPECT_EQ(recv(s, &got, 1, 0), 1);
    close(s);
  });
  // The bind mounts stayed inside.
  EXPECT_EQ(Contents("/etc/resolv.conf"), system_resolv_conf);
}

TEST(NetworkSandbox, StartsPeersOnExtraAddresses) {
  NetworkSandboxOptions options;
  options.extra_addresses = {"127.0.0.2"};
  RunInNetworkSandbox(options, [](NetworkSandbox& box) {
    const std::string echo = box.directory() + "/echo.py";
    // The stream is a temporary and closes at the end of this statement, so the script is complete
    // on disk before python3 reads it.
    std::ofstream(echo) << "import socket\n"
                           "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                           "s.bind(('127.0.0.2', 53))\n"
                           "while True:\n"
                           "    data, peer = s.recvfrom(512)\n"
                           "    s.sendto(data.upper(), peer)\n";
    // Returns only once the script's socket is bound, so the datagram below finds a receiver.
    SandboxPeer peer = box.StartPythonResponder(echo, {}, "127.0.0.2");
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(53);
    inet_pton(AF_INET, "127.0.0.2", &to.sin_addr);
    // A lost answer fails recv after 5 s instead of holding the child until the sandbox's time
    // limit.
    timeval limit{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ASSERT_EQ(sendto(s, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
    // Eight zeroed bytes leave a terminator behind the four received, which EXPECT_STREQ needs.
    char got[8] = {};
    EXPECT_EQ(recv(s, got, sizeof got, 0), 4);
    EXPECT_STREQ(got, "PING");
    close(s);
    box.StopPeer(peer);
    EXPECT_EQ(peer.pid, -1);
  });
}

TEST(NetworkSandbox, TellsWhyAPeerDidNotStart) {
  RunInNetworkSandbox({}, [](NetworkSandbox& box) {
    std::string why_not;
    // The shell exits without opening a socket, so StartPeer sees it end long before its 5 s are
    // over, and adds the echoed line from the peer's log to the reason.
    SandboxPeer peer = box.StartPeer({"/bin/sh", "-c", "echo no socket here; exit 3"},
                                     "127.0.0.1", 53, why_not);
    EXPECT_EQ(peer.pid, -1);
    EXPECT_NE(why_not.find("ended before it listened on 127.0.0.1:53"), std::string::npos);
    EXPECT_NE(why_not.find("no socket here"), std::string::npos);
  });
}

const NetworkSandboxOptions kDefaults;

TEST(NetworkSandbox, ReportsTheChildsFailuresToTheParent) {
  // A trial run: if it is skipped for want of namespaces, the failures expected below could not
  // occur, and the test stops at the next line.
  RunInNetworkSandbox(kDefaults, [](NetworkSandbox&) {});
  if (IsSkipped()) return;
  // The macro wants exactly one non-fatal failure with this text, so a record reported twice would
  // fail as well.
  EXPECT_NONFATAL_FAILURE(RunInNetworkSandbox(kDefaults,
                                              [](NetworkSandbox&) {
                                                ADD_FAILURE() << "seen inside";
                                              }),
                          "seen inside");
  // The ASSERT is fatal in the child but is raised again as non-fatal in the parent, hence the
  // same macro.
  EXPECT_NONFATAL_FAILURE(
      RunInNetworkSandbox(kDefaults, [](NetworkSandbox&) { ASSERT_EQ(1 + 1, 3) << "sums"; }),
      "sums");
  // _exit ends the child before it writes its report, so the one failure comes from the exit
  // status.
  EXPECT_NONFATAL_FAILURE(RunInNetworkSandbox(kDefaults, [](NetworkSandbox&) { _exit(4); }),
                          "exited with status 4");
}

}  // namespace
}  // namespace zun::testing
