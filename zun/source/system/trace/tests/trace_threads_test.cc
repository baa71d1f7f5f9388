// Many threads through the tracer, the formatter, a channel list, a keyed
// rotating channel and a memory channel; and many writers into the
// asynchronous channel.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/source/system/trace/async_file_channel.h"
#include "zun/source/system/trace/channel_list.h"
#include "zun/source/system/trace/formatter.h"
#include "zun/source/system/trace/memory_channel.h"
#include "zun/source/system/trace/rotate_file_channel.h"
#include "zun/source/system/trace/tests/trace_test_support.h"
#include "zun/source/system/tracer.h"

namespace zun::services {
namespace {

constexpr int kThreads = 8;
constexpr int kLines = 2000;

// Checks that every line of `body` is whole and that each thread's numbers
// rise; `last` carries them from file to file.
void CheckLines(const std::string& body, std::map<int, int>& last, int* count) {
  static const std::regex kLine(
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\t0x[0-9a-f]+\tINF\tthread (\\d) line "
      "(\\d+) [a-z]+");
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t end = body.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    const std::string line = body.substr(at, end - at);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
    const int thread = std::stoi(m[1]);
    const int n = std::stoi(m[2]);
    auto [it, fresh] = last.try_emplace(thread, n);
    if (!fresh) {
      EXPECT_GT(n, it->second) << "thread " << thread;
      it->second = n;
    }
    ++*count;
    at = end + 2;
  }
}

TEST(TraceThreads, EightThreadsThroughFormatterListRotatingAndMemoryChannels) {
  testing::TestLocator locator;
  trace_test::ScratchDir dir;
  const std::vector<std::uint8_t> key = {0x5c, 0x13, 0xe7, 0x42, 0x99};

  Tracer* tracer = nullptr;
  TraceFormatter* formatter = nullptr;
  TraceChannelList* list = nullptr;
  RotateFileChannel* rotating = nullptr;
  MemoryTraceChannel* memory = nullptr;
  ASSERT_EQ(CreateObject(&locator, &tracer), results::kOk);
  ASSERT_EQ(CreateObject(&locator, &formatter), results::kOk);
  ASSERT_EQ(CreateObject(&locator, &list), results::kOk);
  ASSERT_EQ(CreateObject(&locator, &memory), results::kOk);
  ASSERT_EQ(CreateObject(&locator, &rotating), results::kOk);
  RotateFileChannelSettings settings;
  settings.prefix = u"trace";
  settings.directory = dir.wide().c_str();
  settings.max_file_size = 4096;
  settings.max_file_count = 3;
  ASSERT_EQ(rotating->Init(&settings, "threads test", key.data(), key.data() + key.size()),
            results::kOk);
  ASSERT_EQ(memory->SetCapacity(1024), results::kOk);
  ASSERT_EQ(formatter->SetFormat("%Y-%m-%d %X\t%I\t%p\t"), results::kOk);
  ASSERT_EQ(list->AddChannel(rotating), results::kOk);
  ASSERT_EQ(list->AddChannel(memory), results::kOk);
  ASSERT_EQ(formatter->SetNext(list), results::kOk);
  ASSERT_EQ(tracer->SetChannel(formatter), results::kOk);

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([tracer, t] {
      for (int i = 0; i < kLines; ++i)
        ZUN_TRACE_INFO(tracer) << "thread " << t << " line " << i << " abcdefghij";
    });
  }
  for (auto& thread : threads) thread.join();

  // Before the channel goes: the newest file has no footer yet.
  std::vector<std::string> names = dir.Names();
  ASSERT_EQ(names.size(), 3u);
  std::map<int, int> last;
  int count = 0;
  for (std::size_t f = 0; f < names.size(); ++f) {
    const std::string text = trace_test::Decode(trace_test::ReadAll(dir.path() / names[f]), key);
    ASSERT_TRUE(trace_test::StartsWith(text, "ZEQ TRACE FILE\t Version: 1.4.1.4  Time: "));
    const std::size_t body = text.find("\r\nthreads test\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    std::string lines = text.substr(body + 18);
    const std::size_t footer = lines.find("End of trace file, time: ");
    EXPECT_EQ(footer != std::string::npos, f + 1 < names.size()) << names[f];
    if (footer != std::string::npos) {
      EXPECT_TRUE(trace_test::EndsWith(lines, "\r\n"));
      lines.resize(footer);
    }
    CheckLines(lines, last, &count);
  }
  EXPECT_GT(count, 0);

  const char* text = nullptr;
  ASSERT_EQ(memory->GetBuffer(&text), results::kOk);
  EXPECT_EQ(std::string(text - 56, 48), "This is memory trace (zun::trace::MemoryChannel)");
  EXPECT_EQ(std::memcmp(text - 4, "\xD3\xE2\x97\xFC", 4), 0);
  const std::string dump(text, 1024);
  const std::size_t marker = dump.find(std::string("End of trace\0", 13));
  ASSERT_NE(marker, std::string::npos);
  EXPECT_TRUE(trace_test::EndsWith(dump.substr(0, marker), "abcdefghij\r\n"));

  ASSERT_EQ(tracer->SetChannel(nullptr), results::kOk);
  formatter->Release();
  list->Release();
  memory->Release();
  rotating->Release();
  tracer->Release();
  EXPECT_EQ(locator.outstanding(), 0u);
  EXPECT_EQ(locator.allocator.live_blocks(), 0);
  names = dir.Names();
  EXPECT_TRUE(trace_test::EndsWith(
      trace_test::Decode(trace_test::ReadAll(dir.path() / names.back()), key), "\r\n"));
}

// kThreads threads write `lines` records each (the message of line i of
// thread t from `message`, a Flush every `flush_every` lines when not 0)
// through one asynchronous channel; answers the body between header and
// footer.
std::string WriteThroughAsyncChannel(int lines, std::string (*message)(int t, int i),
                                     int flush_every) {
  testing::TestLocator locator;
  trace_test::ScratchDir dir;
  AsyncFileChannel* channel = nullptr;
  EXPECT_EQ(CreateObject(&locator, &channel), results::kOk);
  if (!channel) return {};
  EXPECT_EQ(channel->Init(dir.wide("async.log").c_str(), nullptr, nullptr, nullptr), results::kOk);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([=] {
      for (int i = 0; i < lines; ++i) {
        channel->Write(trace_test::MakeRecord("2026-01-01 00:00:00.000\t0x1\tINF\t", message(t, i)));
        if (flush_every != 0 && i % flush_every == 0) channel->Flush();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  channel->Release();
  EXPECT_EQ(locator.outstanding(), 0u);
  const std::string text = trace_test::ReadAll(dir.path() / "async.log");
  const std::size_t body = text.find("\r\n\r\n") + 4;
  const std::size_t footer = text.rfind("End of trace file, time: ");
  EXPECT_NE(footer, std::string::npos);
  if (footer == std::string::npos || footer < body) return {};
  return text.substr(body, footer - body);
}

TEST(TraceThreads, AsyncChannelKeepsEachRecordWholeAndEachThreadInOrder) {
  const std::string body = WriteThroughAsyncChannel(
      kLines,
      [](int t, int i) {
        return "thread " + std::to_string(t) + " line " + std::to_string(i) + " abcdefghij";
      },
      500);
  std::map<int, int> last;
  int count = 0;
  CheckLines(body, last, &count);
  EXPECT_EQ(count, kThreads * kLines);
}

constexpr int kLargeLines = 200;
int LargeTestLength(int t, int i) { return i % 7 == 0 ? 20000 + 1000 * t : 10 + t; }

// Records far larger than the free room in the ring, among short ones: a
// writer waiting for room amid its record is never joined by another one's.
TEST(TraceThreads, AsyncChannelKeepsLargeRecordsWholeWhileOthersWrite) {
  const std::string text = WriteThroughAsyncChannel(
      kLargeLines,
      [](int t, int i) {
        return "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
               std::string(LargeTestLength(t, i), 'x');
      },
      0);
  std::map<int, int> next;
  int count = 0;
  const std::string prefix = "2026-01-01 00:00:00.000\t0x1\tINF\tthread ";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(at, end - at);
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line.substr(0, 80);
    int t = -1, i = -1, used = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + prefix.size(), "%d line %d %n", &t, &i, &used), 2);
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(line.substr(prefix.size() + used), std::string(LargeTestLength(t, i), 'x'))
        << "thread " << t << " line " << i;
    EXPECT_EQ(i, next[t]++) << "thread " << t;
    ++count;
    at = end + 2;
  }
  EXPECT_EQ(count, kThreads * kLargeLines);
}

}  // namespace
}  // namespace zun::services
