/*
 * Checks that a trace statement formats its items like a standard stream and hands the tracer one
 * finished line. The cases stream values and manipulators through ZUN_TRACE into a test tracer,
 * then compare its last line. Other tests cover filtering by level, buffer growth, failed growth
 * and a null tracer.
 */
#include "zun/rtl/trace_formatter.h"

#include <gtest/gtest.h>

#include <string>

#include "zun/rtl/testing/test_services.h"

namespace zun {
namespace {

class TraceFormatterTest : public ::testing::Test {
 protected:
  testing::TestTracer tracer_;
};

TEST_F(TraceFormatterTest, FormatsWithTheStreamDefaultsAndManipulators) {
  struct Case {
    std::string expected;
    // A plain function pointer is enough because the lambdas capture nothing. Each one holds a
    // whole trace statement, so the line is complete when the call returns.
    void (*write)(ITracer*);
  };
  const Case cases[] = {
      {"    42", [](ITracer* t) { ZUN_TRACE(t, 300) << std::setw(6) << 42; }},
      {"42    ", [](ITracer* t) { ZUN_TRACE(t, 300) << std::left << std::setw(6) << 42; }},
      {"0x  ff",
       [](ITracer* t) {
         // Internal alignment pads between prefix and digits: two characters of 0x, two spaces and
         // ff make up the width of 6.
         ZUN_TRACE(t, 300) << std::internal << std::hex << std::showbase << std::setw(6) << 255;
       }},
      {"-5", [](ITracer* t) { ZUN_TRACE(t, 300) << -5; }},
      {"fffffffb", [](ITracer* t) { ZUN_TRACE(t, 300) << std::hex << -5; }},
      {"17", [](ITracer* t) { ZUN_TRACE(t, 300) << std::oct << 15; }},
      {"017", [](ITracer* t) { ZUN_TRACE(t, 300) << std::oct << std::showbase << 15; }},
      {"ff 255",
       [](ITracer* t) { ZUN_TRACE(t, 300) << std::hex << 255 << " " << std::dec << 255; }},
      {"(null)", [](ITracer* t) { ZUN_TRACE(t, 300) << static_cast<const char*>(nullptr); }},
      {"0x0 0x80000046",
       [](ITracer* t) { ZUN_TRACE(t, 300) << Hex(std::uint64_t{0}) << " " << Hex(0x80000046u); }},
      {"**7", [](ITracer* t) { ZUN_TRACE(t, 300) << std::setfill('*') << std::setw(3) << 7; }},
      {"-9223372036854775808", [](ITracer* t) { ZUN_TRACE(t, 300) << std::int64_t{INT64_MIN}; }},
      {"1.50", [](ITracer* t) { ZUN_TRACE(t, 300) << std::fixed << std::setprecision(2) << 1.5; }},
      {"wide", [](ITracer* t) { ZUN_TRACE(t, 300) << u"wide"; }},
      // The width applies to the next item only.
      {"  ab",
       [](ITracer* t) {
         ZUN_TRACE(t, 300) << std::setw(3) << "a"
                           << "b";
       }},
  };
  for (const Case& c : cases) {
    c.write(&tracer_);
    EXPECT_EQ(tracer_.last(), c.expected);
  }
}

int g_evaluated = 0;
int Evaluate() { return ++g_evaluated; }

TEST_F(TraceFormatterTest, FilteredLevelFormatsNothing) {
  tracer_.set_max_level(300);
  // The level is above the maximum of 300, so the operand is not even evaluated. Side effects
  // inside a trace statement therefore depend on the level; a level equal to the maximum passes.
  ZUN_TRACE(&tracer_, 301) << Evaluate();
  EXPECT_EQ(g_evaluated, 0);
  EXPECT_TRUE(tracer_.lines().empty());
  ZUN_TRACE(&tracer_, 300) << Evaluate();
  EXPECT_EQ(g_evaluated, 1);
  EXPECT_EQ(tracer_.last(), "1");
}

TEST_F(TraceFormatterTest, LongLineGrowsTheBuffer) {
  const std::string long_text(700, 'x');
  // The line needs 701 characters, which the tracer's buffer reaches by growing to a capacity of
  // 1024.
  ZUN_TRACE(&tracer_, 300) << long_text << "!";
  EXPECT_EQ(tracer_.last(), long_text + "!");
  EXPECT_EQ(tracer_.last_capacity(), 1024u);
}

TEST_F(TraceFormatterTest, FailedEnlargementDropsTheLine) {
  tracer_.set_fail_enlarge(true);
  // Once growth has failed, the short tail must not appear as a line of its own, nor may a
  // truncated line be delivered.
  ZUN_TRACE(&tracer_, 300) << std::string(600, 'y') << "tail";
  EXPECT_TRUE(tracer_.lines().empty());
}

TEST_F(TraceFormatterTest, NullTracerWritesNothing) {
  // The statement must run to its end without a tracer; the fixture's tracer is not involved and
  // stays unreferenced.
  ZUN_TRACE(nullptr, 300) << Evaluate();
  EXPECT_EQ(tracer_.refs(), 0u);
}

}  // namespace
}  // namespace zun
