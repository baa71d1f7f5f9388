#include "network_services/source/network_category/tests/nm_mock_support.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/dbus/dbus_connection.h"

namespace zun::network_services::network_category::testing {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

// Returns fork's result to the parent; the -1 of a failed fork counts as no process in Terminate
// and Exited. The child never returns from here.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: its own process group, so that nothing it starts outlives
  // the stop below.
  setpgid(0, 0);
  if (FILE* f = std::fopen(log.c_str(), "w")) {
    dup2(fileno(f), 1);
    dup2(fileno(f), 2);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  // Leaves without running the exit handlers or flushing the stream buffers copied from the
  // parent.
  _exit(127);
}

// Ends `pid` (TERM, then KILL after two seconds) and reaps it.
void Terminate(pid_t& pid) noexcept {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  // Signals the process itself too, because it may not have reached setpgid yet, and then no group
  // has its number.
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Whether `pid` has ended (then reaped, and -1 from now on).
bool Exited(pid_t& pid) {
  // True also for a process that was reaped earlier or never started. Setting -1 after reaping
  // keeps a number that the system may reuse from being signalled later.
  if (pid <= 0 || waitpid(pid, nullptr, WNOHANG) != pid) return pid <= 0;
  pid = -1;
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Put before each step. Every step is a new interpreter, so names that one step defines are gone
// in the next; only the state on the mock remains.
constexpr const char* kPrelude = R"(import dbus, sys
bus = dbus.SystemBus()
NM = 'org.freedesktop.NetworkManager'
DEV = NM + '.Device'
WIFI = NM + '.Device.Wireless'
AP = NM + '.AccessPoint'
CONN = NM + '.Settings.Connection'
def mock(path): return dbus.Interface(bus.get_object(NM, path), 'org.freedesktop.DBus.Mock')
nm = mock('/org/freedesktop/NetworkManager')
settings = dbus.Interface(bus.get_object(NM, '/org/freedesktop/NetworkManager/Settings'), NM + '.Settings')
)";

}  // namespace

NmMockBus::~NmMockBus() { Stop(); }

bool NmMockBus::Start(std::string& why_not) {
  if (access(kDaemon, X_OK) != 0 || access(kPython, X_OK) != 0 ||
      std::system("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1") != 0) {
    why_not = "dbus-daemon or python3-dbusmock is not installed";
    return false;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "zun-nm-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    why_not = "no temporary directory";
    return false;
  }
  // Set only once the directory exists, because Stop deletes whatever this names.
  directory_ = pattern;
  const std::string socket = directory_ + "/system_bus_socket";
  {
    std::ofstream config(directory_ + "/bus.conf");
    config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>system</type><listen>unix:path="
           << socket
           << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
              "<allow user=\"*\"/><allow own=\"*\"/>"
              "<allow send_type=\"method_call\"/><allow send_type=\"signal\"/>"
              "<allow send_type=\"method_return\"/><allow send_type=\"error\"/>"
              "<allow receive_type=\"method_call\"/><allow receive_type=\"signal\"/>"
              "<allow receive_type=\"method_return\"/><allow receive_type=\"error\"/>"
              "</policy></busconfig>\n";
  }
  // --nofork keeps the daemon our direct child, so its pid can be signalled and reaped.
  daemon_ = Spawn({kDaemon, "--config-file=" + directory_ + "/bus.conf", "--nofork", "--nopidfile"},
                  directory_ + "/daemon.log");
  struct stat st {};
  for (int i = 0; i < 500 && stat(socket.c_str(), &st) != 0 && !Exited(daemon_); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (stat(socket.c_str(), &st) != 0) {
    why_not = "dbus-daemon did not come up: " + ReadFile(directory_ + "/daemon.log");
    return false;
  }
  const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  had_address_ = old != nullptr;
  if (old) saved_address_ = old;
  // Has to precede the start of the mock, which inherits the variable and finds the bus through
  // it.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
  address_set_ = true;

  mock_ = Spawn({kPython, "-m", "dbusmock", "--system", "--template", "networkmanager"},
                directory_ + "/mock.log");
  // At least 20 seconds of tries (1000 times 20 ms), cut short if the mock exits. The name has an
  // owner only once the mock has claimed it, so a running process alone is not enough.
  for (int i = 0; i < 1000 && !Exited(mock_); ++i) {
    std::unique_ptr<platform::DbusConnection> bus;
    if (platform::DbusConnection::OpenSystem(bus) == 0 &&
        bus->RequireOwner("org.freedesktop.NetworkManager") == 0)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  why_not = "the NetworkManager stand-in did not come up: " + ReadFile(directory_ + "/mock.log");
  return false;
}

bool NmMockBus::Run(const std::string& code, std::string* out) {
  const std::string script = directory_ + "/step.py";
  {
    std::ofstream file(script);
    file << kPrelude << code << "\n";
  }
  // The time limit turns a hanging step into a failing one. Errors go to a file, so they do not
  // mix with the returned text.
  FILE* pipe = popen(("timeout 30 /usr/bin/python3 " + script + " 2>" + directory_ + "/step.err").c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) text.append(buffer, n);
  const int status = pclose(pipe);
  // Drops the one newline that print adds, so a printed UUID can be parsed as it is.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (out) *out = text;
  if (status != 0) {
    std::fprintf(stderr, "mock step failed:\n%s\n%s\n", code.c_str(),
                 ReadFile(directory_ + "/step.err").c_str());
    return false;
  }
  return true;
}

// Can be called repeatedly: each part resets its own marker (pid, address_set_, directory_), and a
// second call finds nothing to do. The error_code form of remove_all reports a failed deletion
// without throwing, which noexcept requires.
void NmMockBus::Stop() noexcept {
  Terminate(mock_);
  Terminate(daemon_);
  if (address_set_) {
    if (had_address_) setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_address_.c_str(), 1);
    else unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    address_set_ = false;
  }
  if (!directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    directory_.clear();
  }
}

}  // namespace zun::network_services::network_category::testing
