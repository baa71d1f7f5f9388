/*
 * Tests the tracer's record cycle: BeginRecord hands out a buffer if a channel is set and the
 * level passes, the caller fills it, and CommitRecord sends it to the channel and returns the
 * channel's answer. A recording channel on the fixture keeps what arrives. Settings are changed
 * through a second interface of the same tracer, and some tests change them while a record is
 * open. Teardown expects no reference, locator use or memory block to remain.
 */
#include "zun/source/system/tracer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/check/internal_check.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::services {
namespace {

// Keeps every record it is given.
class RecordingChannel final : public testing::StackObject<ITraceChannel> {
 public:
  result_t Write(const TraceRecord& record) override {
    texts.emplace_back(record.message_begin, record.message_end);
    levels.push_back(record.level);
    // Accumulates over all writes, so one record with a prefix, or with text other than its
    // message, leaves it false for good.
    whole_matches_message &= record.text_begin == record.message_begin &&
                             record.text_end == record.message_end &&
                             record.prefix_begin == nullptr && record.prefix_end == nullptr;
    // Copies the pointers but not the text, so tests read just the plain numbers from it later;
    // the text itself is kept in `texts`.
    last = record;
    return answer;
  }
  std::vector<std::string> texts;
  std::vector<std::uint32_t> levels;
  TraceRecord last{};
  bool whole_matches_message = true;
  result_t answer = results::kOk;
};

class TracerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateObject(&locator_, &tracer_), results::kOk);
    ASSERT_EQ(tracer_->QueryInterface(ITracerSettings::kIid, settings_.OutVoid()), results::kOk);
  }
  void TearDown() override {
    // Both pointers refer to one tracer, so both must be released before the channel's count can
    // fall to zero.
    settings_.reset();
    tracer_->Release();
    EXPECT_EQ(channel_.refs(), 0u);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }
  // Opens a record at `level` and commits `text` with `length`.
  result_t Trace(std::uint32_t level, const std::string& text, std::uint32_t length) {
    char* buffer = nullptr;
    // A filtered record leaves here, before the buffer is touched, as none was handed out.
    if (result_t r = tracer_->BeginRecord(level, &buffer, 512); Failed(r)) return r;
    // Copies the terminator too, so that `length` may ask for text up to the terminator. The text
    // must fit the 512 bytes requested above.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return tracer_->CommitRecord(buffer, length);
  }

  testing::TestLocator locator_;
  RecordingChannel channel_;
  Tracer* tracer_ = nullptr;
  InterfacePtr<ITracerSettings> settings_;
};

TEST_F(TracerTest, WritesNothingUntilAChannelIsSet) {
  std::uint32_t level = 0;
  EXPECT_EQ(settings_->GetMaxLevel(&level), results::kOk);
  EXPECT_EQ(level, 1000u);
  char* buffer = nullptr;
  // Level 1 is far below the limit of 1000, so the refusal comes from the missing channel and not
  // from the filter.
  EXPECT_EQ(tracer_->BeginRecord(1, &buffer, 16), results::kNotMatched);
  EXPECT_EQ(buffer, nullptr);
}

TEST_F(TracerTest, FiltersByMaximumLevel) {
  settings_->SetChannel(&channel_);
  settings_->SetMaxLevel(300);
  EXPECT_EQ(Trace(300, "kept", 4), results::kOk);
  // The limit is inclusive: 300 passes and 301 is the first level dropped.
  EXPECT_EQ(Trace(301, "dropped", 7), results::kNotMatched);
  ASSERT_EQ(channel_.texts, std::vector<std::string>{"kept"});
  EXPECT_EQ(channel_.levels[0], 300u);
  EXPECT_TRUE(channel_.whole_matches_message);
  EXPECT_NE(channel_.last.process_id, 0u);
  EXPECT_NE(channel_.last.thread_id, 0u);
  // After 2020-01-01 as a file time.
  const std::uint64_t time =
      (std::uint64_t{channel_.last.time_high} << 32) | channel_.last.time_low;
  EXPECT_GT(time, 132223104000000000ull);
}

TEST_F(TracerTest, LengthIsExplicitOrUpToTheTerminator) {
  settings_->SetChannel(&channel_);
  // The explicit length wins over the terminator: 5 cuts "hello world" to "hello".
  EXPECT_EQ(Trace(500, "hello world", 5), results::kOk);
  EXPECT_EQ(Trace(500, "hello world", kTraceLengthZeroTerminated), results::kOk);
  EXPECT_EQ(channel_.texts, (std::vector<std::string>{"hello", "hello world"}));
}

TEST_F(TracerTest, UnterminatedTextIsBoundedByItsBuffer) {
  settings_->SetChannel(&channel_);
  char* buffer = nullptr;
  ASSERT_EQ(tracer_->BeginRecord(500, &buffer, 8), results::kOk);
  // Fills all 8 bytes and leaves no terminator, so the search for one must stop at the buffer's
  // size and give eight characters.
  std::memset(buffer, 'z', 8);
  EXPECT_EQ(tracer_->CommitRecord(buffer, kTraceLengthZeroTerminated), results::kOk);
  EXPECT_EQ(channel_.texts.back(), "zzzzzzzz");
}

int g_checks = 0;
void CountCheck(const char*, int) { ++g_checks; }

TEST_F(TracerTest, NullBufferIsRefused) {
  auto previous = platform::SetInternalCheckHook(&CountCheck);
  g_checks = 0;
  // A record never begun is a caller's broken invariant; a null out pointer
  // for a new record is only refused.
  EXPECT_EQ(tracer_->CommitRecord(nullptr, 3), results::kInvalidArgument);
  // Reports are made once per site, so this count holds only if nothing earlier in the process has
  // tripped the same check.
  EXPECT_EQ(g_checks, 1);
  EXPECT_EQ(tracer_->BeginRecord(1, nullptr, 3), results::kInvalidArgument);
  EXPECT_EQ(g_checks, 1);
  ITraceChannel** none = nullptr;
  EXPECT_EQ(settings_->GetChannel(none), results::kInvalidArgument);
  EXPECT_EQ(g_checks, 2);
  // Each site reports once.
  EXPECT_EQ(tracer_->CommitRecord(nullptr, 3), results::kInvalidArgument);
  // The call is refused again, but its site has already reported, so the count stays at 2.
  EXPECT_EQ(g_checks, 2);
  platform::SetInternalCheckHook(previous);
}

TEST_F(TracerTest, RemovedChannelDropsTheOpenRecord) {
  settings_->SetChannel(&channel_);
  char* buffer = nullptr;
  ASSERT_EQ(tracer_->BeginRecord(500, &buffer, 16), results::kOk);
  settings_->SetChannel(nullptr);
  // The channel is looked up again at commit. With none left the record is dropped, which is not
  // an error but is told apart from success.
  EXPECT_EQ(tracer_->CommitRecord(buffer, 0), results::kFalse);
  EXPECT_TRUE(channel_.texts.empty());
}

TEST_F(TracerTest, EnlargedRecordKeepsItsLevel) {
  settings_->SetChannel(&channel_);
  char* buffer = nullptr;
  // Only 4 bytes are asked for, and three of them are filled before the record grows.
  ASSERT_EQ(tracer_->BeginRecord(700, &buffer, 4), results::kOk);
  std::memcpy(buffer, "abc", 3);
  settings_->SetMaxLevel(100);
  // A record is already open, so this enlarges it instead of starting another. Neither the new
  // limit of 100 nor the level 1000 applies: the record stays at 700. The buffer may move, but
  // "abc" is kept, so writing goes on at offset 3.
  ASSERT_EQ(tracer_->BeginRecord(1000, &buffer, 4096), results::kOk);
  std::memcpy(buffer + 3, "def", 3);
  EXPECT_EQ(tracer_->CommitRecord(buffer, 6), results::kOk);
  EXPECT_EQ(channel_.texts.back(), "abcdef");
  EXPECT_EQ(channel_.levels.back(), 700u);
}

TEST_F(TracerTest, ChannelAnswerIsPassedOn) {
  settings_->SetChannel(&channel_);
  // The channel still receives the text; only its answer changes, and commit must hand that answer
  // back.
  channel_.answer = results::kUnspecified;
  EXPECT_EQ(Trace(500, "x", 1), results::kUnspecified);
  InterfacePtr<ITraceChannel> current;
  EXPECT_EQ(settings_->GetChannel(current.Out()), results::kOk);
  EXPECT_EQ(current.get(), &channel_);
}

TEST_F(TracerTest, FormattedStatementsReachTheChannel) {
  settings_->SetChannel(&channel_);
  ZUN_TRACE_NOTICE(tracer_) << "cache\t" << 42 << ' ' << std::string(600, 'q');
  ASSERT_EQ(channel_.texts.size(), 1u);
  // The 600 characters with the 9 before them must arrive as one record, neither split nor cut.
  EXPECT_EQ(channel_.texts[0], "cache\t42 " + std::string(600, 'q'));
}

}  // namespace
}  // namespace zun::services
