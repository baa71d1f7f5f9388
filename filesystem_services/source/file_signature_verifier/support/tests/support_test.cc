/*
 * Checks the hex text, trace lines, GUID comparison and stream reads against exact results. The
 * trace tests write to a TestTracer and compare whole lines. The stream tests mostly go through
 * ReadAll, with test streams set up to deliver little at a time or to fail at a chosen point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "filesystem_services/source/file_signature_verifier/support/stream_reads.h"
#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "zun/rtl/guid.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services {
namespace {

// Cuts each UTF-16 unit down to a char, which is enough for hex digits and spaces.
std::string Narrow(const wstring_t& text) { return std::string(text.begin(), text.end()); }

TEST(HexTextTest, PairsSeparatedBySpacesInEitherOrder) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
    const char* reversed;
  } cases[] = {
      {{}, "", ""},
      {{0x5}, "05", "05"},
      {{0x0a, 0xff}, "0a ff", "ff 0a"},
      {{0x00, 0x1f, 0xa0, 0xff}, "00 1f a0 ff", "ff a0 1f 00"},
  };
  for (const Case& c : cases) {
    // Longer than the 11 characters of the longest result, so any text left over from before would
    // show; the reversed call likewise writes over the first result.
    wstring_t text(u"previous text, longer than the result");
    BytesToHexText(c.bytes.data(), c.bytes.size(), text);
    EXPECT_EQ(Narrow(text), c.text);
    BytesToHexTextReversed(c.bytes.data(), c.bytes.size(), text);
    EXPECT_EQ(Narrow(text), c.reversed);
  }
}

TEST(HexTextTest, HexDumpCountsInTheLinesBaseAndLeavesItAlone) {
  testing::TestTracer tracer;
  const std::uint8_t bytes[] = {0x00, 0x1f, 0xa0, 0xff};
  {
    TraceScope scope(&tracer, 800);
    TraceFormatter line(scope);
    HexDump(line, bytes);
    line << " ";
    HexDump(line, {});
    // A decimal 17 after the two dumps shows that the line's base is unchanged.
    line << " " << 17;
  }
  {
    TraceScope scope(&tracer, 800);
    TraceFormatter line(scope);
    // With the line in hex, the count of 17 bytes reads "[11]" and the 255 written afterwards
    // reads "ff".
    line << std::hex;
    HexDump(line, std::vector<std::uint8_t>(17, 0xab));
    line << " " << 255;
  }
  std::string seventeen;
  for (int i = 0; i < 17; ++i) seventeen += "ab";
  const auto lines = tracer.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "[4]001fa0ff <empty> 17");
  EXPECT_EQ(lines[1].text, "[11]" + seventeen + " ff");  // the count in the line's base
}

TEST(CryptTraceTest, ErrorLinesAnswerTheirResult) {
  testing::TestLocator locator;
  // A reference to the locator's own tracer, so calls given a locator and calls given a tracer add
  // to the same list, in call order.
  testing::TestTracer& tracer = locator.tracer;
  EXPECT_EQ(TraceErrorToTracer(&tracer, ResultCode(0x80000042), "no digest"),
            ResultCode(0x80000042));
  // A null message must not break the line; it is written as "(null)".
  EXPECT_EQ(TraceError(&locator, ResultCode(0x80000046), nullptr), ResultCode(0x80000046));
  // As a signed decimal this code is -2147483648 + 65792 = -2147417856.
  EXPECT_EQ(TraceSystemError(&locator, ResultCode(0x80010100), "open", 5), ResultCode(0x80010100));
  EXPECT_EQ(TraceCryptCheckFailure(&tracer, "authenticode/authenticode_processor", 12,
                                   "signedData.Next()", ResultCode(0x8000006a), "no signer"),
            ResultCode(0x8000006a));
  TraceCryptCheckFailure(&tracer, "f", 3, "objectItems.IsValid()", false, "cannot get x");
  const auto lines = tracer.lines();
  ASSERT_EQ(lines.size(), 5u);
  for (const auto& line : lines) EXPECT_EQ(line.level, 300u);
  EXPECT_EQ(lines[0].text, "crypt\tError -2147483582: no digest");
  EXPECT_EQ(lines[1].text, "crypt\tError -2147483578: (null)");
  EXPECT_EQ(lines[2].text, "crypt\tError -2147417856: open(system error: 5)");
  EXPECT_EQ(lines[3].text,
            "authenticode/authenticode_processor:12(signedData.Next()),(ZUN_SUCCEEDED(_result)) "
            "failed: result = 0x8000006a, crypt\tError: no signer");
  EXPECT_EQ(lines[4].text,
            "f:3(objectItems.IsValid()),(bool) failed: result = 0, crypt\tError: cannot get x");
  // Two of the calls obtained the tracer through the locator, and neither may still hold it.
  EXPECT_EQ(locator.outstanding(), 0u);
}

TEST(GuidTest, EqualWhenAllSixteenBytesAre) {
  const Guid a{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
  Guid b = a;
  EXPECT_TRUE(IsEqualGuid(a, b));
  // Changes the last of the sixteen bytes, so a comparison that stops early would still find the
  // two equal.
  b.data4[7] = 9;
  EXPECT_FALSE(IsEqualGuid(a, b));
}

// Reads a whole stream and answers what reached the consumer.
result_t ReadAll(IIO* stream, std::vector<std::uint8_t>& seen, std::uint32_t buffer_size = 4096) {
  std::vector<std::uint8_t> buffer(buffer_size);
  return ReadWholeStream(stream, buffer.data(), buffer_size,
                         [&](const std::uint8_t* bytes, std::uint32_t size) {
                           // The chunk is copied because the next read reuses the same buffer.
                           seen.insert(seen.end(), bytes, bytes + size);
                           return results::kOk;
                         });
}

TEST(WholeStreamTest, ShortReadsAndAFailingEndStillGiveTheWholeStream) {
  const auto content = testing::PatternBytes(100000);
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    auto stream = testing::MakeTestStream(content);
    stream->ShortReads(seed, 3000);
    // The walk has to stop once it has the reported size; one more read to look for the end would
    // turn success into a failure.
    stream->fail_at_end = true;  // reading at the end is an error for it
    stream->Seek(0, 5000, nullptr);  // read from the start whatever the position
    std::vector<std::uint8_t> seen;
    ASSERT_EQ(ReadAll(stream.get(), seen), results::kOk) << seed;
    EXPECT_EQ(seen, content) << seed;
  }
}

TEST(WholeStreamTest, FailuresEndTheWalkWithTheirCode) {
  const auto content = testing::PatternBytes(10000);
  {
    auto stream = testing::MakeTestStream(content);
    // 8192 is two buffers of 4096, so two reads succeed and the third fails. The consumer keeps
    // the chunks it was given before the failure.
    stream->fail_read_from = 8192;
    stream->read_failure = results::kAccessDenied;
    std::vector<std::uint8_t> seen;
    EXPECT_EQ(ReadAll(stream.get(), seen), results::kAccessDenied);
    EXPECT_EQ(seen.size(), 8192u);
  }
  {
    auto stream = testing::MakeTestStream(content);
    stream->fail_seek = true;
    std::vector<std::uint8_t> seen;
    EXPECT_EQ(ReadAll(stream.get(), seen), results::kAccessDenied);
    // The seek comes before the first read, so the consumer is never called.
    EXPECT_TRUE(seen.empty());
  }
  {
    // Without a size the stream is read until it delivers nothing.
    auto stream = testing::MakeTestStream(content);
    // A failing GetSize is not an error for the walk. The 10000 bytes arrive in several chunks,
    // and the read that delivers nothing ends it.
    stream->fail_size = true;
    std::vector<std::uint8_t> seen;
    EXPECT_EQ(ReadAll(stream.get(), seen), results::kOk);
    EXPECT_EQ(seen, content);
  }
  {
    auto stream = testing::MakeTestStream(content);
    std::vector<std::uint8_t> buffer(4096);
    // The consumer refuses the first chunk, and its code comes back unchanged.
    EXPECT_EQ(ReadWholeStream(stream.get(), buffer.data(), 4096,
                              [](const std::uint8_t*, std::uint32_t) { return results::kLocked; }),
              results::kLocked);
  }
}

TEST(WholeStreamTest, AStreamOfExactlyTheBufferIsReadOnce) {
  auto stream = testing::MakeTestStream(testing::PatternBytes(4096));
  std::vector<std::uint8_t> seen;
  ASSERT_EQ(ReadAll(stream.get(), seen), results::kOk);
  // After 4096 of 4096 bytes the size is reached, so no second read is made to find the end.
  EXPECT_EQ(stream->reads, 1);
}

TEST(ReadSomeTest, NothingReadIsAnInvalidState) {
  auto stream = testing::MakeTestStream(testing::PatternBytes(10));
  std::uint8_t buffer[16];
  std::uint32_t got = 0;
  // Ten bytes instead of the sixteen asked for is still a success; only a read of nothing is
  // turned into kInvalidState.
  EXPECT_EQ(ReadSome(stream.get(), 16, buffer, &got), results::kOk);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(ReadSome(stream.get(), 16, buffer, &got), results::kInvalidState);
  // Makes the next read fail. The stream's own code must win, although nothing is delivered in
  // this case either.
  stream->fail_read_from = 0;
  stream->read_failure = results::kAccessDenied;
  EXPECT_EQ(ReadSome(stream.get(), 16, buffer, &got), results::kAccessDenied);
}

}  // namespace
}  // namespace zun::filesystem_services
