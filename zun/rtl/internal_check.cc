/*
 * Reports failed internal checks through one replaceable, process-wide hook.
 */
#include "zun/rtl/internal_check.h"

#include <cstdio>

namespace zun::platform {
namespace {

void DefaultHook(const char* file, int line) {
  std::fprintf(stderr, "zun: internal check 0x%08X failed at %s:%d\n", kInternalCheckCode, file,
               line);
}

std::atomic<InternalCheckHook> g_hook{&DefaultHook};

}  // namespace

void RaiseInternalCheck(CheckSite& site) noexcept {
  // The exchange lets one of several racing threads through; the site stays marked, so its later
  // failures are silent.
  if (site.raised.exchange(true, std::memory_order_acq_rel)) return;
  g_hook.load(std::memory_order_acquire)(site.file, site.line);
}

InternalCheckHook SetInternalCheckHook(InternalCheckHook hook) noexcept {
  // Null selects the default, so g_hook is never null when called.
  return g_hook.exchange(hook ? hook : &DefaultHook, std::memory_order_acq_rel);
}

}  // namespace zun::platform
