// The rotating channel with an injected clock.
#include "zun/source/system/trace/rotate_file_channel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/source/system/trace/rotate_file_names.h"
#include "zun/source/system/trace/tests/trace_test_support.h"
#include "zun/source/system/tracer.h"

namespace zun::services {
namespace {

using trace_test::LocalInstant;
using trace_test::MakeRecord;

class RotateFileChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { SetNow(LocalInstant(2026, 12, 23, 15, 4, 9)); }  // a Wednesday
  void TearDown() override {
    if (channel_) channel_->Release();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }
  static void SetNow(datetime::DateTime t) { trace_test::g_now = t.value(); }
  static void Advance(std::uint64_t seconds) {
    trace_test::g_now += seconds * datetime::DateTime::kTicksPerSecond;
  }
  RotateFileChannelSettings Settings(std::uint32_t period = rotation_period::kNone) {
    RotateFileChannelSettings s;
    s.prefix = u"app";
    s.directory = dir_.wide().c_str();
    s.rotation_period = period;
    return s;
  }
  result_t Create(const RotateFileChannelSettings& s, const std::vector<std::uint8_t>& key = {}) {
    if (channel_) channel_->Release();
    channel_ = nullptr;
    if (result_t r = CreateObject(&locator_, &channel_, &trace_test::TestClock); Failed(r))
      return r;
    return channel_->Init(&s, nullptr, key.data(), key.data() + key.size());
  }
  result_t Write(const std::string& text) { return channel_->Write(MakeRecord("", text)); }
  void Touch(const std::string& name) { std::ofstream(dir_.path() / name) << "x"; }

  testing::TestLocator locator_;
  trace_test::ScratchDir dir_;
  RotateFileChannel* channel_ = nullptr;
};

TEST_F(RotateFileChannelTest, NamesCarryPrefixLocalStartTimeIndexAndKeyEnding) {
  ASSERT_EQ(Create(Settings()), results::kOk);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"app2026-12-23T150409.log"});
  ASSERT_EQ(Create(Settings()), results::kOk);  // the same second, a name taken: next index
  ASSERT_EQ(Create(Settings(), {1, 2, 3}), results::kOk);
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{"app2026-12-23T150409.log", "app2026-12-23T150409.log.enc1",
                                      "app2026-12-23T150409_0001.log"}));
}

TEST_F(RotateFileChannelTest, SwitchesWithinOneSecondTakeTheNextIndex) {
  auto s = Settings();
  s.max_file_size = 1000;
  ASSERT_EQ(Create(s), results::kOk);
  const std::string line(300, 'x');
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Write(line), results::kOk);  // crosses 1,000 in file 1
  ASSERT_EQ(Write(line), results::kOk);  // finds the file too big: switch
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Write(line), results::kOk);
  ASSERT_EQ(Write(line), results::kOk);  // second switch, same second
  Advance(1);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Write(line), results::kOk);
  ASSERT_EQ(Write(line), results::kOk);  // next second: no index again
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{
                              "app2026-12-23T150409.log", "app2026-12-23T150409_0001.log",
                              "app2026-12-23T150409_0002.log", "app2026-12-23T150410.log"}));
  // The line that crossed the limit stayed in the old file, which got its footer.
  const std::string first = trace_test::ReadAll(dir_.path() / "app2026-12-23T150409.log");
  std::size_t lines = 0;
  for (std::size_t at = first.find(line); at != std::string::npos; at = first.find(line, at + 1))
    lines += first.compare(at, line.size() + 2, line + "\r\n") == 0;
  EXPECT_EQ(lines, 4u);
  EXPECT_NE(first.find("\r\nEnd of trace file, time: 23.12.2026 15:04:09\r\n"), std::string::npos);
}

TEST_F(RotateFileChannelTest, WeekAndMonthChangesStartNewFiles) {
  ASSERT_EQ(Create(Settings(rotation_period::kWeekly)), results::kOk);
  SetNow(LocalInstant(2026, 12, 27, 23, 0, 0));  // Sunday: same week
  ASSERT_EQ(Write("sunday"), results::kOk);
  SetNow(LocalInstant(2026, 12, 28, 0, 0, 1));  // Monday
  ASSERT_EQ(Write("monday"), results::kOk);
  SetNow(LocalInstant(2027, 1, 4, 0, 0, 0));  // next Monday: 7 whole days, and a Monday again
  ASSERT_EQ(Write("still"), results::kOk);
  SetNow(LocalInstant(2027, 1, 4, 0, 0, 2));  // more than 7 days after that Monday's start? no
  ASSERT_EQ(Write("same"), results::kOk);
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{"app2026-12-23T150409.log", "app2026-12-28T000001.log"}));
  SetNow(LocalInstant(2027, 1, 5, 0, 0, 2));  // 8 days after the Monday file began
  ASSERT_EQ(Write("eight days"), results::kOk);
  EXPECT_EQ(dir_.Names().size(), 3u);

  auto monthly = Settings(rotation_period::kMonthly);
  monthly.prefix = u"m";
  SetNow(LocalInstant(2027, 1, 31, 23, 59, 59));
  ASSERT_EQ(Create(monthly), results::kOk);
  SetNow(LocalInstant(2027, 2, 1, 0, 0, 0));
  ASSERT_EQ(Write("february"), results::kOk);
  SetNow(LocalInstant(2027, 2, 28, 23, 0, 0));
  ASSERT_EQ(Write("still february"), results::kOk);
  const auto names = dir_.Names();
  EXPECT_EQ(
      std::count_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == 'm'; }),
      2);
  EXPECT_NE(std::find(names.begin(), names.end(), "m2027-02-01T000000.log"), names.end());
}

TEST_F(RotateFileChannelTest, CleanUpDeletesOnlyTheOldestFilesOfTheSeries) {
  for (const char* name :
       {"app2026-01-01T000000.log", "app2026-01-02T000000.log", "app2026-01-03T000000_0001.log",
        "app2026-01-04T000000.log.enc1", "app2026-01-05T000000.log", "app-notes.txt",
        "app2026-01-01T000000.log.bak", "apple.log"})
    Touch(name);
  auto s = Settings();
  s.max_file_size = 100;
  s.max_file_count = 3;
  ASSERT_EQ(Create(s), results::kOk);  // a 6th file, no clean-up yet
  EXPECT_EQ(dir_.Names().size(), 9u);
  ASSERT_EQ(Write(std::string(200, 'x')), results::kOk);
  Advance(1);
  ASSERT_EQ(Write("switch"), results::kOk);  // 7th file, then clean-up leaves 3
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{"app-notes.txt", "app2026-01-01T000000.log.bak",
                                      "app2026-01-05T000000.log", "app2026-12-23T150409.log",
                                      "app2026-12-23T150410.log", "apple.log"}));
}

TEST_F(RotateFileChannelTest, TotalSizeLimitKeepsTheNewestFile) {
  auto s = Settings();
  s.max_file_size = 150;
  s.max_total_size = 150;
  ASSERT_EQ(Create(s), results::kOk);
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(Write(std::string(200, 'x')), results::kOk);
    Advance(1);
  }
  EXPECT_EQ(dir_.Names().size(), 1u);
}

TEST_F(RotateFileChannelTest, ContinuesTheNewestFileWhenNoSwitchIsDue) {
  auto s = Settings(rotation_period::kDaily);
  ASSERT_EQ(Create(s), results::kOk);
  ASSERT_EQ(Write("first run"), results::kOk);
  channel_->Release();
  channel_ = nullptr;
  s.continue_last_file = 1;
  Advance(60);  // the creation time of the file is the real one: same local day is not sure,
  SetNow(datetime::DateTime::Current());  // so continue against the real clock
  trace_test::ScratchDir other;
  s.directory = other.wide().c_str();
  ASSERT_EQ(Create(s), results::kOk);
  ASSERT_EQ(Write("a"), results::kOk);
  channel_->Release();
  channel_ = nullptr;
  ASSERT_EQ(Create(s), results::kOk);
  ASSERT_EQ(Write("b"), results::kOk);
  const auto names = other.Names();
  ASSERT_EQ(names.size(), 1u);
  channel_->Release();
  channel_ = nullptr;
  const std::string text = trace_test::ReadAll(other.path() / names[0]);
  EXPECT_NE(text.find("\r\na\r\nEnd of trace file"), std::string::npos);
  EXPECT_NE(text.find("\r\nb\r\nEnd of trace file"), std::string::npos);
  EXPECT_EQ(text.find("ZEQ", 1) != std::string::npos, true);
}

TEST_F(RotateFileChannelTest, RefusesInvalidSettingsAndKeepsFileForSameSeries) {
  auto s = Settings();
  s.prefix = u"";
  EXPECT_EQ(Create(s), results::kInvalidArgument);
  s = Settings();
  s.max_file_size = 10'000;
  s.max_total_size = 5'000;
  EXPECT_EQ(Create(s), results::kInvalidArgument);
  s.max_file_size = 0;
  EXPECT_EQ(Create(s), results::kInvalidArgument);
  ASSERT_EQ(Create(Settings()), results::kOk);
  EXPECT_EQ(channel_->SetSettings(&s), results::kInvalidArgument);
  const std::u16string before = channel_->current_path();
  s = Settings();
  s.max_file_size = 1234;
  Advance(5);
  ASSERT_EQ(channel_->SetSettings(&s), results::kOk);
  EXPECT_EQ(channel_->current_path(), before);
  RotateFileChannelSettings got;
  ASSERT_EQ(channel_->GetSettings(&got), results::kOk);
  EXPECT_EQ(got.max_file_size, 1234u);
  EXPECT_EQ(std::u16string(got.directory), dir_.wide());
  EXPECT_EQ(std::u16string(got.prefix), u"app");
}

TEST_F(RotateFileChannelTest, SetKeyStartsAnObfuscatedFileAndFootersKeepTheirKey) {
  ASSERT_EQ(Create(Settings()), results::kOk);
  ASSERT_EQ(Write("plain"), results::kOk);
  Advance(1);
  const std::vector<std::uint8_t> key = {0xA5, 0x5A};
  ASSERT_EQ(channel_->SetKey(key.data(), key.data() + key.size()), results::kOk);
  ASSERT_EQ(Write("hidden"), results::kOk);
  std::vector<std::uint8_t> got;
  ASSERT_EQ(channel_->GetKey(&got), results::kOk);
  EXPECT_EQ(got, key);
  channel_->Release();
  channel_ = nullptr;
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"app2026-12-23T150409.log",
                                                    "app2026-12-23T150410.log.enc1"}));
  EXPECT_TRUE(trace_test::EndsWith(trace_test::ReadAll(dir_.path() / dir_.Names()[0]),
                                   "End of trace file, time: 23.12.2026 15:04:10\r\n"));
  const std::string hidden = trace_test::ReadAll(dir_.path() / dir_.Names()[1]);
  EXPECT_EQ(hidden.find("hidden"), std::string::npos);
  const std::string decoded = trace_test::Decode(hidden, key);
  EXPECT_TRUE(trace_test::StartsWith(decoded, "ZEQ TRACE FILE"));
  EXPECT_TRUE(trace_test::EndsWith(
      decoded, "\r\nhidden\r\nEnd of trace file, time: 23.12.2026 15:04:10\r\n"));
}

TEST(RotateFileNames, SeriesMembershipIsTheSeriesOwnPattern) {
  const struct {
    const char16_t* name;
    bool member;
  } cases[] = {{u"app2026-12-25T150409.log", true},
               {u"app2026-12-25T150409_0002.log", true},
               {u"app2026-12-25T150409.log.enc1", true},
               {u"app2026-12-25T150409_0002.log.enc1", true},
               {u"app-notes.txt", false},
               {u"apple.log", false},
               {u"app2026-12-25T150409.log.bak", false},
               {u"app2026-12-25T15040.log", false},
               {u"app2026-12-25T150409_02.log", false},
               {u"App2026-12-25T150409.log", false}};
  for (const auto& c : cases)
    EXPECT_EQ(trace::IsSeriesFileName(u"app", c.name), c.member)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  EXPECT_EQ(trace::JoinPath(u"/logs/", u"x"), u"/logs/x");
  EXPECT_EQ(trace::JoinPath(u"/logs", u"x"), u"/logs/x");
  EXPECT_EQ(trace::JoinPath(u"", u"x"), u"x");
}

}  // namespace
}  // namespace zun::services

namespace zun::services {
namespace {

// Serves a real tracer whose output is the channel under test, as a host's
// root locator does once the rotating channel is the trace output.
class LoopLocator final : public testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return base.allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid && tracer) return tracer->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  testing::TestLocator base;
  Tracer* tracer = nullptr;
};

TEST(RotateFileChannelLoop, ItsOwnFailureTracesDoNotDeadlockOrReachTheFile) {
  LoopLocator locator;
  ASSERT_EQ(CreateObject(&locator.base, &locator.tracer), results::kOk);
  auto dir = std::make_unique<trace_test::ScratchDir>();
  RotateFileChannelSettings s;
  s.prefix = u"loop";
  s.directory = dir->wide().c_str();
  s.max_file_size = 10;
  RotateFileChannel* channel = nullptr;
  ASSERT_EQ(CreateObject(&locator, &channel), results::kOk);
  ASSERT_EQ(channel->Init(&s, nullptr, nullptr, nullptr), results::kOk);
  ASSERT_EQ(locator.tracer->SetChannel(channel), results::kOk);
  ZUN_TRACE_ERROR(locator.tracer) << "a line of more than ten bytes";
  std::filesystem::remove_all(dir->path());
  // The switch fails; Write answers it and traces nothing.
  EXPECT_EQ(channel->Write(MakeRecord("", "x")), results::kPathNotFound);
  // SetKey traces its failure; the tracer's line comes back to the channel,
  // which holds its lock, and is dropped instead of deadlocking.
  const std::uint8_t key[] = {1};
  EXPECT_EQ(channel->SetKey(key, key + 1), results::kPathNotFound);
  ASSERT_EQ(locator.tracer->SetChannel(nullptr), results::kOk);
  channel->Release();
  locator.tracer->Release();
  EXPECT_EQ(locator.refs(), 0u);
  EXPECT_EQ(locator.base.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::services
