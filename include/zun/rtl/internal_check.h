// The internal check: the report of a broken invariant that must never occur
// (a null locator, a count already at zero, an invalid handle, ...).
//
// Each check site reports once per process: its flag is set by an atomic
// exchange and only the first failure calls the process-wide hook. The caller
// then goes on along the site's fallback path; the check never terminates.
//
// The public headers' inline code checks through it, and so does every layer
// of the module, the platform layer included (which names it
// "platform/check/internal_check.h"); its names stand in for the platform's
// continuable exception, hence zun::platform. Defined in zun::host, so each
// image that links it (the module, a host) has its own hook.
#pragma once

#include <atomic>
#include <cstdint>

namespace zun::platform {

// The code a failed check stands for (a continuable exception on the original
// platform).
inline constexpr std::uint32_t kInternalCheckCode = 0x42849FD0u;

struct CheckSite {
  const char* file;
  int line;
  std::atomic<bool> raised{false};
};

// Called for the first failure of a site. The default hook writes one line
// naming the site to standard error.
using InternalCheckHook = void (*)(const char* file, int line);

// Marks the site and, the first time, calls the hook. Thread-safe.
void RaiseInternalCheck(CheckSite& site) noexcept;

// Installs `hook` (null restores the default) and answers the previous one.
InternalCheckHook SetInternalCheckHook(InternalCheckHook hook) noexcept;

}  // namespace zun::platform

// Reports the enclosing site once. Usable as a statement.
#define ZUN_INTERNAL_CHECK_FAILED()                                        \
  do {                                                                     \
    static ::zun::platform::CheckSite zun_check_site_{__FILE__, __LINE__}; \
    ::zun::platform::RaiseInternalCheck(zun_check_site_);                  \
  } while (0)

// Evaluates to `cond` as bool; a false condition reports the site once.
#define ZUN_INTERNAL_CHECK(cond)                                                         \
  ((cond) ? true                                                                         \
          : (                                                                            \
                []() noexcept {                                                          \
                  static ::zun::platform::CheckSite zun_check_site_{__FILE__, __LINE__}; \
                  ::zun::platform::RaiseInternalCheck(zun_check_site_);                  \
                }(),                                                                     \
                false))
