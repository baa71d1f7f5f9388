#include "host/transport/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zunhost::transport {
namespace {

std::vector<std::uint8_t> Encode(const FrameHeader& h, std::size_t extra = 0) {
  std::uint8_t head[kHeaderSize];
  EncodeHeader(h, head);
  std::vector<std::uint8_t> bytes(head, head + kHeaderSize);
  bytes.resize(kHeaderSize + extra, 0xab);
  return bytes;
}

FrameHeader Request(std::uint32_t payload = 0) {
  FrameHeader h;
  h.kind = FrameKind::kRequest;
  h.method_id = 1001;
  h.call_id = 0x0102030405060708ull;
  h.handle = 0x1122334455667788ull;
  h.payload_size = payload;
  return h;
}

TEST(FrameTest, HeaderBytesAreLittleEndianFieldByField) {
  FrameHeader h = Request(0x0a0b0c0d);
  const auto bytes = Encode(h);
  const std::uint8_t expected[kHeaderSize] = {
      1,    1,    0xe9, 0x03, 0,    0,    0,    0,     // version, kind, method 1001, result
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // call id
      0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // handle
      0x0d, 0x0c, 0x0b, 0x0a, 0,    0,    0,    0};    // payload size, reserved
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected, kHeaderSize));
}

TEST(FrameTest, EveryKindDecodesAsEncoded) {
  FrameHeader reply;
  reply.kind = FrameKind::kReply;
  reply.result = 1;
  reply.call_id = 7;
  reply.payload_size = 3;
  FrameHeader error;
  error.kind = FrameKind::kError;
  error.result = zun::ResultCode(0x80020224);
  error.call_id = 9;
  FrameHeader release;
  release.kind = FrameKind::kRelease;
  release.handle = 5;
  for (const FrameHeader& h : {Request(2), reply, error, release}) {
    const auto bytes = Encode(h, h.payload_size);
    FrameHeader got;
    ASSERT_EQ(DecodeHeader(bytes.data(), bytes.size(), 100, &got), FrameError::kNone);
    EXPECT_EQ(got.kind, h.kind);
    EXPECT_EQ(got.method_id, h.method_id);
    EXPECT_EQ(got.result, h.result);
    EXPECT_EQ(got.call_id, h.call_id);
    EXPECT_EQ(got.handle, h.handle);
    EXPECT_EQ(got.payload_size, h.payload_size);
  }
}

struct BadHeader {
  const char* what;
  void (*spoil)(std::vector<std::uint8_t>&);
  FrameError expected;
};

TEST(FrameTest, MalformedHeadersAreRefused) {
  const BadHeader cases[] = {
      {"empty", [](auto& b) { b.clear(); }, FrameError::kTooShort},
      {"31 bytes", [](auto& b) { b.resize(31); }, FrameError::kTooShort},
      {"version 2", [](auto& b) { b[0] = 2; }, FrameError::kBadVersion},
      {"kind 0", [](auto& b) { b[1] = 0; }, FrameError::kBadKind},
      {"kind 9", [](auto& b) { b[1] = 9; }, FrameError::kBadKind},
      {"continuation first", [](auto& b) { b[1] = 5; }, FrameError::kBadKind},
      {"request with call id 0", [](auto& b) { std::memset(&b[8], 0, 8); }, FrameError::kBadFields},
      {"request with handle 0", [](auto& b) { std::memset(&b[16], 0, 8); }, FrameError::kBadFields},
      {"request with a result", [](auto& b) { b[4] = 1; }, FrameError::kBadFields},
      {"reserved set", [](auto& b) { b[31] = 1; }, FrameError::kBadFields},
      {"reply with a handle", [](auto& b) { b[1] = 2; }, FrameError::kBadFields},
      {"reply with a failure",
       [](auto& b) {
         b[1] = 2;
         b[2] = b[3] = 0;
         std::memset(&b[16], 0, 8);
         b[7] = 0x80;
       },
       FrameError::kBadFields},
      {"error with success",
       [](auto& b) {
         b[1] = 3;
         b[2] = b[3] = 0;
         std::memset(&b[16], 0, 8);
       },
       FrameError::kBadFields},
      {"release with a call id",
       [](auto& b) {
         b[1] = 4;
         b[2] = b[3] = 0;
       },
       FrameError::kBadFields},
      {"above the limit", [](auto& b) { b[24] = 101; }, FrameError::kTooLarge},
      {"huge size", [](auto& b) { std::memset(&b[24], 0xff, 4); }, FrameError::kTooLarge},
      {"more bytes than declared", [](auto& b) { b.push_back(0); }, FrameError::kExcessBytes},
  };
  for (const BadHeader& c : cases) {
    auto bytes = Encode(Request(0));
    c.spoil(bytes);
    FrameHeader got;
    EXPECT_EQ(DecodeHeader(bytes.data(), bytes.size(), 100, &got), c.expected) << c.what;
  }
}

TEST(FrameTest, ContinuationMustContinueTheSameFrame) {
  std::uint8_t head[kContinuationHeaderSize];
  EncodeContinuation(42, head);
  std::vector<std::uint8_t> bytes(head, head + sizeof head);
  bytes.resize(bytes.size() + 10, 1);
  EXPECT_EQ(DecodeContinuation(bytes.data(), bytes.size(), 42, 10), FrameError::kNone);
  EXPECT_EQ(DecodeContinuation(bytes.data(), bytes.size(), 43, 10), FrameError::kBadFields);
  EXPECT_EQ(DecodeContinuation(bytes.data(), bytes.size(), 42, 9), FrameError::kExcessBytes);
  EXPECT_EQ(DecodeContinuation(bytes.data(), kContinuationHeaderSize, 42, 10),
            FrameError::kTooShort);
  EXPECT_EQ(DecodeContinuation(bytes.data(), 15, 42, 10), FrameError::kTooShort);
  bytes[1] = 1;
  EXPECT_EQ(DecodeContinuation(bytes.data(), bytes.size(), 42, 10), FrameError::kBadKind);
}

}  // namespace
}  // namespace zunhost::transport
