// The RTMP agent over what a real server sends: nginx with its RTMP module
// on 127.0.0.1 at a free port, fed by ffmpeg, played by rtmpdump through a
// relay of the test's that records the server's bytes. Every party is
// addressed by number on loopback, every wait has a deadline, and the
// children are stopped by their ids.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "format_recognizer/av_containers/container_agents.h"
#include "format_recognizer/media/tests/agent_runner.h"

// Records what a live RTMP server sends to a player and checks that the agent recognizes it. The
// fixture writes a config and starts the server, Publish feeds it a stream, and Play runs a player
// through RelayOnce, which keeps a copy of the server's side. Judge then cuts off the handshake
// and gives the agent the messages that follow. The port chosen in SetUp ties these steps
// together, and a stream must be published before it can be played.
extern char** environ;

namespace zun::format_recognizer {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Bytes;

constexpr std::uint32_t kRtmp = 0xF2A978D7;
constexpr std::size_t kHandshake = 1 + 1536 + 1536;  // S0, S1, S2

// A child process, stopped and reaped with the object.
class Child {
 public:
  // The arguments are taken by value because argv needs writable char pointers; they stay valid
  // until the spawn call returns.
  Child(std::vector<std::string> args, const std::string& log) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Runs after the log is opened as descriptor 1, so that stderr joins stdout in the same file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { Stop(); }
  // With WNOHANG, waitpid gives 0 while the child lives and its id once it has exited, which also
  // reaps it. The id is then forgotten, so a later Stop can't signal a process that has reused the
  // number.
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  // Asks with SIGTERM, polls for up to five seconds, then kills and waits. A second call, or one
  // after a failed spawn, does nothing.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (running() && Clock::now() < deadline) ::usleep(10000);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A listening socket on 127.0.0.1 at a free port.
int Listen(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  socklen_t length = sizeof a;
  // Binding to port 0 lets the kernel choose; getsockname then overwrites the address with the
  // real port. On failure the caller's port is left unchanged.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// Closes the socket again so that the server can bind the port itself. A result of 0 means that no
// port was found.
std::uint16_t FreePort() {
  std::uint16_t port = 0;
  const int fd = Listen(port);
  if (fd >= 0) ::close(fd);
  return port;
}

bool WaitForPort(std::uint16_t port, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    // Each attempt takes a new socket, since one whose connect failed is not reliably reusable.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (up) return true;
    ::usleep(20000);
  }
  return false;
}

// Relays one client of `listener` to the server at `port` until either side
// closes, `enough` bytes came from the server, or the deadline; the
// server's bytes.
Bytes RelayOnce(int listener, std::uint16_t port, std::size_t enough, Clock::time_point deadline) {
  Bytes recorded;
  pollfd accept_wait{listener, POLLIN, 0};
  // Waits in slices of 50 ms so the deadline is noticed; if no client came, revents has no POLLIN
  // and the result is empty.
  while (Clock::now() < deadline && ::poll(&accept_wait, 1, 50) == 0) {}
  if (!(accept_wait.revents & POLLIN)) return recorded;
  const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(port);
  if (client >= 0 && server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    std::uint8_t buffer[8192];
    // The size is tested before a read, so the result can pass the limit by up to 8191 bytes.
    while (Clock::now() < deadline && recorded.size() < enough) {
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(fds, 2, 50) <= 0) continue;
      // A hangup or error is read too: the read then returns 0 or less, which ends the relay.
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0 || ::write(server, buffer, static_cast<std::size_t>(n)) != n) break;
      }
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::read(server, buffer, sizeof buffer);
        if (n <= 0) break;
        // Recorded before forwarding, so the bytes count even if the player has already left.
        recorded.insert(recorded.end(), buffer, buffer + n);
        if (::write(client, buffer, static_cast<std::size_t>(n)) != n) break;
      }
    }
  }
  if (client >= 0) ::close(client);
  if (server >= 0) ::close(server);
  return recorded;
}

class RtmpCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves the test body unrun, but TearDown still runs, with no children to stop.
    for (const char* tool : {"nginx", "ffmpeg", "rtmpdump"})
      if (!testing::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    if (!std::ifstream(kModule)) GTEST_SKIP() << "libnginx-mod-rtmp is not installed";
    port_ = FreePort();
    ASSERT_NE(port_, 0);
    const std::string dir = dir_.path().string();
    // The temporary stream closes at the end of the statement, so the config is on disk before
    // nginx starts. Without daemon and master, the spawned process is the server itself and Stop
    // reaches it. Turning idle_streams off makes a play of an unpublished stream fail with a
    // status message.
    std::ofstream(dir + "/nginx.conf")
        << "load_module " << kModule << ";\n"
        << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "error_log " << dir << "/error.log info;\npid " << dir << "/nginx.pid;\n"
        << "events { worker_connections 64; }\n"
        << "rtmp { server { listen 127.0.0.1:" << port_ << ";\n"
        << "  application live { live on; idle_streams off; } } }\n";
    nginx_ = std::make_unique<Child>(
        std::vector<std::string>{"nginx", "-p", dir + "/", "-c", dir + "/nginx.conf", "-e", dir + "/error.log"},
        dir + "/nginx.out");
    ASSERT_TRUE(WaitForPort(port_, Clock::now() + std::chrono::seconds(10))) << "nginx did not start";
  }
  void TearDown() override {
    publisher_.reset();
    nginx_.reset();
    // The agent is released before the services it was created from are closed.
    agent_ = nullptr;
    services_.Close();
  }

  // The server's bytes to rtmpdump playing `stream` through the relay.
  Bytes Play(const std::string& stream) {
    std::uint16_t relay_port = 0;
    // Listening starts before the player does, so its connection waits in the backlog until
    // RelayOnce accepts it.
    const int listener = Listen(relay_port);
    EXPECT_GE(listener, 0);
    if (listener < 0) return {};
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(relay_port) + "/live/" + stream;
    Child player({"rtmpdump", "-r", url, "-o", (dir_.path() / "played.flv").string(), "-m", "10", "-B", "2"},
                 (dir_.path() / "rtmpdump.out").string());
    Bytes recorded = RelayOnce(listener, port_, kHandshake + 16384, Clock::now() + std::chrono::seconds(20));
    ::close(listener);
    return recorded;
  }
  void Publish(const std::string& stream) {
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port_) + "/live/" + stream;
    // The -re option paces the 30 seconds of input in real time, so the stream is still live when
    // Play connects.
    publisher_ = std::make_unique<Child>(
        std::vector<std::string>{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi",
                                 "-i", "testsrc=size=64x48:rate=25:duration=30", "-f", "lavfi", "-i",
                                 "sine=frequency=440:duration=30", "-c:v", "flv1", "-c:a", "aac", "-f", "flv", url},
        (dir_.path() / "ffmpeg.out").string());
    // The stream is there once the server logs its publish.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      std::ifstream log(dir_.path() / "error.log");
      const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
      if (text.find("publish: name='" + stream + "'") != std::string::npos) return;
      ::usleep(50000);
    }
    ADD_FAILURE() << "the publisher did not start";
  }
  testing::AgentRun Judge(const Bytes& recorded) {
    // The handshake takes 3073 bytes, so a recording of 3073 or fewer has no message to judge.
    if (recorded.size() <= kHandshake) return testing::Code(results::kUnexpected);
    const Bytes messages(recorded.begin() + kHandshake,
                         recorded.begin() + std::min(recorded.size(), kHandshake + RtmpAgent::kBytesWanted));
    return testing::RunData(agent_.get(), messages);
  }

  static constexpr const char* kModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
  // Declared before the agent, whose initializer uses the locator.
  testing::RecognizerServices services_;
  InterfacePtr<IFormatAgent> agent_ =
      InterfacePtr<IFormatAgent>::Adopt(CreateAgent<RtmpAgent>(services_.locator()));
  // Declared before the children, so it is destroyed after them.
  testing::ScratchDir dir_;
  std::uint16_t port_ = 0;
  std::unique_ptr<Child> nginx_, publisher_;
};

TEST_F(RtmpCaptureTest, PlayOfAPublishedStream) {
  Publish("pattern");
  const Bytes recorded = Play("pattern");
  // Guards the index below. The top two bits of that byte are the chunk format: 0x02 gives 0, 0xC3
  // would give 3.
  ASSERT_GT(recorded.size(), kHandshake);
  // nginx's first message after the handshake comes with chunk format 0.
  EXPECT_EQ(recorded[kHandshake] >> 6, 0);
  EXPECT_EQ(Judge(recorded), testing::Ok(kRtmp, 100));
}

TEST_F(RtmpCaptureTest, PlayOfAMissingStream) {
  const Bytes recorded = Play("missing");
  // Built from the whole range, so zero bytes in the messages don't cut the search short.
  const std::string text(recorded.begin(), recorded.end());
  EXPECT_NE(text.find("NetStream.Play.StreamNotFound"), std::string::npos);
  EXPECT_EQ(Judge(recorded), testing::Ok(kRtmp, 100));
}

}  // namespace
}  // namespace zun::format_recognizer
