/*
 * Asks sysconf for the online processors and answers 1 when it fails.
 */
#include "platform/system_info/system_info.h"

#include <unistd.h>

namespace zun::platform {

std::uint32_t GetNumberOfProcessors() noexcept {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::uint32_t>(online) : 1u;
}

}  // namespace zun::platform
