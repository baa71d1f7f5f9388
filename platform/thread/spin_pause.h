// The pause of a spin-wait loop: tells the processor the thread is spinning,
// which saves power and gives a sibling hyper-thread the core meanwhile.
#pragma once

namespace zun::platform {

inline void SpinPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace zun::platform
