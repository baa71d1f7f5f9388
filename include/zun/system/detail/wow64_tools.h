// Probes of the 32-bit-on-64-bit layer and its file-system redirection.
//
// On the original platform a 32-bit process on a 64-bit system has its system
// directory redirected, and threads that must see the real one switch the
// redirection off. A native Linux process never runs under such a layer, so
// the probe answers "not under the layer" and the switches succeed doing
// nothing; callers keep their code paths unchanged.
#pragma once

#include "zun/rtl/result.h"

namespace zun::system {

// Whether the process runs under the layer: never.
constexpr bool IsWow64() noexcept { return false; }

// 0 when the process runs under the layer, 1 (kFalse) when it does not.
constexpr result_t QueryWow64() noexcept { return results::kFalse; }

// Switches the calling thread's redirection off and stores the state to hand
// back to Wow64RevertFsRedirection. Answers 0; with no layer the state stored
// is null (a null `previous_state` is accepted).
constexpr result_t Wow64DisableFsRedirection(void** previous_state) noexcept {
  if (previous_state) *previous_state = nullptr;
  return results::kOk;
}

// Restores the state that Wow64DisableFsRedirection stored. Answers 0.
constexpr result_t Wow64RevertFsRedirection(void* /*previous_state*/) noexcept {
  return results::kOk;
}

// Redirection off for the guard's scope, restored when it ends.
class Wow64FsRedirectionGuard {
 public:
  Wow64FsRedirectionGuard() noexcept {}
  ~Wow64FsRedirectionGuard() {}
  Wow64FsRedirectionGuard(const Wow64FsRedirectionGuard&) = delete;
  Wow64FsRedirectionGuard& operator=(const Wow64FsRedirectionGuard&) = delete;
};

}  // namespace zun::system
