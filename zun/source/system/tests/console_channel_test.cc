/*
 * Checks the two trace channels that write text out: the console one through captured standard
 * output, the debug one through a replaced sink. Channels come from their static factories, as in
 * real use, and are fed either hand-built records or records passing through a tracer. Standard
 * output's stream state and the debug sink are shared by the whole process, so a test that changes
 * them must leave them usable for the next.
 */
#include "zun/source/system/console_channel.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/debug_output/debug_output.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/source/system/tracer.h"

namespace zun::services {
namespace {

// Builds a record that points into the given text without copying it, so the text must outlive the
// record. The remaining fields stay zero, and an empty view gives an empty range.
TraceRecord Record(std::string_view prefix, std::string_view message) {
  TraceRecord r{};
  r.prefix_begin = prefix.data();
  r.prefix_end = prefix.data() + prefix.size();
  r.message_begin = message.data();
  r.message_end = message.data() + message.size();
  return r;
}

InterfacePtr<ITraceChannel> MakeConsole(IServiceLocator* locator) {
  InterfacePtr<ITraceChannel> channel;
  EXPECT_EQ(StaticFactory<ConsoleChannel>::Get()->CreateInstance(locator, ITraceChannel::kIid,
                                                                 channel.OutVoid()),
            results::kOk);
  return channel;
}

TEST(ConsoleChannel, IsSharedWhileAlive) {
  InterfacePtr<ITraceChannel> first = MakeConsole(nullptr);
  InterfacePtr<ITraceChannel> second = MakeConsole(nullptr);
  EXPECT_EQ(first, second);
  ITraceChannel* old = first.get();
  first.reset();
  second.reset();
  // Made anew after the last release; the address may repeat, so the live
  // count tells the story.
  const auto before = LiveObjects::Count();
  // Had the first object still been cached, the count would stay at `before`.
  InterfacePtr<ITraceChannel> third = MakeConsole(nullptr);
  EXPECT_EQ(LiveObjects::Count(), before + 1);
  (void)old;
}

TEST(ConsoleChannel, FailedFirstRequestCachesNothing) {
  const auto before = LiveObjects::Count();
  // Starts non-null, so the null seen below proves that the failed call cleared it.
  void* out = &out;
  EXPECT_EQ(StaticFactory<ConsoleChannel>::Get()->CreateInstance(nullptr, 0x4444, &out),
            results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(LiveObjects::Count(), before);
}

TEST(ConsoleChannel, WritesPrefixMessageAndLineEnd) {
  InterfacePtr<ITraceChannel> channel = MakeConsole(nullptr);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(channel->Write(Record("pre\t", "message")), results::kOk);
  EXPECT_EQ(channel->Write(Record("", "only message")), results::kOk);
  // An empty record still produces its line end, which is the second of the two closing newlines
  // expected below.
  EXPECT_EQ(channel->Write(Record("", "")), results::kOk);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "pre\tmessage\nonly message\n\n");
}

TEST(ConsoleChannel, FailedStreamIsReportedAndTriedAgain) {
  InterfacePtr<ITraceChannel> channel = MakeConsole(nullptr);
  ::testing::internal::CaptureStdout();
  // The stream is broken before the write. The channel must report the failure and also clear the
  // state, or the next write would fail too; the lost text is not written later.
  std::cout.setstate(std::ios::badbit);
  EXPECT_EQ(channel->Write(Record("", "lost")), results::kUnspecified);
  EXPECT_TRUE(std::cout.good());
  EXPECT_EQ(channel->Write(Record("", "kept")), results::kOk);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "kept\n");
}

TEST(ConsoleChannel, FailingChannelAnswerReachesTheTracersCaller) {
  testing::TestLocator locator;
  Tracer* tracer = nullptr;
  ASSERT_EQ(CreateObject(&locator, &tracer), results::kOk);
  InterfacePtr<ITracerSettings> settings;
  ASSERT_EQ(tracer->QueryInterface(ITracerSettings::kIid, settings.OutVoid()), results::kOk);
  // The pointer returned by MakeConsole dies at the end of this statement, so the tracer must hold
  // a reference of its own for the channel to receive anything.
  settings->SetChannel(MakeConsole(&locator).get());
  ::testing::internal::CaptureStdout();
  std::cout.setstate(std::ios::failbit);
  char* buffer = nullptr;
  ASSERT_EQ(tracer->BeginRecord(300, &buffer, 16), results::kOk);
  buffer[0] = 'x';
  EXPECT_EQ(tracer->CommitRecord(buffer, 1), results::kUnspecified);
  ::testing::internal::GetCapturedStdout();
  // This pointer refers to the tracer itself, so it has to go before the counts below can reach
  // zero.
  settings.reset();
  tracer->Release();
  EXPECT_EQ(locator.outstanding(), 0u);
  EXPECT_EQ(locator.allocator.live_blocks(), 0);
}

TEST(ConsoleChannel, CarriesTheTracersLines) {
  testing::TestLocator locator;
  Tracer* tracer = nullptr;
  ASSERT_EQ(CreateObject(&locator, &tracer), results::kOk);
  InterfacePtr<ITracerSettings> settings;
  ASSERT_EQ(tracer->QueryInterface(ITracerSettings::kIid, settings.OutVoid()), results::kOk);
  settings->SetChannel(MakeConsole(&locator).get());
  // The limit is inclusive: levels 300 and 500 pass, 800 does not.
  settings->SetMaxLevel(500);
  ::testing::internal::CaptureStdout();
  ZUN_TRACE(tracer, 300) << "zun_tim\t"
                         << "started " << 3;
  ZUN_TRACE(tracer, 800) << "filtered";
  ZUN_TRACE(tracer, 500) << std::string(1000, 'w');
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "zun_tim\tstarted 3\n" + std::string(1000, 'w') + "\n");
  settings.reset();
  tracer->Release();
  EXPECT_EQ(locator.outstanding(), 0u);
}

std::vector<std::string> g_debug_lines;
// The sink is a plain function pointer and cannot carry state, hence the global list. The text is
// copied during the call.
void Capture(const char* text) { g_debug_lines.emplace_back(text); }

TEST(DebugOutputChannel, SendsOneLinePerRecord) {
  auto previous = platform::SetDebugOutputSink(&Capture);
  g_debug_lines.clear();
  InterfacePtr<ITraceChannel> a, b;
  ASSERT_EQ(StaticFactory<DebugOutputChannel>::Get()->CreateInstance(nullptr, ITraceChannel::kIid,
                                                                     a.OutVoid()),
            results::kOk);
  // Interface id 0 is accepted as well as the channel's own id.
  ASSERT_EQ(StaticFactory<DebugOutputChannel>::Get()->CreateInstance(nullptr, 0, b.OutVoid()),
            results::kOk);
  EXPECT_NE(a.get(), b.get());  // made afresh for each request
  EXPECT_EQ(a->Write(Record("p:", "m")), results::kOk);
  EXPECT_EQ(a->Write(Record("", "")), results::kOk);
  // Prefix, message and line end arrive in a single sink call: "p:" and "m" become "p:m\n".
  EXPECT_EQ(g_debug_lines, (std::vector<std::string>{"p:m\n", "\n"}));
  // Later tests in the process would otherwise still write into the list.
  platform::SetDebugOutputSink(previous);
}

}  // namespace
}  // namespace zun::services
