#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_output/debug_output.h"

namespace zun::platform {
namespace {

std::vector<std::string>* g_seen = nullptr;

void RecordingSink(const char* text) { g_seen->push_back(text); }

TEST(DebugOutput, GoesToTheInstalledSinkUntilRestored) {
  std::vector<std::string> seen;
  g_seen = &seen;
  const DebugOutputSink previous = SetDebugOutputSink(&RecordingSink);
  OutputDebugString("zun_tim\tstarted 100%s\n");
  OutputDebugString(nullptr);
  EXPECT_EQ(SetDebugOutputSink(previous), &RecordingSink);
  OutputDebugString("to the system log, not recorded\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"zun_tim\tstarted 100%s\n"}));
  // Null restores the system log sink rather than leaving none.
  EXPECT_EQ(SetDebugOutputSink(nullptr), previous);
  g_seen = nullptr;
}

}  // namespace
}  // namespace zun::platform
