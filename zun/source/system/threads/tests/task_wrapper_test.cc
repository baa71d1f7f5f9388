/*
 * Drives single wrappers through their states on the test's own thread, without a pool or workers.
 * The tests call TryHand and Run themselves, as a worker would, and compare answers, state and the
 * task's reference count after each step. The fixture's TearDown drops the last wrapper reference
 * and then expects the task to have none left, whichever path the test took.
 */
#include "zun/source/system/threads/task_wrapper.h"

#include <gtest/gtest.h>

#include "zun/source/system/threads/tests/thread_test_support.h"

namespace zun::services {
namespace {

using testing::TestTask;

// Holds one wrapper for a test and checks that it gives its task back.
class WrapperTest : public ::testing::Test {
 protected:
  void TearDown() override {
    wrapper_->Release();
    EXPECT_EQ(task_.refs(), 0u);
  }
  TestTask task_;
  TaskWrapper* wrapper_ = TaskWrapper::Create(&task_, 0);
};

TEST_F(WrapperTest, RunsOnceHandedAndAnswersTheTasksFailure) {
  EXPECT_EQ(task_.refs(), 1u);
  // The refused Run leaves the state at queued, which is why TryHand can still succeed next.
  EXPECT_EQ(wrapper_->Run(nullptr), results::kInvalidState);  // not handed
  ASSERT_TRUE(wrapper_->TryHand());
  EXPECT_EQ(wrapper_->Cancel(), results::kInvalidState);
  int context = 0;
  EXPECT_EQ(wrapper_->Run(&context), results::kOk);
  EXPECT_EQ(task_.context(), &context);
  EXPECT_EQ(wrapper_->state(), TaskWrapper::kDone);
  EXPECT_EQ(task_.refs(), 0u);  // dropped once it has run
  EXPECT_EQ(wrapper_->Wait(), results::kOk);
  EXPECT_EQ(wrapper_->Cancel(), results::kInvalidState);
}

TEST(TaskWrapper, ThrowingTaskAnswersUnexpected) {
  TestTask thrower([] { throw std::logic_error("boom"); });
  TaskWrapper* wrapper = TaskWrapper::Create(&thrower, 0);
  ASSERT_TRUE(wrapper->TryHand());
  EXPECT_EQ(wrapper->Run(nullptr), results::kUnexpected);
  EXPECT_EQ(wrapper->state(), TaskWrapper::kDone);
  wrapper->Release();
  EXPECT_EQ(thrower.refs(), 0u);
}

TEST_F(WrapperTest, CancelledWhileQueuedNeverRuns) {
  EXPECT_EQ(wrapper_->Cancel(), results::kOk);
  // Cancel gives the task back at once, while the wrapper itself lives on until TearDown.
  EXPECT_EQ(task_.refs(), 0u);
  EXPECT_EQ(wrapper_->Cancel(), results::kOk);
  EXPECT_FALSE(wrapper_->TryHand());
  EXPECT_EQ(wrapper_->Wait(5), results::kOk);
  EXPECT_EQ(task_.runs(), 0);
}

TEST_F(WrapperTest, WaitOnAQueuedTaskTimesOut) {
  // Nobody hands this wrapper over, so even a zero wait has to report a timeout.
  EXPECT_EQ(wrapper_->Wait(0), results::kTimeout);
  EXPECT_EQ(wrapper_->Wait(2), results::kTimeout);
}

TEST_F(WrapperTest, AnswersOnlyTheHandleInterface) {
  void* out = this;
  EXPECT_EQ(wrapper_->QueryInterface(0, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(wrapper_->QueryInterface(ITaskHandle::kIid, &out), results::kOk);
  EXPECT_EQ(out, static_cast<ITaskHandle*>(wrapper_));
  // The successful query had raised the count from 1 to 2; this leaves the fixture's own
  // reference.
  EXPECT_EQ(wrapper_->Release(), 1u);
}

}  // namespace
}  // namespace zun::services
