// The version of the running system: the kernel release numbers (uname),
// standing in for the major, minor and build numbers and the service pack of
// the version query the framework was written against.
#pragma once

#include <cstdint>

namespace zun::platform {

struct SystemVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t service_pack_major = 0;  // always 0 here
};

// Fills `version` from the kernel release and answers true. On failure
// answers false, `version` unchanged, with last error 87 (null `version`),
// 13 (a release that does not start with a number) or the translated errno
// of uname.
bool GetSystemVersion(SystemVersion* version) noexcept;

// The numbers of a release text such as "6.1.0-18-amd64" (6, 1, 0): up to
// three dot-separated numbers, each ending at the first non-digit; missing
// ones are 0. False when `release` does not start with a digit or a number
// does not fit 32 bits.
bool ParseKernelRelease(const char* release, SystemVersion* version) noexcept;

}  // namespace zun::platform
