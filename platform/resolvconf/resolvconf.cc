/*
 * Finds the path to read, loads that file up to a size limit and picks the IPv4 servers and the
 * domain out of its lines. GetNetworkParams drives this: ResolvConfPath copies the path under the
 * lock, ReadFile fetches the text without it, and ParseResolvConf scans it line by line with
 * NextField and DottedIPv4. The path setting is the one state shared between threads.
 */
#include "platform/resolvconf/resolvconf.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <new>

#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

std::mutex g_path_lock;
std::string* g_path = nullptr;  // null: the system's file; kept until exit

// The carriage return counts as a blank, so lines ending in \r\n give the same fields.
bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r'; }

// The next blank-separated field of `line`, which loses it.
std::string_view NextField(std::string_view& line) noexcept {
  std::size_t begin = 0;
  while (begin < line.size() && IsBlank(line[begin])) ++begin;
  std::size_t end = begin;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string_view field = line.substr(begin, end - begin);
  line.remove_prefix(end);
  return field;
}

// The canonical dotted text of an IPv4 address, or empty.
std::string DottedIPv4(std::string_view field) {
  char text[INET_ADDRSTRLEN];
  // The buffer holds 15 characters and the NUL, enough for the longest dotted address; a longer
  // field is refused before the copy.
  if (field.empty() || field.size() >= sizeof text) return {};
  field.copy(text, field.size());
  text[field.size()] = '\0';
  in_addr address{};
  if (inet_pton(AF_INET, text, &address) != 1) return {};
  if (!inet_ntop(AF_INET, &address, text, sizeof text)) return {};
  return text;
}

// The whole file, or a Win32 error.
std::uint32_t ReadFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? kErrorNoData : Win32ErrorFromErrno(errno);
  }
  // A resolv.conf is a few hundred bytes; a huge one is cut, not read whole.
  constexpr std::size_t kMaxSize = 1 << 20;
  char chunk[4096];
  std::uint32_t error = kErrorSuccess;
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Converted before close(), which may change errno.
      error = Win32ErrorFromErrno(errno);
      break;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    // Checked after the append, so the text may pass the limit by less than one chunk.
    if (text.size() >= kMaxSize) break;
  }
  ::close(fd);
  return error;
}

}  // namespace

void SetResolvConfPath(std::string_view path) {
  std::lock_guard guard(g_path_lock);
  if (path.empty()) {
    if (g_path) g_path->clear();
    return;
  }
  if (!g_path) g_path = new std::string;
  g_path->assign(path);
}

std::string ResolvConfPath() {
  std::lock_guard guard(g_path_lock);
  return g_path && !g_path->empty() ? *g_path : std::string(kSystemResolvConfPath);
}

NetworkParams ParseResolvConf(std::string_view text) {
  NetworkParams params;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (const std::size_t comment = line.find_first_of("#;"); comment != std::string_view::npos)
      line = line.substr(0, comment);
    if (line.empty() || IsBlank(line[0])) continue;
    const std::string_view keyword = NextField(line);
    if (keyword == "nameserver") {
      std::string address = DottedIPv4(NextField(line));
      if (!address.empty()) params.dns_servers.push_back(std::move(address));
    } else if (keyword == "search" || keyword == "domain") {
      // Each such line replaces the previous one, even with an empty name when nothing follows the
      // keyword.
      params.domain.assign(NextField(line));
    }
  }
  return params;
}

std::uint32_t GetNetworkParams(NetworkParams& out) noexcept {
  try {
    // Cleared first, so that a failed read leaves no values of an earlier call.
    out = NetworkParams{};
    std::string text;
    if (const std::uint32_t error = ReadFile(ResolvConfPath(), text); error != kErrorSuccess)
      return error;
    // Stored before the server check, so the domain is kept when no server is listed.
    out = ParseResolvConf(text);
    return out.dns_servers.empty() ? kErrorNoData : kErrorSuccess;
  } catch (const std::bad_alloc&) {
    return kErrorNotEnoughMemory;
  }
}

}  // namespace zun::platform
