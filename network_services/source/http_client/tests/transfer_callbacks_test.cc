// The easy handle's functions on their own: streams that serve a few bytes
// per call or fail, header lines of interim and final answers, the header
// limit, progress counts and the verbose lines with their secrets hidden.
#include "network_services/source/http_client/transfer_callbacks.h"

#include <gtest/gtest.h>

#include <string>

#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::http_client {
namespace {

// A stream over a string that moves at most `step` bytes per call and
// fails every call once `fail` is set.
class StringStream final : public HeapObject<StringStream, IIO> {
 public:
  // `step` must be above zero: with zero, a read would report no bytes and look like the end of
  // the stream.
  StringStream(std::string data, std::uint32_t step) : data_(std::move(data)), step_(step) {}
  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) override {
    if (fail) return results::kUnexpected;
    // The subtraction cannot wrap because Seek keeps the position within the data. At the end n is
    // 0 and the call still succeeds, which is how this stream signals its end.
    const std::size_t n = std::min<std::size_t>({count, step_, data_.size() - position_});
    data_.copy(static_cast<char*>(buffer), n, position_);
    position_ += n;
    *done = static_cast<std::uint32_t>(n);
    return results::kOk;
  }
  result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) override {
    if (fail) return results::kUnexpected;
    const std::uint32_t n = std::min(count, step_);
    // Writes go to the end whatever the read position is.
    data_.append(static_cast<const char*>(buffer), n);
    *done = n;
    return results::kOk;
  }
  // Takes absolute positions only, up to and including the end. It does not look at `fail`, so a
  // stream set to fail can still be rewound, and it leaves the position output unwritten.
  result_t Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t*) override {
    if (origin != 0 || distance < 0 || static_cast<std::size_t>(distance) > data_.size())
      return results::kInvalidArgument;
    position_ = static_cast<std::size_t>(distance);
    return results::kOk;
  }
  result_t GetPosition(std::uint64_t* p) override { return *p = position_, results::kOk; }
  result_t GetSize(std::uint64_t* s) override { return *s = data_.size(), results::kOk; }
  result_t SetSize(std::uint64_t) override { return results::kNotSupported; }
  result_t Flush() override { return results::kOk; }

  const std::string& data() const { return data_; }
  bool fail = false;

 private:
  std::string data_;
  std::size_t position_ = 0;
  std::uint32_t step_;
};

TEST(TransferCallbacks, ReadAndWriteServeWholeBuffersFromShortStreams) {
  auto* input = new StringStream("0123456789", 3);
  char buffer[8];
  // The stream gives at most 3 bytes a call, so 8 are gathered as 3 + 3 + 2.
  EXPECT_EQ(ReadBody(buffer, 1, sizeof buffer, static_cast<IIO*>(input)), 8u);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  // Size 2 times count 4 asks for 8 bytes; only "89" is left, and the return value counts bytes,
  // not items.
  EXPECT_EQ(ReadBody(buffer, 2, 4, static_cast<IIO*>(input)), 2u);  // the rest, then its end
  EXPECT_EQ(ReadBody(buffer, 1, 8, static_cast<IIO*>(input)), 0u);
  EXPECT_EQ(ReadBody(buffer, 1, 8, nullptr), 0u);  // no stream: an empty body
  EXPECT_EQ(SeekBody(static_cast<IIO*>(input), 4, SEEK_SET), CURL_SEEKFUNC_OK);
  EXPECT_EQ(SeekBody(static_cast<IIO*>(input), -1, SEEK_SET), CURL_SEEKFUNC_FAIL);
  // Without a stream the answer is "can't seek" rather than "failed": libcurl may then look for
  // another way instead of ending the transfer.
  EXPECT_EQ(SeekBody(nullptr, 0, SEEK_SET), CURL_SEEKFUNC_CANTSEEK);
  // After the seek to 4, six bytes remain: "456789". The refused seek to -1 did not move the
  // position.
  EXPECT_EQ(ReadBody(buffer, 1, 8, static_cast<IIO*>(input)), 6u);
  input->fail = true;
  EXPECT_EQ(SeekBody(static_cast<IIO*>(input), 0, SEEK_SET), CURL_SEEKFUNC_OK);
  // A failing stream has to give the abort code, because 0 would tell libcurl that the body ended
  // normally.
  EXPECT_EQ(ReadBody(buffer, 1, 8, static_cast<IIO*>(input)),
            static_cast<std::size_t>(CURL_READFUNC_ABORT));
  input->Release();

  auto* output = new StringStream("", 2);
  char body[] = "abcdefg";
  // Seven bytes at two per call take four writes: 2 + 2 + 2 + 1.
  EXPECT_EQ(WriteBody(body, 1, 7, static_cast<IIO*>(output)), 7u);
  EXPECT_EQ(output->data(), "abcdefg");
  // The full count is returned even though nothing is stored, since libcurl takes any smaller
  // number as a write error.
  EXPECT_EQ(WriteBody(body, 1, 7, nullptr), 7u);  // dropped
  output->fail = true;
  EXPECT_EQ(WriteBody(body, 1, 7, static_cast<IIO*>(output)), 0u);  // libcurl's write error
  output->Release();
}

// Takes the line by value because CollectHeader needs a writable buffer. A return equal to the
// line's length lets the transfer go on.
std::size_t Feed(ResponseHeaders& headers, std::string line) {
  return CollectHeader(line.data(), 1, line.size(), &headers);
}

TEST(TransferCallbacks, OnlyTheFinalAnswersHeadersStay) {
  ResponseHeaders headers;
  EXPECT_EQ(Feed(headers, "HTTP/1.1 100 Continue\r\n"), 23u);
  Feed(headers, "X-Interim: 1\r\n");
  Feed(headers, "\r\n");
  // This status line discards what the interim answer left, so X-Interim is not among the four
  // items below.
  Feed(headers, "HTTP/1.1 200 OK\r\n");
  Feed(headers, "Content-Type: text/html\r\n");
  Feed(headers, "X-Spaced:   b\r\n");
  Feed(headers, "X-Empty:\r\n");
  Feed(headers, "X-Colon: a:b\r\n");
  Feed(headers, "HTTP/2 200\r\n");  // no status line of ours: ignored
  ASSERT_EQ(headers.items.size(), 4u);
  EXPECT_EQ(headers.items[0].Name, string_t("Content-Type"));
  EXPECT_EQ(headers.items[0].Value, string_t("text/html"));
  // The spaces after the colon are not part of the value; a header with nothing after its colon is
  // kept with an empty value.
  EXPECT_EQ(headers.items[1].Value, string_t("b"));
  EXPECT_EQ(headers.items[2].Value, string_t(""));
  // The name ends at the first colon, so later ones stay in the value.
  EXPECT_EQ(headers.items[3].Value, string_t("a:b"));
  std::string line = "X: 1\r\n";
  // With no collector the line is still reported as consumed; otherwise libcurl would end the
  // transfer.
  EXPECT_EQ(CollectHeader(line.data(), 1, line.size(), nullptr), line.size());
}

TEST(TransferCallbacks, HeaderLinesBeyondOneMebibyteEndTheTransfer) {
  ResponseHeaders headers;
  // 8 bytes of name and separator, 1014 of filling and 2 of line end.
  const std::string line = "X-Fill: " + std::string(1014, 'a') + "\r\n";  // 1024 bytes
  ASSERT_EQ(line.size(), 1024u);
  // 1024 lines of 1024 bytes make exactly 1,048,576 bytes, which is still accepted; the next line,
  // of 6 bytes, is the first to be refused with 0.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(Feed(headers, line), 1024u) << i;
  EXPECT_EQ(Feed(headers, "Y: 1\r\n"), 0u);
  // A new answer (a redirect's) starts its own count.
  Feed(headers, "HTTP/1.1 200 OK\r\n");
  EXPECT_EQ(Feed(headers, "Y: 1\r\n"), 6u);
  // The new status line also dropped the 1024 filling headers, leaving just this one.
  EXPECT_EQ(headers.items.size(), 1u);
}

TEST(TransferCallbacks, ProgressKeepsTheFourCounts) {
  TransferProgress progress;
  // The counts arrive in libcurl's order: download total and current, then upload total and
  // current. The first exceeds 32 bits, and the -1 must come out as 0 rather than wrap to a huge
  // unsigned number. Returning 0 lets the transfer continue.
  EXPECT_EQ(ReportProgress(&progress, 5'000'000'000, 7, 65536, -1), 0);
  const HttpProgressInfo info = progress.Get();
  EXPECT_EQ(info.DownloadFullSize, 5'000'000'000u);
  EXPECT_EQ(info.DownloadCurrentSize, 7u);
  EXPECT_EQ(info.UploadFullSize, 65536u);
  EXPECT_EQ(info.UploadProcessedSize, 0u);
}

TEST(TransferCallbacks, VerboseLinesHideSecrets) {
  zun::testing::TestTracer tracer;
  DebugTarget target{&tracer, 42};
  // One block carries several header lines, as libcurl passes a whole request head at once. The
  // lower-case name checks that matching ignores case, and Accept that other headers stay
  // readable.
  std::string out =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic YWgmT6M1iiQrscR1\r\n"
      "proxy-authorization: NTLM TlRMTVNTUAAB\r\nCookie: id=77\r\nAccept: */*\r\n\r\n";
  TraceVerbose(nullptr, CURLINFO_HEADER_OUT, out.data(), out.size(), &target);
  std::string in = "Set-Cookie: id=78; HttpOnly\r\n";
  TraceVerbose(nullptr, CURLINFO_HEADER_IN, in.data(), in.size(), &target);
  std::string text = "Connected\n";
  TraceVerbose(nullptr, CURLINFO_TEXT, text.data(), text.size(), &target);
  std::string data = "\x01\xab";
  TraceVerbose(nullptr, CURLINFO_DATA_IN, data.data(), data.size(), &target);

  // Each call makes one record, even for the multi-line request head.
  const auto lines = tracer.lines();
  ASSERT_EQ(lines.size(), 4u) << tracer.Dump();
  for (const char* secret : {"YWgmT6M1iiQrscR1", "s3cr3t", "TlRMTVNTUAAB", "id=77", "id=78"})
    EXPECT_FALSE(tracer.Holds(secret)) << secret;
  EXPECT_EQ(lines[0].level, 800u);
  EXPECT_NE(lines[0].text.find("httpcli\tReq 42 CURL: GET / HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(lines[0].text.find("\r\nAuthorization: [redacted]\r\n"), std::string::npos);
  EXPECT_NE(lines[0].text.find("\r\nproxy-authorization: [redacted]\r\n"), std::string::npos);
  EXPECT_NE(lines[0].text.find("\r\nAccept: */*\r\n"), std::string::npos);
  // The line end is trimmed from the end of a record, while those inside the request head above
  // are kept.
  EXPECT_EQ(lines[1].text, "httpcli\tReq 42 CURL: Set-Cookie: [redacted]");
  EXPECT_EQ(lines[2].text, "httpcli\tReq 42 CURL: Connected");
  EXPECT_EQ(lines[3].level, 900u);
  // Body bytes are written as hexadecimal digits and at level 900, above the 800 of the request
  // head, so a tracer can take headers without bodies.
  EXPECT_EQ(lines[3].text, "httpcli\tReq 42 CURL: 01ab");

  // Nothing is built when the level is not taken.
  tracer.set_max_level(700);
  // The tracer is asked exactly once and declines, so the begin count rises by one while the
  // number of lines stays at four.
  const int begins = tracer.begins();
  TraceVerbose(nullptr, CURLINFO_HEADER_OUT, out.data(), out.size(), &target);
  EXPECT_EQ(tracer.lines().size(), 4u);
  EXPECT_EQ(tracer.begins(), begins + 1);
  // A target without a tracer is accepted too, and the callback still returns 0, the value libcurl
  // requires of it.
  DebugTarget none;
  EXPECT_EQ(TraceVerbose(nullptr, CURLINFO_TEXT, text.data(), text.size(), &none), 0);
}

}  // namespace
}  // namespace zun::http_client
