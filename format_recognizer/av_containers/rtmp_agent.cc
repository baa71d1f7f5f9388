// RTMP message streams (what a server sends after the handshake): chunk
// headers and message types that fit the protocol, up to an AMF0 command
// "onStatus" that reports a "NetStream.Play." code.
#include "format_recognizer/av_containers/container_agents.h"

namespace zun::format_recognizer {
namespace {

// Recognizes a server's message stream by reading chunk after chunk from its start. Judge takes a
// chunk header and then the whole message it announces; AMF0 commands go to ScanCommand, and other
// types must pass FitsType. CommandScanner descends through nested values and sets two flags that
// Judge keeps across messages, so the two strings may come in different commands. Both flags
// together give the match; data that runs out or a command that does not scan gives the answer
// fixed before the loop.
constexpr std::uint32_t kRtmp = 0xF2A978D7;
constexpr FormatDescriptor kRtmpFormats[] = {{kRtmp, 0, 32, RtmpAgent::kBytesWanted, 50, 75, 0}};

constexpr std::uint8_t kCommandAmf0 = 20;

bool ReadU24(ByteReader& reader, std::uint32_t& value) {
  std::uint8_t b[3];
  if (!reader.ReadBytes(b, 3)) return false;
  value = std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2];
  return true;
}

struct ChunkHeader {
  std::uint32_t length = 0;
  std::uint8_t type = 0;
};

// The two top bits of the first byte choose how many fields follow: format 0 has them all, format
// 3 none. For example 0xC2 is format 3 on chunk stream 2.
bool ReadChunkHeader(ByteReader& reader, ChunkHeader& header) {
  std::uint8_t basic = 0;
  if (!reader.ReadU8(basic)) return false;
  const int format = basic >> 6;
  const int stream = basic & 0x3F;
  if (stream == 0 && !reader.Skip(1)) return false;
  if (stream == 1) {
    std::uint8_t second = 0;
    if (!reader.PeekU8At(reader.offset() + 1, second)) return false;
    if (!reader.Skip(second == 0 ? 1 : 2)) return false;
  }
  std::uint32_t timestamp = 0;
  // Formats 2 and 3 carry no length or type, so both stay 0, and FitsType accepts no type 0.
  header = {};
  if (format <= 2 && !ReadU24(reader, timestamp)) return false;
  if (format <= 1 && (!ReadU24(reader, header.length) || !reader.ReadU8(header.type))) return false;
  if (format == 0 && !reader.Skip(4)) return false;  // message stream id
  // A timestamp of 0xFFFFFF announces four more bytes that hold the full one.
  if (format <= 2 && timestamp == 0xFFFFFF && !reader.Skip(4)) return false;
  return true;
}

// Whether a message of `type` may have `length` bytes.
bool FitsType(std::uint8_t type, std::uint32_t length) {
  // Type 20 does not come here, since Judge sends it to ScanCommand first.
  switch (type) {
    case 1: case 2: case 3: case 5: return length == 4;   // chunk size, abort, acknowledgement, window
    case 4: return length >= 2;                             // user control
    case 6: return length == 5;                             // peer bandwidth
    case 7: case 8: case 9: return true;                    // edge, audio, video
    case 15: case 16: case 17: case 18: case 19: return true;  // AMF3 and AMF0 data, shared objects
    default: return false;
  }
}

enum class Place { kTop, kObject, kArray };

class CommandScanner {
 public:
  CommandScanner(bool& on_status, bool& play_status) : on_status_(on_status), play_status_(play_status) {}

  // Consumes the marker and its value. `place` decides which strings count, and `depth` is the
  // number of objects and arrays around the value.
  bool Value(ByteReader& r, Place place, int depth) {
    std::uint8_t marker = 0;
    if (!r.ReadU8(marker)) return false;
    std::uint16_t length16 = 0;
    std::uint32_t length32 = 0;
    switch (marker) {
      case 0: return r.Skip(8);
      case 1: return r.Skip(1);
      case 2: {
        std::span<const std::uint8_t> text;
        if (!r.ReadBe16(length16) || !r.ReadBytes(length16, text)) return false;
        Compare(text, place);
        return true;
      }
      // Once inside an array, objects keep the array's place, so strings below it set no flag.
      case 3: return Properties(r, place == Place::kArray ? Place::kArray : Place::kObject, depth + 1);
      case 5: case 6: case 9: case 13: return true;
      case 7: return r.Skip(2);
      case 8: {
        if (!r.ReadBe32(length32) || depth + 1 > RtmpAgent::kMaxDepth) return false;
        for (std::uint32_t i = 0; i < length32; ++i)
          if (!Property(r, Place::kArray, depth + 1, nullptr)) return false;
        return true;
      }
      case 10: {
        if (!r.ReadBe32(length32) || depth + 1 > RtmpAgent::kMaxDepth) return false;
        // Each value takes at least its marker byte, so a huge count fails as soon as the message
        // runs out.
        for (std::uint32_t i = 0; i < length32; ++i)
          if (!Value(r, Place::kArray, depth + 1)) return false;
        return true;
      }
      case 11: return r.Skip(10);
      case 12: case 15: return r.ReadBe32(length32) && r.Skip(length32);
      case 16:
        if (!r.ReadBe16(length16) || !r.Skip(length16)) return false;
        return Properties(r, place == Place::kArray ? Place::kArray : Place::kObject, depth + 1);
      default: return false;
    }
  }

 private:
  // A key and its value; `ended` tells whether it was the end marker.
  bool Property(ByteReader& r, Place place, int depth, bool* ended) {
    std::uint16_t key = 0;
    if (!r.ReadBe16(key) || !r.Skip(key)) return false;
    std::uint8_t marker = 0;
    if (!r.PeekU8At(r.offset(), marker)) return false;
    // An object ends with an empty key and marker 9, the bytes 0, 0, 9. Value then consumes the
    // marker as a value without content.
    if (ended) *ended = key == 0 && marker == 9;
    return Value(r, place, depth);
  }
  bool Properties(ByteReader& r, Place place, int depth) {
    // Each level of objects costs a frame: hostile nesting fails the scan.
    if (depth > RtmpAgent::kMaxDepth) return false;
    for (bool ended = false; !ended;)
      if (!Property(r, place, depth, &ended)) return false;
    return true;
  }
  void Compare(std::span<const std::uint8_t> text, Place place) {
    constexpr std::string_view kOnStatus = "onStatus";
    constexpr std::string_view kPlay = "NetStream.Play.";
    // Reads as many bytes as `with` has, so callers must compare the sizes first.
    auto starts = [&](std::string_view with) {
      return std::equal(with.begin(), with.end(), text.begin(), [](char c, std::uint8_t b) { return std::uint8_t(c) == b; });
    };
    if (place == Place::kTop && text.size() == kOnStatus.size() && starts(kOnStatus)) on_status_ = true;
    // The prefix has 15 characters, so 16 demands at least one more after it.
    if (place != Place::kArray && text.size() >= 16 && starts(kPlay)) play_status_ = true;
  }

  bool& on_status_;
  bool& play_status_;
};

}  // namespace

std::span<const FormatDescriptor> RtmpAgent::Descriptors() noexcept { return kRtmpFormats; }

bool RtmpAgent::ScanCommand(ByteReader message, bool& saw_on_status, bool& saw_play_status) noexcept {
  CommandScanner scanner(saw_on_status, saw_play_status);
  while (!message.AtEnd() && !(saw_on_status && saw_play_status))
    if (!scanner.Value(message, Place::kTop, 0)) return false;
  return true;
}

result_t RtmpAgent::Judge(ByteReader data, const media::Reporter& reporter) noexcept {
  if (!reporter.Wanted(kRtmp)) return results::kNotMatched;
  if (data.size() < 32) return media::ShortData(reporter.params());
  const result_t end_answer = reporter.params().moreDataFollows && data.size() < kBytesWanted
                                  ? results::kBufferTooSmall
                                  : results::kNotMatched;
  // Declared outside the loop so that a play code in one message and "onStatus" in a later one
  // still add up.
  bool on_status = false, play_status = false;
  while (!data.AtEnd()) {
    ChunkHeader header;
    if (!ReadChunkHeader(data, header)) return end_answer;
    ByteReader message;
    if (!data.ReadSub(header.length, message)) return end_answer;
    if (header.type == kCommandAmf0) {
      // A failed scan ends the walk even if both flags were set before the failure, as with a code
      // followed by objects nested too deep.
      if (!ScanCommand(message, on_status, play_status)) return end_answer;
      if (on_status && play_status) return reporter.Report(kRtmp, 100);
    } else if (!FitsType(header.type, header.length)) {
      return results::kNotMatched;
    }
  }
  return end_answer;
}

}  // namespace zun::format_recognizer
