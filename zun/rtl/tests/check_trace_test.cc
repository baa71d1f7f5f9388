#include "zun/rtl/check_trace.h"

#include <gtest/gtest.h>

#include "zun/rtl/testing/test_services.h"

namespace zun {
namespace {

TEST(CheckTraceTest, ResultAndTruthValueForms) {
  testing::TestTracer tracer;
  TraceCheckFailure(&tracer, "a/b.cc", 17, "Read(p)", ResultCode(0x8000004b), nullptr);
  TraceCheckFailure(&tracer, "a/b.cc", 18, "Read(p)", "COND", ResultCode(0x46), "after");
  TraceCheckFailure(&tracer, "a/b.cc", 19, "p != end", false, "crypt\tError: short");
  TraceCheckFailure(&tracer, "a/b.cc", 20, "done", true, nullptr);
  ZUN_TRACE_ERROR(&tracer) << CheckFailureText::Of("c.cc", 3, "x", false) << ", cannot get "
                           << "name";
  const auto lines = tracer.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].level, 300u);
  EXPECT_EQ(lines[0].text, "a/b.cc:17(Read(p)),(ZUN_SUCCEEDED(_result)) failed: result = 0x8000004b");
  EXPECT_EQ(lines[1].text, "a/b.cc:18(Read(p)),(COND) failed: result = 0x00000046, after");
  EXPECT_EQ(lines[2].text, "a/b.cc:19(p != end),(bool) failed: result = 0, crypt\tError: short");
  EXPECT_EQ(lines[3].text, "a/b.cc:20(done),(bool) failed: result = 1");
  EXPECT_EQ(lines[4].text, "c.cc:3(x),(bool) failed: result = 0, cannot get name");
  TraceCheckFailure(nullptr, "a/b.cc", 21, "x", true, nullptr);  // writes nothing
}

}  // namespace
}  // namespace zun
