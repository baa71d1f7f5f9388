#include <gtest/gtest.h>

#include <memory>

#include "check_recorder.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/sync/event.h"
#include "platform/sync/semaphore.h"
#include "zun/rtl/sync/wait.h"

namespace zun {
namespace {

// A handle whose wait answers a fixed outcome after setting a fixed error.
class ScriptedWaitable final : public platform::WaitableObject {
 public:
  ScriptedWaitable(platform::WaitOutcome outcome, std::uint32_t error)
      : outcome_(outcome), error_(error) {}
  platform::WaitOutcome Wait(std::uint32_t) noexcept override {
    platform::SetLastError(error_);
    return outcome_;
  }

 private:
  platform::WaitOutcome outcome_;
  std::uint32_t error_;
};

TEST(ResultFromWait, SignalledIsZeroAndTimeoutIsFalse) {
  auto event = platform::Event::Create(/*manual_reset=*/true, /*initially_set=*/false);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(ResultFromWait(event.get(), 10), results::kFalse);
  EXPECT_EQ(ResultFromWait(event.get(), 0), results::kFalse);
  event->Set();
  EXPECT_EQ(ResultFromWait(event.get(), 10), results::kOk);
  EXPECT_EQ(ResultFromWait(event.get(), platform::kInfinite), results::kOk);

  auto semaphore = platform::Semaphore::Create(1, 1);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(ResultFromWait(semaphore.get(), 0), results::kOk);
  EXPECT_EQ(ResultFromWait(semaphore.get(), 10), results::kFalse);
}

TEST(ResultFromWait, AbandonedAndFailedWaits) {
  EXPECT_EQ(ResultFromWait(nullptr, 0), results::kInvalidHandle);

  ScriptedWaitable abandoned(platform::WaitOutcome::kAbandoned, 0);
  EXPECT_EQ(ResultFromWait(&abandoned, 0), results::kWaitAbandoned);

  ScriptedWaitable denied(platform::WaitOutcome::kFailed, platform::kErrorAccessDenied);
  EXPECT_EQ(ResultFromWait(&denied, 0), results::kAccessDenied);

  // A failure without an error must not come out as success.
  ScriptedWaitable silent(platform::WaitOutcome::kFailed, platform::kErrorSuccess);
  EXPECT_EQ(ResultFromWait(&silent, 0), results::kPlatformUnspecified);
}

TEST(ResultFromWait, AnUndefinedOutcomeIsReportedAndTranslated) {
  testing::CheckRecorder checks;
  ScriptedWaitable odd(static_cast<platform::WaitOutcome>(77), platform::kErrorTimeout);
  EXPECT_EQ(ResultFromWait(&odd, 0), results::kTimeout);
  EXPECT_EQ(checks.reports(), 1);
}

}  // namespace
}  // namespace zun
