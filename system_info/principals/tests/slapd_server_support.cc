#include "system_info/principals/tests/slapd_server.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace zun::system_info::testing {
namespace {

namespace fs = std::filesystem;

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Runs `argv` with the environment less what was preloaded into the test.
pid_t Spawn(std::vector<std::string> argv) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("LD_PRELOAD=", 0) != 0) environment.emplace_back(*e);
  }
  std::vector<char*> args, envp;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A test killed on its time-out takes its server along.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace

SlapdServer::SlapdServer(const std::string& suffix, const std::string& schema,
                         const std::string& ldif) {
  dir_ = (fs::temp_directory_path() / ("zun-slapd-" + std::to_string(::getpid()))).string();
  fs::remove_all(dir_);
  fs::create_directories(dir_ + "/db");
  std::ofstream(dir_ + "/test.schema") << schema;
  std::ofstream(dir_ + "/data.ldif") << ldif;
  std::ofstream(dir_ + "/slapd.conf")
      << "include /etc/ldap/schema/core.schema\n"
      << "include " << dir_ << "/test.schema\n"
      << "pidfile " << dir_ << "/slapd.pid\n"
      << "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
      << "sizelimit unlimited\n"
      << "database mdb\nmaxsize 67108864\n"
      << "suffix \"" << suffix << "\"\n"
      << "directory " << dir_ << "/db\n";
  const pid_t load = Spawn({"/usr/sbin/slapadd", "-q", "-f", dir_ + "/slapd.conf", "-l",
                            dir_ + "/data.ldif"});
  int status = 0;
  if (load <= 0 || ::waitpid(load, &status, 0) != load || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return;
  for (int attempt = 0; attempt < 3 && !running(); ++attempt) Start();
}

bool SlapdServer::Start() {
  port_ = FreePort();
  if (port_ == 0) return false;
  const pid_t pid = Spawn({"/usr/sbin/slapd", "-f", dir_ + "/slapd.conf", "-h",
                           "ldap://127.0.0.1:" + std::to_string(port_) + "/", "-d", "0"});
  if (pid <= 0) return false;
  // Bounded: slapd listens within a second or two, or has exited.
  for (int i = 0; i < 200; ++i) {
    if (Accepts(port_)) {
      pid_ = pid;
      return true;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return false;
}

SlapdServer::~SlapdServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

}  // namespace zun::system_info::testing
