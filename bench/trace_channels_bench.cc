// Trace lines per second into the trace file channels (synchronous,
// asynchronous, rotating) from 1 and 8 threads, against spdlog's file sinks,
// rotating sink and async logger with the same line pattern and no flush per
// line, and against spdlog's file sink flushed after every line (which, like
// the synchronous channel's one write per line, loses nothing in a crash);
// and the formatter alone into a channel that drops the line, against
// fmt formatting the same prefix into a memory buffer.
#include <benchmark/benchmark.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/source/system/trace/async_file_channel.h"
#include "zun/source/system/trace/file_channel.h"
#include "zun/source/system/trace/formatter.h"
#include "zun/source/system/trace/rotate_file_channel.h"
#include "zun/source/system/tracer.h"

namespace {

namespace fs = std::filesystem;
// The field order matches kSpdlogPattern and the fmt string in BM_FmtPrefix; change all three
// together, or the two sides format different lines.
constexpr const char* kFormat = "%Y-%m-%d %X\t%I\t%p\t";
constexpr const char* kSpdlogPattern = "%Y-%m-%d %H:%M:%S.%e\t%t\t%l\t%v";
constexpr const char* kTail = "read from the backing stream after a miss; queue depth ok";
constexpr std::size_t kRotateSize = 64u << 20;

// Empties the directory on each call, so a run never appends to files left by an earlier one. Each
// set-up needs its own name, and the previous run's files must be closed first. A failure throws,
// as these overloads take no error_code.
fs::path BenchDir(const char* name) {
  fs::path dir = fs::temp_directory_path() / "zun_trace_bench" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// tracer -> formatter -> channel, shared by the benchmark's threads.
struct ZunChain {
  // Declared first and so destroyed last, after the destructor has released the tracer and
  // formatter created with it.
  zun::testing::TestLocator locator;
  zun::services::Tracer* tracer = nullptr;
  zun::services::TraceFormatter* formatter = nullptr;
  zun::ITraceChannel* channel = nullptr;

  // Takes over the caller's reference to final_channel, which the destructor releases. The chain
  // is wired from the back, so the formatter has its format and its next channel before the tracer
  // can reach it.
  explicit ZunChain(zun::ITraceChannel* final_channel) : channel(final_channel) {
    zun::CreateObject(&locator, &tracer);
    zun::CreateObject(&locator, &formatter);
    formatter->SetFormat(kFormat);
    formatter->SetNext(channel);
    tracer->SetChannel(formatter);
  }
  // Detaches the formatter from the tracer before releasing it, so the tracer is not left pointing
  // at a released formatter.
  ~ZunChain() {
    tracer->SetChannel(nullptr);
    formatter->Release();
    channel->Release();
    tracer->Release();
  }
};

// Written by Setup before the benchmark's threads start and cleared by Teardown after they finish,
// so the threads read these without a lock.
std::unique_ptr<ZunChain> g_zun;
std::shared_ptr<spdlog::logger> g_spdlog;
std::shared_ptr<spdlog::details::thread_pool> g_pool;

// The channel is created before the ZunChain that will hold it, so it can't use that chain's
// locator. This one lasts across runs, but at exit it is destroyed before g_zun, which TearDownZun
// must have emptied by then.
zun::testing::TestLocator& ChannelLocator() {
  static zun::testing::TestLocator locator;
  return locator;
}

void SetUpZunSync(const benchmark::State&) {
  // The cast only gives c its type; CreateObject then fills it in, and ZunChain takes over the
  // reference.
  auto* c = static_cast<zun::services::FileChannel*>(nullptr);
  zun::CreateObject(&ChannelLocator(), &c);
  c->Init((BenchDir("sync") / "sync.log").u16string().c_str(), nullptr, nullptr, nullptr);
  g_zun = std::make_unique<ZunChain>(c);
}
void SetUpZunAsync(const benchmark::State&) {
  auto* c = static_cast<zun::services::AsyncFileChannel*>(nullptr);
  zun::CreateObject(&ChannelLocator(), &c);
  c->Init((BenchDir("async") / "async.log").u16string().c_str(), nullptr, nullptr, nullptr);
  g_zun = std::make_unique<ZunChain>(c);
}
void SetUpZunRotating(const benchmark::State&) {
  auto* c = static_cast<zun::services::RotateFileChannel*>(nullptr);
  zun::CreateObject(&ChannelLocator(), &c);
  zun::RotateFileChannelSettings s;
  s.prefix = u"bench";
  // Kept in a named variable because s.directory is a bare pointer into it: a temporary string
  // would be gone before Init reads the settings.
  const std::u16string dir = BenchDir("rotating").u16string();
  s.directory = dir.c_str();
  s.max_file_size = kRotateSize;
  s.max_file_count = 3;
  c->Init(&s, nullptr, nullptr, nullptr);
  g_zun = std::make_unique<ZunChain>(c);
}
void TearDownZun(const benchmark::State&) { g_zun.reset(); }

void UsePattern(spdlog::logger& logger) {
  logger.set_formatter(std::make_unique<spdlog::pattern_formatter>(
      kSpdlogPattern, spdlog::pattern_time_type::local, "\r\n"));
  logger.set_level(spdlog::level::info);
}
void SetUpSpdlogFile(const benchmark::State&) {
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
      (BenchDir("spdlog_file") / "file.log").string());
  g_spdlog = std::make_shared<spdlog::logger>("file", sink);
  UsePattern(*g_spdlog);
}
void SetUpSpdlogFileFlushed(const benchmark::State&) {
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
      (BenchDir("spdlog_file_flushed") / "file.log").string());
  g_spdlog = std::make_shared<spdlog::logger>("file_flushed", sink);
  UsePattern(*g_spdlog);
  // Trace is the lowest level, so each info line also triggers a flush.
  g_spdlog->flush_on(spdlog::level::trace);
}
void SetUpSpdlogRotating(const benchmark::State&) {
  auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
      (BenchDir("spdlog_rotating") / "rot.log").string(), kRotateSize, 3);
  g_spdlog = std::make_shared<spdlog::logger>("rotating", sink);
  UsePattern(*g_spdlog);
}
void SetUpSpdlogAsync(const benchmark::State&) {
  // A queue of 8,192 messages drained by one thread. With the block policy, a producer waits when
  // the queue is full instead of losing lines, so the item count matches the lines written. The
  // logger holds only a weak reference to the pool; g_pool keeps it alive.
  g_pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
      (BenchDir("spdlog_async") / "async.log").string());
  g_spdlog = std::make_shared<spdlog::async_logger>("async", sink, g_pool,
                                                    spdlog::async_overflow_policy::block);
  UsePattern(*g_spdlog);
}
void SetUpSpdlogAsyncRotating(const benchmark::State&) {
  g_pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
  auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
      (BenchDir("spdlog_async_rotating") / "rot.log").string(), kRotateSize, 3);
  g_spdlog = std::make_shared<spdlog::async_logger>("async_rotating", sink, g_pool,
                                                    spdlog::async_overflow_policy::block);
  UsePattern(*g_spdlog);
}
// Also serves the synchronous loggers, where g_pool is empty and its reset does nothing. Lines
// still queued when the loop ends are written here, outside the measured time.
void TearDownSpdlog(const benchmark::State&) {
  // An async logger's queue is written out before the pool's thread ends.
  g_spdlog.reset();
  g_pool.reset();
}

// The Setup function alone decides which channel is measured. Each thread counts its own i and its
// own iterations; the library sums the items, so the rate covers all threads.
void BM_Zun(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    ZUN_TRACE_INFO(g_zun->tracer) << "cache\tsector " << i << " of " << 4096 << ": " << kTail;
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Spdlog(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    g_spdlog->info("cache\tsector {} of {}: {}", i, 4096, kTail);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

// Wall-clock time makes the rate include waits on locks, on the file and on a full queue, which
// CPU time would leave out.
#define ZUN_FILE_BENCH(fn, name, setup, teardown) \
  BENCHMARK(fn)->Name(name)->Setup(setup)->Teardown(teardown)->Threads(1)->Threads(8)->UseRealTime()

ZUN_FILE_BENCH(BM_Zun, "zun/sync_file", SetUpZunSync, TearDownZun);
ZUN_FILE_BENCH(BM_Spdlog, "spdlog/basic_file_mt", SetUpSpdlogFile, TearDownSpdlog);
ZUN_FILE_BENCH(BM_Spdlog, "spdlog/basic_file_mt_flush_each_line", SetUpSpdlogFileFlushed,
               TearDownSpdlog);
ZUN_FILE_BENCH(BM_Zun, "zun/async_file", SetUpZunAsync, TearDownZun);
ZUN_FILE_BENCH(BM_Spdlog, "spdlog/async_basic_file", SetUpSpdlogAsync, TearDownSpdlog);
ZUN_FILE_BENCH(BM_Zun, "zun/rotating", SetUpZunRotating, TearDownZun);
ZUN_FILE_BENCH(BM_Spdlog, "spdlog/rotating_file_mt", SetUpSpdlogRotating, TearDownSpdlog);
ZUN_FILE_BENCH(BM_Spdlog, "spdlog/async_rotating", SetUpSpdlogAsyncRotating, TearDownSpdlog);

// ---- The formatter alone ----

class NullChannel final : public zun::testing::StackObject<zun::ITraceChannel> {
 public:
  zun::result_t Write(const zun::TraceRecord& record) override {
    benchmark::DoNotOptimize(record.prefix_end);
    return 0;
  }
};

void BM_ZunFormatter(benchmark::State& state) {
  zun::testing::TestLocator locator;
  NullChannel null;
  zun::services::TraceFormatter* formatter = nullptr;
  zun::CreateObject(&locator, &formatter);
  formatter->SetFormat(kFormat);
  formatter->SetNext(&null);
  const std::string message = "cache\tsector 1234 of 4096: " + std::string(kTail);
  zun::TraceRecord record{};
  // The record holds only pointers, so message must outlive the loop.
  record.text_begin = record.message_begin = message.data();
  record.text_end = record.message_end = message.data() + message.size();
  record.thread_id = 0x1a2c;
  record.level = 700;
  std::uint64_t now = 133'000'000'000'000'000ull;
  for (auto _ : state) {
    // Adding in 64 bits before the split carries into the high half: the low half starts at
    // 2,602,598,400 and wraps on the 169,237th iteration, when time_high goes from 30,966,475 to
    // 30,966,476.
    now += 10'000;
    record.time_low = static_cast<std::uint32_t>(now);
    record.time_high = static_cast<std::uint32_t>(now >> 32);
    benchmark::DoNotOptimize(formatter->Write(record));
  }
  formatter->Release();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZunFormatter)->Name("formatter/zun_null_channel");

void BM_FmtPrefix(benchmark::State& state) {
  fmt::memory_buffer buffer;
  std::int64_t unix_ms = 1'767'000'000'000;
  std::time_t cached_second = -1;  // the same per-second cache the formatter keeps
  std::tm local{};
  for (auto _ : state) {
    ++unix_ms;
    // Clearing keeps the capacity, so later iterations need no allocation.
    buffer.clear();
    const std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
    // The initial -1 forces a conversion on the first iteration, at 1,767,000,000,001 ms. The next
    // comes on the 1,000th, when seconds becomes 1,767,000,001, then once per 1,000 iterations.
    // The result is copied because localtime returns a pointer to shared storage.
    if (seconds != cached_second) {
      local = *std::localtime(&seconds);
      cached_second = seconds;
    }
    fmt::format_to(std::back_inserter(buffer), "{:%Y-%m-%d %H:%M:%S}.{:03}\t0x{:x}\t{}\t", local,
                   unix_ms % 1000, 0x1a2cu, "INF");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtPrefix)->Name("formatter/fmt_memory_buffer");

}  // namespace
