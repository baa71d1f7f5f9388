#include "remoting/source/host_objects/host_translations.h"

#include <array>
#include <limits>

namespace zun::remoting {
namespace {

struct AccessBit {
  std::uint32_t framework;
  std::uint32_t host;
};

constexpr std::array<AccessBit, 4> kAccessBits{{
    {0x1, host::access_bits::kRead},
    {0x2, host::access_bits::kWrite},
    {0x4, host::access_bits::kExecute},
    {0x8, host::access_bits::kExtended},
}};

}  // namespace

result_t HostCodeTranslation(host::host_code_t code) noexcept {
  switch (code) {
    case host::host_codes::kNotReady:
      return results::kNotInitialized;
    case host::host_codes::kObjectNotFound:
    case host::host_codes::kPropertyNotFound:
      return results::kNotFound;
    case host::host_codes::kAlreadyExists:
      return results::kAlreadyExists;
    case host::host_codes::kCreated:
    case host::host_codes::kExisted:
      return results::kOk;
    case host::host_codes::kNothingDone:
      return results::kFalse;
    default:
      return code;
  }
}

std::uint32_t HostAccessTranslation(std::uint32_t framework_access) noexcept {
  std::uint32_t host_access = 0;
  for (const AccessBit& bit : kAccessBits) {
    if (framework_access & bit.framework) host_access |= bit.host;
  }
  return host_access;
}

std::uint32_t FrameworkAccessTranslation(std::uint32_t host_access) noexcept {
  std::uint32_t framework_access = 0;
  for (const AccessBit& bit : kAccessBits) {
    if ((host_access & bit.host) == bit.host) framework_access |= bit.framework;
  }
  return framework_access;
}

bool ToHostDateTime(std::uint64_t framework_time, std::uint64_t* host_time) noexcept {
  if (framework_time == 0) {
    *host_time = 0;
    return true;
  }
  constexpr std::uint64_t kLargest =
      std::numeric_limits<std::uint64_t>::max() / 10 - kHostEpochOffset;
  if (framework_time > kLargest) return false;
  *host_time = (framework_time + kHostEpochOffset) * 10;
  return true;
}

bool FromHostDateTime(std::uint64_t host_time, std::uint64_t* framework_time) noexcept {
  if (host_time == 0) {
    *framework_time = 0;
    return true;
  }
  const std::uint64_t units = host_time / 10;
  // Before 1601 (or exactly its start, which would read as "not set").
  if (units <= kHostEpochOffset) return false;
  *framework_time = units - kHostEpochOffset;
  return true;
}

}  // namespace zun::remoting
