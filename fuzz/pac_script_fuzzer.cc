// Arbitrary script text through the PAC engine: compiled and run for one URL
// with a 50 ms deadline per step and 4 MiB of heap, no name lookups. Besides
// the sanitizers it checks that the result is one of the engine's codes and
// that a run ends near its deadline.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/proxydetect/pac_script.h"
#include "platform/time/tick_count.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::uint64_t kStepNs = 50'000'000;
// Generous: the sanitizers slow the engine; only a run that goes on fails.
constexpr std::uint64_t kHangNs = 2'000'000'000;

bool Known(std::uint32_t r) {
  return r == 0 || r == zun::platform::kErrorBadAutoProxyScript ||
         r == zun::platform::kErrorWinHttpTimeout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun::platform;
  const std::string text(reinterpret_cast<const char*>(data), size);
  PacLimits limits;
  limits.memory_limit = 4u << 20;
  limits.max_lookups = 0;
  std::unique_ptr<PacScript> script;
  std::uint64_t start = MonotonicNanoseconds();
  std::uint32_t r = PacScript::Compile(text, limits, start + kStepNs, script);
  Check(MonotonicNanoseconds() - start < kHangNs);
  Check(Known(r));
  if (r != 0) return 0;
  std::string answer;
  start = MonotonicNanoseconds();
  r = script->FindProxy("http://192.0.2.10:8080", "192.0.2.10", start + kStepNs, answer);
  Check(MonotonicNanoseconds() - start < kHangNs);
  Check(Known(r));
  if (r != 0) Check(answer.empty());
  return 0;
}
