// A trace statement filtered out by level, and a formatted 100-byte line into
// a channel that drops it, against spdlog with a null sink and the same text.
#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include <memory>

#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/source/system/tracer.h"

namespace {

class NullChannel final : public zun::testing::StackObject<zun::ITraceChannel> {
 public:
  zun::result_t Write(const zun::TraceRecord& record) override {
    // Marks the pointer as used, so the compiler can't discard the work that produced it.
    benchmark::DoNotOptimize(record.message_end);
    return 0;
  }
};

// The destructor body runs before the members are destroyed, so the tracer is released while the
// channel and locator it was given still exist. The limit of 500 separates the two trace
// benchmarks: level 800 is filtered out, level 300 reaches the channel.
struct TracerFixture {
  TracerFixture() {
    zun::CreateObject(&locator, &tracer);
    zun::InterfacePtr<zun::ITracerSettings> settings;
    tracer->QueryInterface(zun::ITracerSettings::kIid, settings.OutVoid());
    settings->SetChannel(&channel);
    settings->SetMaxLevel(500);
  }
  ~TracerFixture() { tracer->Release(); }
  zun::testing::TestLocator locator;
  NullChannel channel;
  zun::services::Tracer* tracer = nullptr;
};

// Constructed directly, not through spdlog's factories, so it is not registered and each benchmark
// can reuse the name. With the level at info, debug() stops at the level check, while warn()
// formats its text before the sink drops it.
std::shared_ptr<spdlog::logger> NullLogger() {
  auto logger =
      std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
  logger->set_pattern("%v");
  logger->set_level(spdlog::level::info);
  return logger;
}

// The line is "cache\tsector " ... padded to 100 bytes with the tail text.
constexpr const char* kTail = "read from the backing stream after a miss; queue depth ok";

void BM_ZunTraceFiltered(benchmark::State& state) {
  TracerFixture f;
  int i = 0;
  for (auto _ : state) {
    ZUN_TRACE(f.tracer, 800) << "cache\tsector " << i << " of " << 4096 << ": " << kTail;
    ++i;
  }
}
BENCHMARK(BM_ZunTraceFiltered);

void BM_SpdlogFiltered(benchmark::State& state) {
  auto logger = NullLogger();
  int i = 0;
  for (auto _ : state) {
    logger->debug("cache\tsector {} of {}: {}", i, 4096, kTail);
    ++i;
  }
}
BENCHMARK(BM_SpdlogFiltered);

void BM_ZunTrace100Bytes(benchmark::State& state) {
  TracerFixture f;
  // Starting at 1,000,000 gives seven digits for the first 9,000,000 iterations, which keeps the
  // line length constant; BM_Spdlog100Bytes starts at the same value.
  int i = 1000000;
  for (auto _ : state) {
    ZUN_TRACE(f.tracer, 300) << "cache\tsector " << i << " of " << 4096 << ": " << kTail
                             << " ......";
    ++i;
  }
}
BENCHMARK(BM_ZunTrace100Bytes);

void BM_Spdlog100Bytes(benchmark::State& state) {
  auto logger = NullLogger();
  int i = 1000000;
  for (auto _ : state) {
    logger->warn("cache\tsector {} of {}: {} ......", i, 4096, kTail);
    ++i;
  }
}
BENCHMARK(BM_Spdlog100Bytes);

}  // namespace
