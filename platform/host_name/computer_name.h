// The computer name that %N prints: the host's fully qualified name, else its
// plain host name, else "unknown". Looked up once per process (the first
// call may wait for the resolver), then served from the cache.
#pragma once

#include <string_view>

namespace zun::platform {

std::string_view ComputerName() noexcept;

}  // namespace zun::platform::trace
