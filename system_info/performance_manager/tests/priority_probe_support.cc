#include "system_info/performance_manager/tests/priority_probe.h"

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace zun::system_info::testing {
namespace {

std::string FirstLine(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  if (!got) return {};
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string SchedulingPolicy(std::uint32_t thread_id) {
  // "pid 123's current scheduling policy: SCHED_IDLE"
  const std::string line = FirstLine("chrt -p " + std::to_string(thread_id) + " 2>/dev/null");
  const std::size_t colon = line.rfind(": ");
  return colon == std::string::npos ? std::string() : line.substr(colon + 2);
}

std::string IoClass(std::uint32_t thread_id) {
  return FirstLine("ionice -p " + std::to_string(thread_id) + " 2>/dev/null");
}

bool MayLeaveIdlePriority() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    const unsigned long long caps = std::stoull(line.substr(7), nullptr, 16);
    if (caps & (1ull << 23)) return true;  // CAP_SYS_NICE
  }
  rlimit limit{};
  return ::getrlimit(RLIMIT_NICE, &limit) == 0 &&
         (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 20);
}

}  // namespace zun::system_info::testing
