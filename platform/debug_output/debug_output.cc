#include "platform/debug_output/debug_output.h"

#include <syslog.h>

#include <atomic>

namespace zun::platform {
namespace {

void SystemLogSink(const char* text) {
  // Through "%s", so that a '%' in the text is printed, not interpreted.
  ::syslog(LOG_DEBUG, "%s", text);
}

std::atomic<DebugOutputSink> g_sink{&SystemLogSink};

}  // namespace

void OutputDebugString(const char* text) noexcept {
  if (!text) return;
  g_sink.load(std::memory_order_acquire)(text);
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) noexcept {
  return g_sink.exchange(sink ? sink : &SystemLogSink, std::memory_order_acq_rel);
}

}  // namespace zun::platform
