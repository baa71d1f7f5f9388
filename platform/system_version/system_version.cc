/*
 * Reads the kernel release with uname and parses up to three numbers from its text. The numbers
 * are gathered in a local and copied out only on success, so a failure leaves the caller's version
 * as it was.
 */
#include "platform/system_version/system_version.h"

#include <sys/utsname.h>

#include <cerrno>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Reads digits at `*text` into `*value`; false on overflow.
bool ReadNumber(const char** text, std::uint32_t* value) noexcept {
  std::uint64_t number = 0;
  const char* p = *text;
  while (IsDigit(*p)) {
    number = number * 10 + static_cast<std::uint64_t>(*p - '0');
    // Checked after each digit: number is at most 4294967295 before a step, so ten times it plus 9
    // still fits 64 bits.
    if (number > 0xFFFFFFFFu) return false;
    ++p;
  }
  *text = p;
  *value = static_cast<std::uint32_t>(number);
  return true;
}

}  // namespace

bool ParseKernelRelease(const char* release, SystemVersion* version) noexcept {
  if (!release || !version || !IsDigit(*release)) return false;
  SystemVersion parsed;
  std::uint32_t* fields[] = {&parsed.major, &parsed.minor, &parsed.build};
  const char* p = release;
  for (std::uint32_t* field : fields) {
    if (!ReadNumber(&p, field)) return false;
    // A dot counts only with a digit after it: "6.1-rc2" stops after 6 and 1, and build stays 0.
    if (p[0] != '.' || !IsDigit(p[1])) break;
    ++p;
  }
  *version = parsed;
  return true;
}

bool GetSystemVersion(SystemVersion* version) noexcept {
  if (!version) return FailWith(kErrorInvalidParameter);
  utsname names{};
  if (::uname(&names) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  if (!ParseKernelRelease(names.release, version)) return FailWith(kErrorInvalidData);
  return true;
}

}  // namespace zun::platform
