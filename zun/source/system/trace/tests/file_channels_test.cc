// FileChannel and AsyncFileChannel: the file format, the key, file names.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/thread/thread_id.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/trace/channel_factories.h"
#include "zun/source/system/trace/tests/trace_test_support.h"
#include "zun/source/system/trace/trace_getter.h"

namespace zun::services {
namespace {

using trace_test::MakeRecord;
using trace_test::ReadAll;

const std::regex kHeaderLine(
    "ZEQ TRACE FILE\t Version: 1\\.4\\.1\\.4  Time: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d  PID: "
    "(\\d+)\\(0x([0-9a-f]+)\\)\r\n");
const std::regex kFooterLine(
    "End of trace file, time: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n");

// The file as header blocks, lines and footers, each checked against its form.
void ExpectHeader(const std::string& text, std::size_t at, const std::string& header_text) {
  std::smatch m;
  const std::string rest = text.substr(at);
  ASSERT_TRUE(std::regex_search(rest, m, kHeaderLine, std::regex_constants::match_continuous))
      << rest.substr(0, 80);
  EXPECT_EQ(std::stoul(m[1]), platform::GetCurrentProcessId());
  EXPECT_EQ(std::stoul(m[2], nullptr, 16), platform::GetCurrentProcessId());
  const std::string after = rest.substr(m.length(0));
  EXPECT_TRUE(
      trace_test::StartsWith(after, header_text.empty() ? "\r\n" : header_text + "\r\n\r\n"));
}

class FileChannelsTest : public ::testing::TestWithParam<clsid_t> {
 protected:
  void TearDown() override {
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }
  InterfacePtr<ITraceFileChannelFactory> Factory() {
    IObjectFactory* factory = nullptr;
    EXPECT_EQ(GetTraceFactory(GetParam(), &factory), results::kOk);
    InterfacePtr<ITraceFileChannelFactory> channels;
    EXPECT_EQ(
        factory->CreateInstance(&locator_, ITraceFileChannelFactory::kIid, channels.OutVoid()),
        results::kOk);
    return channels;
  }
  bool async() const { return GetParam() == kAsyncFileTraceChannelFactoryClassId; }

  testing::TestLocator locator_;
  trace_test::ScratchDir dir_;
};

TEST_P(FileChannelsTest, WritesHeaderLinesAndFooterAndAppendsANewBlock) {
  const std::u16string path = dir_.wide("a.log");
  for (int round = 0; round < 2; ++round) {
    InterfacePtr<ITraceChannel> channel;
    ASSERT_EQ(Factory()->CreateChannel(path.c_str(), "my header", channel.Out()), results::kOk);
    EXPECT_EQ(channel->Write(MakeRecord("P\t", "line one")), results::kOk);
    EXPECT_EQ(channel->Write(MakeRecord("", "line two")), results::kOk);
  }
  const std::string text = ReadAll(dir_.path() / "a.log");
  const std::size_t second = text.find("ZEQ TRACE FILE", 1);
  ASSERT_NE(second, std::string::npos);
  for (std::size_t block : {std::size_t{0}, second}) {
    ExpectHeader(text, block, "my header");
    const std::size_t body = text.find("my header\r\n\r\n", block) + 13;
    EXPECT_EQ(text.substr(body, 20), "P\tline one\r\nline two");
    const std::size_t end = text.find("\r\n", body + 20) + 2;
    const std::string footer = text.substr(end, second > end ? second - end : std::string::npos);
    EXPECT_TRUE(std::regex_match(footer, kFooterLine)) << footer;
  }
}

TEST_P(FileChannelsTest, KeyCombinesEveryByteFromTheStartOfEachOpening) {
  const std::uint8_t key[] = {0x11, 0x22, 0x33};
  const std::u16string path = dir_.wide("k.log");
  for (int round = 0; round < 2; ++round) {
    InterfacePtr<ITraceChannel> channel;
    ASSERT_EQ(Factory()->CreateChannel(path.c_str(), nullptr, key, key + 3, channel.Out()),
              results::kOk);
    EXPECT_EQ(channel->Write(MakeRecord("", "secret")), results::kOk);
  }
  const std::string raw = ReadAll(dir_.path() / "k.log");
  EXPECT_EQ(static_cast<std::uint8_t>(raw[3]), static_cast<std::uint8_t>(' ' ^ 0x11));
  EXPECT_EQ(raw.find("secret"), std::string::npos);
  const std::string first = trace_test::Decode(raw, {key, key + 3});
  const std::size_t second = first.find("End of trace file");
  ASSERT_NE(second, std::string::npos);
  const std::size_t block = first.find("\r\n", second) + 2;
  const std::string again = trace_test::Decode(raw.substr(block), {key, key + 3});
  ExpectHeader(first, 0, "");
  ExpectHeader(again, 0, "");
  EXPECT_NE(again.find("\r\n\r\nsecret\r\nEnd of trace file"), std::string::npos);
}

TEST_P(FileChannelsTest, SetFileNameSwitchesFilesAndTheSamePathChangesNothing) {
  InterfacePtr<ITraceChannel> channel;
  const std::u16string a = dir_.wide("a.log"), b = dir_.wide("b.log");
  ASSERT_EQ(Factory()->CreateChannel(a.c_str(), channel.Out()), results::kOk);
  InterfacePtr<IFileTraceChannel> file;
  ASSERT_EQ(channel->QueryInterface(IFileTraceChannel::kIid, file.OutVoid()), results::kOk);
  EXPECT_EQ(file->SetFileName(nullptr), results::kInvalidArgument);
  EXPECT_EQ(file->SetFileName(a.c_str()), async() ? results::kOk : results::kFalse);
  EXPECT_EQ(channel->Write(MakeRecord("", "to a")), results::kOk);
  ASSERT_EQ(file->SetFileName(b.c_str()), results::kOk);
  EXPECT_EQ(channel->Write(MakeRecord("", "to b")), results::kOk);
  wstring_t name;
  ASSERT_EQ(file->GetFileName(&name), results::kOk);
  EXPECT_EQ(std::u16string(name.data(), name.size()), b);
  InterfacePtr<IFlushableTraceChannel> flush;
  ASSERT_EQ(channel->QueryInterface(IFlushableTraceChannel::kIid, flush.OutVoid()), results::kOk);
  EXPECT_EQ(flush->Flush(), results::kOk);
  const std::string text_a = ReadAll(dir_.path() / "a.log");
  EXPECT_NE(text_a.find("\r\nto a\r\nEnd of trace file, time: "), std::string::npos);
  EXPECT_EQ(std::count(text_a.begin(), text_a.end(), 'Z'), 1);  // opened once
  EXPECT_NE(ReadAll(dir_.path() / "b.log").find("\r\nto b\r\n"), std::string::npos);
}

TEST_P(FileChannelsTest, FailedOpenIsReportedAndLeavesNoChannel) {
  InterfacePtr<ITraceChannel> channel;
  const std::u16string bad = dir_.wide("missing/dir/x.log");
  EXPECT_EQ(Factory()->CreateChannel(bad.c_str(), channel.Out()), results::kPathNotFound);
  EXPECT_FALSE(channel);
  EXPECT_EQ(Factory()->CreateChannel(nullptr, channel.Out()), results::kInvalidArgument);
}

INSTANTIATE_TEST_SUITE_P(SyncAndAsync, FileChannelsTest,
                         ::testing::Values(kFileTraceChannelFactoryClassId,
                                           kAsyncFileTraceChannelFactoryClassId));

TEST(FileChannelTest, AfterAFailedSwitchWritesAnswerFalseAndFlushInvalidState) {
  testing::TestLocator locator;
  trace_test::ScratchDir dir;
  FileChannel* channel = nullptr;
  ASSERT_EQ(CreateObject(&locator, &channel), results::kOk);
  ASSERT_EQ(channel->Init(dir.wide("a.log").c_str(), nullptr, nullptr, nullptr), results::kOk);
  EXPECT_EQ(channel->SetFileName(dir.wide("no/such/dir.log").c_str()), results::kPathNotFound);
  EXPECT_EQ(channel->Write(MakeRecord("", "lost")), results::kFalse);
  EXPECT_EQ(channel->Flush(), results::kInvalidState);
  channel->Release();
  EXPECT_EQ(locator.outstanding(), 0u);
}

TEST(AsyncFileChannelTest, LargeRecordPassesWholeAndDestructionWritesEverythingQueued) {
  testing::TestLocator locator;
  trace_test::ScratchDir dir;
  AsyncFileChannel* channel = nullptr;
  ASSERT_EQ(CreateObject(&locator, &channel), results::kOk);
  ASSERT_EQ(channel->Init(dir.wide("big.log").c_str(), nullptr, nullptr, nullptr), results::kOk);
  std::string big(200'000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(channel->Write(MakeRecord("<", big)), results::kOk);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string line = "queued " + std::to_string(i);
    channel->Write(MakeRecord("", line));
    expected += line + "\r\n";
  }
  channel->Release();  // returns once the worker has written everything
  const std::string text = ReadAll(dir.path() / "big.log");
  const std::size_t at = text.find("\r\n\r\n<") + 4;
  EXPECT_EQ(text.compare(at, big.size() + 3, "<" + big + "\r\n"), 0);
  const std::size_t tail = at + big.size() + 3;
  EXPECT_EQ(text.compare(tail, expected.size(), expected), 0);
  EXPECT_TRUE(std::regex_match(text.substr(tail + expected.size()), kFooterLine));
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::services
