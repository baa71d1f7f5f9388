// Brief spinning before a thread sleeps, where the wait is usually shorter
// than a wake-up: the reader threads' hand-overs.
#pragma once

#include <chrono>
#include <thread>

namespace zunhost::transport {

// Calls `done` until it answers true (then true) or `limit` has passed
// (then false). Bounded in time, not in rounds: a pause instruction lasts
// from a few cycles to over a hundred.
template <class Done>
bool SpinFor(std::chrono::nanoseconds limit, Done&& done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  do {
    for (int i = 0; i < 16; ++i) {
      if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    // A thread this one keeps off its CPU (on a loaded machine, often the
    // very one it waits for) gets to run.
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

}  // namespace zunhost::transport
