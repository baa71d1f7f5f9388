/*
 * Runs the `openssl` program as a child process and moves a session's TLS bytes over loopback TCP.
 * Spawn starts the child with a pipe on its standard output, ReadFor watches that pipe and Reap
 * ends the child; OpenSslServer and OpenSslClient are built on these three. PeerConnection owns a
 * socket and knows nothing of TLS: Flush carries the session's output to the socket, and Receive
 * carries the socket's bytes to the session.
 */
#include "network_services/source/secure_logic/tests/openssl_peer_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "network_services/source/secure_logic/tests/secure_harness_support.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawnp so that the child
// gets our environment.
extern char** environ;

namespace zun::network_services::secure_logic::testing {
namespace {

// Port 0 lets bind choose a free port, which getsockname then tells.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port nobody listens on at the moment of asking.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(s);
  return port;
}

// Starts `openssl` with `args` (after the program name), standard input
// from /dev/null, standard error dropped; *output reads its standard output.
pid_t Spawn(std::vector<std::string> args, int* output) {
  args.insert(args.begin(), "openssl");
  std::vector<char*> argv;
  // argv points into the strings of `args`, which must not change from here until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  // Both ends close on exec, so the child keeps only the copy made as descriptor 1. With our write
  // end closed below, the pipe ends when the child does, and ReadFor relies on that.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  *output = pipe_fds[0];
  // *output is set even when the spawn failed, so the caller closes it whatever the pid says.
  return spawned == 0 ? pid : -1;
}

// Reads `fd` until `until` appears (empty: until its end) or `ms` pass.
std::string ReadFor(int fd, const std::string& until, int ms) {
  std::string said;
  // 5000 ms makes 100 rounds of at most 50 ms. A round that reads data uses one up too, so `ms` is
  // an upper bound.
  for (int waited = 0; waited < ms / 50; ++waited) {
    if (!until.empty() && said.find(until) != std::string::npos) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char chunk[1024];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    said.append(chunk, static_cast<std::size_t>(n));
  }
  return said;
}

// The guard matters: kill with -1 or 0 would signal many processes, not one. Setting *pid to -1
// makes a second call do nothing.
void Reap(pid_t* pid) {
  if (*pid <= 0) return;
  ::kill(*pid, SIGTERM);
  int status = 0;
  ::waitpid(*pid, &status, 0);
  *pid = -1;
}

}  // namespace

OpenSslServer::OpenSslServer(const std::string& cert_pem, const std::string& key_pem,
                             const std::vector<std::string>& extra) {
  // FreePort gives its port up before s_server binds it, so another process may take it in
  // between. Up to three ports are tried.
  for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
    const int port = FreePort();
    if (port && Start(cert_pem, key_pem, extra, port)) port_ = port;
  }
}

OpenSslServer::~OpenSslServer() { Stop(); }

bool OpenSslServer::Start(const std::string& cert_pem, const std::string& key_pem,
                          const std::vector<std::string>& extra, int port) {
  std::vector<std::string> args = {"s_server", "-accept", "127.0.0.1:" + std::to_string(port),
                                   "-cert", cert_pem, "-key", key_pem, "-rev"};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = Spawn(args, &output_);
  // It says "ACCEPT" once it listens; end of output means it gave up.
  if (pid_ > 0 && ReadFor(output_, "ACCEPT", 5000).find("ACCEPT") != std::string::npos) return true;
  // Ends the child and closes the pipe, so the next attempt can overwrite pid_ and output_.
  Stop();
  return false;
}

void OpenSslServer::Stop() {
  Reap(&pid_);
  if (output_ >= 0) ::close(output_);
  output_ = -1;
}

OpenSslClient::OpenSslClient(int port, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"s_client", "-connect", "127.0.0.1:" + std::to_string(port)};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = Spawn(args, &output_);
}

OpenSslClient::~OpenSslClient() {
  Reap(&pid_);
  if (output_ >= 0) ::close(output_);
}

std::string OpenSslClient::Finish() {
  // Reads to the end before reaping; the other order would cut the child off in mid-output.
  std::string said = output_ >= 0 ? ReadFor(output_, "", 5000) : std::string();
  Reap(&pid_);
  return said;
}

Listener::Listener() {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  // port_ is set only when all three calls succeed, and Accept refuses while it is 0.
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(socket_, 4) == 0 &&
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port_ = ntohs(address.sin_port);
}

Listener::~Listener() { ::close(socket_); }

int Listener::Accept() {
  pollfd p{socket_, POLLIN, 0};
  if (port_ == 0 || ::poll(&p, 1, 5000) <= 0) return -1;
  return ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
}

PeerConnection PeerConnection::Adopt(int socket) {
  PeerConnection connection;
  connection.socket_ = socket;
  return connection;
}

PeerConnection::PeerConnection(int port) {
  if (port == 0) return;
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket_);
    socket_ = -1;
  }
}

PeerConnection::~PeerConnection() {
  if (socket_ >= 0) ::close(socket_);
}

bool PeerConnection::Flush(ISecureSession* session) {
  const std::string out = TakeOutput(session);
  std::size_t sent = 0;
  while (sent < out.size()) {
    // send may take only part, so the loop goes on from `sent`. MSG_NOSIGNAL turns a closed peer
    // into an error here, where SIGPIPE would end the test process.
    const ssize_t n = ::send(socket_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool PeerConnection::Receive(ISecureSession* session) {
  pollfd p{socket_, POLLIN, 0};
  // A quiet 100 ms counts as success, so Drive simply tries again; its 100 rounds limit that to
  // about 10 s.
  if (::poll(&p, 1, 100) <= 0) return true;  // nothing yet
  // A chunk need not hold a whole record; the session collects the pieces.
  char chunk[16384];
  const ssize_t n = ::recv(socket_, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  return Give(session, std::string(chunk, static_cast<std::size_t>(n)));
}

}  // namespace zun::network_services::secure_logic::testing
