#include "zun/source/system/trace/computer_name.h"

#include <string>

#include "platform/host_name/host_name.h"

namespace zun::services::trace {
namespace {

std::string LookUp() noexcept {
  std::string name;
  if (platform::GetFullyQualifiedHostName(name)) return name;
  if (platform::GetHostName(name)) return name;
  return "unknown";
}

}  // namespace

std::string_view ComputerName() noexcept {
  // A function-local static: thread-safe once, never freed while tracing may run.
  static const std::string* const name = new std::string(LookUp());
  return *name;
}

}  // namespace zun::services::trace
