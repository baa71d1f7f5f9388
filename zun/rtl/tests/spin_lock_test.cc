#include <gtest/gtest.h>

#include "zun/rtl/spin_lock.h"

namespace zun {
namespace {

// Constant-initialised: usable from static initialisers of other files.
constinit SpinLock g_static_lock;

TEST(SpinLock, IsExclusiveAndFreedByUnlock) {
  SpinLock lock;
  EXPECT_TRUE(lock.TryLock());
  EXPECT_FALSE(lock.TryLock());
  lock.Unlock();
  {
    SpinLockGuard guard(lock);
    EXPECT_FALSE(lock.TryLock());
  }
  EXPECT_TRUE(lock.TryLock());
  lock.Unlock();

  SpinLockGuard guard(g_static_lock);
  EXPECT_FALSE(g_static_lock.TryLock());
}

}  // namespace
}  // namespace zun
