#include "platform/host_name/computer_name.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/host_name/host_name.h"

namespace zun::platform {
namespace {

std::string LookUp() noexcept {
  std::string name;
  if (GetFullyQualifiedHostName(name)) return name;
  if (GetHostName(name)) return name;
  return "unknown";
}

// Room for any DNS name (253 characters).
struct CachedName {
  char text[256];
  std::size_t size;
};

CachedName Cache(const std::string& name) noexcept {
  CachedName cached{};
  cached.size = std::min(name.size(), sizeof cached.text);
  std::memcpy(cached.text, name.data(), cached.size);
  return cached;
}

}  // namespace

std::string_view ComputerName() noexcept {
  // A function-local static, thread-safe once. It owns no memory and has no
  // destructor: tracing that runs late at exit still reads it, and a module
  // unload leaves nothing of it behind.
  static const CachedName name = Cache(LookUp());
  return {name.text, name.size};
}

}  // namespace zun::platform::trace
