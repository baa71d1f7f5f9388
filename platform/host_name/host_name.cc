#include "platform/host_name/host_name.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace zun::platform {

bool GetHostName(std::string& name) noexcept {
  name.clear();
  char buffer[HOST_NAME_MAX + 1] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return false;
  try {
    name.assign(buffer);
  } catch (...) {
    return false;
  }
  return true;
}

bool GetFullyQualifiedHostName(std::string& name) noexcept {
  std::string own;
  if (!GetHostName(own)) {
    name.clear();
    return false;
  }
  name.clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (getaddrinfo(own.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  bool ok = false;
  if (found->ai_canonname && found->ai_canonname[0] != '\0') {
    try {
      name.assign(found->ai_canonname);
      ok = true;
    } catch (...) {
    }
  }
  freeaddrinfo(found);
  return ok;
}

}  // namespace zun::platform
