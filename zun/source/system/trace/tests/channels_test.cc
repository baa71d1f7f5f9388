// The formatter, the channel list and the memory channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/trace/channel_list.h"
#include "zun/source/system/trace/formatter.h"
#include "zun/source/system/trace/memory_channel.h"
#include "zun/source/system/trace/record_fields.h"
#include "zun/source/system/trace/tests/trace_test_support.h"
#include "zun/source/system/trace/trace_getter.h"

namespace zun::services {
namespace {

using trace_test::MakeRecord;

class LineChannel final : public testing::StackObject<ITraceChannel> {
 public:
  result_t Write(const TraceRecord& r) override {
    lines.push_back(std::string(trace::PrefixOf(r)) + "|" + std::string(trace::MessageOf(r)));
    return answer;
  }
  std::vector<std::string> lines;
  result_t answer = results::kOk;
};

class ChannelsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
    EXPECT_EQ(sink_.refs(), 0u);
  }
  testing::TestLocator locator_;
  LineChannel sink_;
};

TEST_F(ChannelsTest, FormatterForwardsWithPrefixAndReturnsTheNextAnswer) {
  InterfacePtr<ITraceFormatter> formatter;
  IObjectFactory* factory = nullptr;
  ASSERT_EQ(GetTraceFactory(kTraceFormatterClassId, &factory), results::kOk);
  ASSERT_EQ(factory->CreateInstance(&locator_, ITraceFormatter::kIid, formatter.OutVoid()),
            results::kOk);
  InterfacePtr<ITraceChannel> channel;
  ASSERT_EQ(formatter->QueryInterface(ITraceChannel::kIid, channel.OutVoid()), results::kOk);

  string_t format;
  ASSERT_EQ(formatter->GetFormat(&format), results::kOk);
  EXPECT_EQ(std::string(format.data(), format.size()), "%X\t%I\t%p\t");
  EXPECT_EQ(formatter->GetNext(nullptr), results::kInvalidArgument);

  TraceRecord record = MakeRecord("", "hello", 500);
  record.thread_id = 0x2a;
  EXPECT_EQ(channel->Write(record), results::kFalse);  // no next channel yet
  EXPECT_TRUE(sink_.lines.empty());

  ASSERT_EQ(formatter->SetNext(&sink_), results::kOk);
  ASSERT_EQ(formatter->SetFormat("[%I %p] "), results::kOk);
  sink_.answer = results::kInvalidState;
  EXPECT_EQ(channel->Write(record), results::kInvalidState);
  ASSERT_EQ(sink_.lines.size(), 1u);
  EXPECT_EQ(sink_.lines[0], "[0x2a WRN] |hello");

  InterfacePtr<ITraceChannel> next;
  ASSERT_EQ(formatter->GetNext(next.Out()), results::kOk);
  EXPECT_EQ(next.get(), &sink_);
  next.reset();
  ASSERT_EQ(formatter->SetNext(nullptr), results::kOk);
  EXPECT_EQ(sink_.refs(), 0u);
  EXPECT_EQ(formatter->QueryInterface(0x12345678, next.OutVoid()), results::kNoInterface);
}

TEST_F(ChannelsTest, ListWritesEveryMemberAndRemovesOneEntryAtATime) {
  TraceChannelList* list = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &list), results::kOk);
  EXPECT_EQ(list->Write(MakeRecord("", "none")), results::kOk);
  EXPECT_EQ(list->AddChannel(nullptr), results::kInvalidArgument);
  sink_.answer = results::kUnspecified;  // failures of members are not reported
  ASSERT_EQ(list->AddChannel(&sink_), results::kOk);
  ASSERT_EQ(list->AddChannel(&sink_), results::kOk);
  EXPECT_EQ(list->Write(MakeRecord("p", "m")), results::kOk);
  EXPECT_EQ(sink_.lines.size(), 2u);
  EXPECT_EQ(list->RemoveChannel(&sink_), results::kOk);
  EXPECT_EQ(list->Write(MakeRecord("p", "m")), results::kOk);
  EXPECT_EQ(sink_.lines.size(), 3u);
  EXPECT_EQ(list->RemoveChannel(&sink_), results::kOk);
  EXPECT_EQ(list->RemoveChannel(&sink_), results::kNotFound);
  EXPECT_EQ(list->RemoveChannel(nullptr), results::kInvalidArgument);
  list->Release();
}

class MemoryChannelTest : public ChannelsTest {
 protected:
  void SetUp() override { ASSERT_EQ(CreateObject(&locator_, &memory_), results::kOk); }
  void TearDown() override {
    memory_->Release();
    ChannelsTest::TearDown();
  }
  std::string Text() {
    const char* text = nullptr;
    EXPECT_EQ(memory_->GetBuffer(&text), results::kOk);
    std::uint32_t capacity = 0;
    memory_->GetCapacity(&capacity);
    return std::string(text, capacity);
  }
  MemoryTraceChannel* memory_ = nullptr;
};

TEST_F(MemoryChannelTest, HeaderIsLaidOutForADumpSearch) {
  const char* text = nullptr;
  ASSERT_EQ(memory_->GetBuffer(&text), results::kOk);
  const unsigned char* header = reinterpret_cast<const unsigned char*>(text) - 64;
  std::uint64_t address = 0;
  for (int i = 7; i >= 0; --i) address = (address << 8) | header[i];
  EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(memory_));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header) + 8, 48),
            "This is memory trace (zun::trace::MemoryChannel)");
  EXPECT_EQ(std::memcmp(header + 56, "\0\0\0\0", 4), 0);
  EXPECT_EQ(std::memcmp(header + 60, "\xD3\xE2\x97\xFC", 4), 0);
  std::uint32_t capacity = 0;
  ASSERT_EQ(memory_->GetCapacity(&capacity), results::kOk);
  EXPECT_EQ(capacity, 131072u);
  EXPECT_EQ(std::memcmp(text, "End of trace\0", 13), 0);
  EXPECT_EQ(memory_->GetBuffer(nullptr), results::kInvalidArgument);
}

TEST_F(MemoryChannelTest, KeepsTheNewestHalfWhenALineDoesNotFit) {
  ASSERT_EQ(memory_->SetCapacity(100), results::kOk);
  EXPECT_EQ(memory_->Write(MakeRecord("", std::string(49, 'y'))), results::kBufferTooSmall);
  EXPECT_EQ(memory_->Write(MakeRecord("ab", std::string(36, 'a'))), results::kOk);
  EXPECT_EQ(memory_->Write(MakeRecord("", std::string(38, 'b'))), results::kOk);
  EXPECT_EQ(Text().substr(0, 93), "ab" + std::string(36, 'a') + "\r\n" + std::string(38, 'b') +
                                      "\r\n" + std::string("End of trace\0", 13));
  EXPECT_EQ(memory_->Write(MakeRecord("", std::string(38, 'c'))), results::kOk);
  // The newest 50 of 80 bytes were kept (the cut falls inside the first
  // line), then 40 appended: 90 bytes, and as much marker as fits.
  const std::string text = Text();
  EXPECT_EQ(text.substr(0, 50), std::string(8, 'a') + "\r\n" + std::string(38, 'b') + "\r\n");
  EXPECT_EQ(text.substr(50, 40), std::string(38, 'c') + "\r\n");
  EXPECT_EQ(text.substr(90, 10), std::string("End of tra"));
}

// A record without prefix or message (null ranges) is an empty line.
TEST_F(MemoryChannelTest, ARecordWithoutTextIsAnEmptyLine) {
  TraceRecord empty{};
  ASSERT_EQ(memory_->Write(empty), results::kOk);
  ASSERT_EQ(memory_->Write(MakeRecord("p", "line")), results::kOk);
  EXPECT_EQ(Text().substr(0, 9), "\r\npline\r\n");
}

TEST_F(MemoryChannelTest, SetCapacityWithTheSameValueKeepsTheText) {
  ASSERT_EQ(memory_->Write(MakeRecord("p", "line")), results::kOk);
  ASSERT_EQ(memory_->SetCapacity(131072), results::kOk);
  EXPECT_EQ(Text().substr(0, 7), "pline\r\n");
  ASSERT_EQ(memory_->SetCapacity(4), results::kOk);  // smaller than the text: newest 2 bytes
  EXPECT_EQ(Text(), "\r\nEn");
}

}  // namespace
}  // namespace zun::services
