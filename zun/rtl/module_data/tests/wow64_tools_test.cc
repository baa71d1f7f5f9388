/*
 * Checks that the process is reported as outside WOW64 and that the redirection switches succeed
 * without handing out any state.
 */
#include "zun/system/detail/wow64_tools.h"

#include <type_traits>

#include <gtest/gtest.h>

namespace zun::system {
namespace {

static_assert(!std::is_copy_constructible_v<Wow64FsRedirectionGuard>);

TEST(Wow64Tools, ProcessNeverRunsUnderTheLayer) {
  EXPECT_FALSE(IsWow64());
  EXPECT_EQ(QueryWow64(), results::kFalse);
}

TEST(Wow64Tools, RedirectionSwitchesSucceedAndHandBackANullState) {
  int dummy = 0;
  // Starts non-null, so the null seen afterwards proves that the call wrote it.
  void* state = &dummy;
  EXPECT_EQ(Wow64DisableFsRedirection(&state), results::kOk);
  EXPECT_EQ(state, nullptr);
  EXPECT_EQ(Wow64RevertFsRedirection(state), results::kOk);
  // The out-pointer may be null.
  EXPECT_EQ(Wow64DisableFsRedirection(nullptr), results::kOk);
  { Wow64FsRedirectionGuard guard; }
}

}  // namespace
}  // namespace zun::system
