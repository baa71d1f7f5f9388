// Condition variables shared by many objects that are rarely waited for
// (the task wrappers: one per added task, hardly ever waited on). An object
// hashes its address to one stripe; a stripe's notify wakes every waiter of
// that stripe, and each waiter checks its own predicate again.
//
// Keeping the lock and the condition variable out of the object keeps it
// small, so that the allocator serves it from its per-thread caches and
// lock-free bins, also when another thread frees it than made it.
#pragma once

#include <condition_variable>
#include <mutex>

namespace zun::services::detail {

struct WaitStripe {
  std::mutex mutex;
  std::condition_variable changed;
};

// The stripe of the object at `address`; the same one for the object's life.
WaitStripe& WaitStripeOf(const void* address) noexcept;

}  // namespace zun::services::detail
