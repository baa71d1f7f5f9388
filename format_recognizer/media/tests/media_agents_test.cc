// The image, audio and metafile agents and the program stream agent: the
// first structures of each format over small hand-laid files, the short-data
// and partial answers over every prefix, the program stream agent's IO mode
// against its data mode, and files that ffmpeg, ImageMagick and pstoedit make
// at test time, recognized by the agents and by the root.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "filesystem_services/source/packed_io/read_only_memory_io.h"
#include "format_recognizer/media/media_agents.h"
#include "format_recognizer/media/tests/agent_runner.h"
#include "tools/media_fixtures/media_fixtures.h"
#include "zun/rtl/file_io.h"

namespace zun::format_recognizer {
namespace {

using testing::AgentRun;
using testing::Bytes;
using testing::Code;
using testing::Ok;
using testing::Prefix;
using testing::RunData;
using testing::RunMode;
using testing::Text;
using testing::ToolFile;
using testing::Zeros;
using testing::operator+;
using testing::Le16;
using testing::Le32;

// The tests compare these identifiers with the first member of a verdict's chain entry and with
// RecognitionInfo::id. The second member of the entry is the certainty, such as 100, 80, 75 or 50.
constexpr std::uint32_t kJpeg = 0xEA64948C;
constexpr std::uint32_t kFlv = 0xCF2F5C39;
constexpr std::uint32_t kAvi = 0xF745BD92;
constexpr std::uint32_t kWave = 0x534DD3F0;
constexpr std::uint32_t kCdda = 0xB6C6A9DE;
constexpr std::uint32_t kMpegAudio = 0x17936359;
constexpr std::uint32_t kAdts = 0x263BE8D9;
constexpr std::uint32_t kMetafile = 0x392D588B;
constexpr std::uint32_t kProgramStream = 0xE2FE78F7;

constexpr result_t kNo = results::kNotMatched;
constexpr result_t kShort = results::kBufferTooSmall;
// The first member announces that more data will follow, the second asks for an exact answer. On
// short data the pair separates two answers: the JPEG and RIFF agents may give a partial verdict
// of 75 under kMore, but under kMoreExact they have to ask for more data.
constexpr RunMode kMore{1, 0};
constexpr RunMode kMoreExact{1, 1};


// --- file layouts ------------------------------------------------------------

// FF D8, an APP0 segment of 16 bytes, then the end of image.
const Bytes kSmallJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0,
                          0,    1,    0,    1,    0,    0,    0xFF, 0xD9};

Bytes Riff(std::string_view form, std::string_view first_chunk) { return tools::RiffFile(form, first_chunk); }
// 36 bytes in all, with hdrl at offset 20 and avih at 24. The sizes 100 and 60 reach past the end
// of the data, so a match here shows that the agent does not require the stated sizes to fit the
// buffer.
Bytes Avi() { return Text("RIFF") + Le32(100) + Text("AVI LIST") + Le32(60) + Text("hdrlavih") + Zeros(8); }

using PlainHeader = tools::MetafileHeader;
using EnhancedHeader = tools::EnhancedMetafileHeader;
// Record lengths are in 16-bit words: behind the 18-byte header the default records take 10 and 6
// bytes.
Bytes Plain(const PlainHeader& h, std::vector<std::uint32_t> records = {5, 3}) { return tools::PlainMetafile(h, records); }
Bytes Placeable(std::uint16_t handle, std::uint32_t reserved, const Bytes& plain) {
  return tools::PlaceableMetafile(handle, reserved, plain);
}
// Record lengths are in bytes here, unlike the words of the plain form; a length of 7 falls below
// the 8-byte minimum that the tests check.
Bytes Enhanced(const EnhancedHeader& h, std::vector<std::uint32_t> records = {20, 20}) {
  return tools::EnhancedMetafile(h, records);
}

// Zeros, a pack start code, 10 bytes of an MPEG-1 pack header's rest or the
// `gap` bytes given, then a system header start code and some more bytes.
Bytes ProgramStream(std::size_t zeros, std::size_t gap = 8) {
  // The last two of the leading zeros belong to the start code, so it begins at offset zeros - 2.
  // The system header follows 4 + gap bytes later: 12 for the default gap, 14 for a gap of 10. The
  // fillers 0x44 and 0x55 hold no zero, so no start code can arise inside them by chance.
  return Zeros(zeros) + Bytes{0x01, 0xBA} + Bytes(gap, 0x44) + Bytes{0x00, 0x00, 0x01, 0xBB} + Bytes(12, 0x55);
}

// Holds one instance of each agent under test, all made from one set of services. Tests run an
// agent through its data interface, and the program stream agent through its IO interface as well;
// TearDown then proves that nothing stayed referenced or allocated.
class MediaAgentsTest : public ::testing::Test {
 protected:
  template <class T>
  InterfacePtr<IFormatAgent> Make() {
    // Adopt takes over the reference that CreateAgent returns. An additional reference here would
    // keep the agent alive and fail the counts in TearDown.
    return InterfacePtr<IFormatAgent>::Adopt(CreateAgent<T>(services_.locator()));
  }
  // The order matters: the IO interface and the agents go first, then the services close, and
  // after that the counts are read. A new member that holds an object of these services must be
  // cleared here too, before Close.
  void TearDown() override {
    program_io_ = nullptr;
    jpeg_ = flv_ = riff_ = mp3_ = metafile_ = program_ = nullptr;
    services_.Close();
    EXPECT_EQ(services_.references(), 0u);
    EXPECT_EQ(services_.live_blocks(), 0);
  }
  IIOFormatAgent* ProgramIo() {
    // Drops the interface of an earlier call before the member is filled again. The pointer
    // returned is borrowed from program_io_, so it lasts until the next call or TearDown.
    program_io_ = nullptr;
    EXPECT_EQ(program_->QueryInterface(IIOFormatAgent::kIid, program_io_.OutVoid()), 0);
    return program_io_.get();
  }
  AgentRun ProgramOverIo(IIO* io) { return testing::RunIo(ProgramIo(), program_.get(), io); }

  // Must stay declared ahead of the agents: members are initialized in declaration order, and the
  // initializers below already call services_.locator() through Make.
  testing::RecognizerServices services_;
  InterfacePtr<IFormatAgent> jpeg_ = Make<JpegAgent>(), flv_ = Make<FlvAgent>(), riff_ = Make<RiffAgent>(),
                             mp3_ = Make<Mp3Agent>(), metafile_ = Make<MetafileAgent>(),
                             program_ = Make<MpegProgramStreamAgent>();
  InterfacePtr<IIOFormatAgent> program_io_;
};

// The segment length at offset 4 is 0x0010 and counts its own two bytes, so the next marker is
// expected at 4 + 16 = 20, where kSmallJpeg has FF D9. A 20-byte prefix therefore ends right
// before the marker that decides, and its answer depends on the mode alone.
TEST_F(MediaAgentsTest, JpegChecksTheStartAndTheMarkerAfterTheFirstSegment) {
  Bytes bad_marker = kSmallJpeg;
  bad_marker[20] = 0x00;
  Bytes no_ff = kSmallJpeg;
  // Byte 2 is the FF that opens the first segment's marker; without it the file fails although the
  // start of image is intact.
  no_ff[2] = 0xE0;
  EXPECT_EQ(RunData(jpeg_.get(), kSmallJpeg), Ok(kJpeg, 100));
  EXPECT_EQ(RunData(jpeg_.get(), Prefix(kSmallJpeg, 20), kMore), Ok(kJpeg, 75, kPartialOk));
  EXPECT_EQ(RunData(jpeg_.get(), Prefix(kSmallJpeg, 20), kMoreExact), Code(kShort));
  EXPECT_EQ(RunData(jpeg_.get(), Prefix(kSmallJpeg, 20)), Code(kNo));
  // Five bytes end inside the two-byte segment length, so the place of the next marker is unknown
  // and not even the partial verdict is given.
  EXPECT_EQ(RunData(jpeg_.get(), Prefix(kSmallJpeg, 5), kMore), Code(kShort));
  EXPECT_EQ(RunData(jpeg_.get(), bad_marker), Code(kNo));
  EXPECT_EQ(RunData(jpeg_.get(), no_ff), Code(kNo));
  // A segment length of 0xFFFF over a short file is not read past the data.
  EXPECT_EQ(RunData(jpeg_.get(), {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 0xFF}, kMore), Ok(kJpeg, 75, kPartialOk));
}

TEST_F(MediaAgentsTest, FlvNeedsTheVideoFlag) {
  // The flags byte at offset 4 has bit 0 for video and bit 2 for audio: 0x05 sets both, 0x04
  // leaves audio alone. The header is 9 bytes long, hence the short answer for 8.
  const Bytes video = Text("FLV") + Bytes{1, 0x05, 0, 0, 0, 9};
  Bytes audio_only = video;
  audio_only[4] = 0x04;
  EXPECT_EQ(RunData(flv_.get(), video), Ok(kFlv, 100));
  EXPECT_EQ(RunData(flv_.get(), audio_only), Code(kNo));
  EXPECT_EQ(RunData(flv_.get(), Prefix(video, 8), kMore), Code(kShort));
  EXPECT_EQ(RunData(flv_.get(), Text("FLX") + Bytes{1, 5, 0, 0, 0, 9}), Code(kNo));
}

TEST_F(MediaAgentsTest, RiffFormsAndTheirFirstChunks) {
  // An empty wanted list leaves every format of the agent open, while a filled one limits the
  // answer: a good WAVE file is not matched when AVI and CDDA are asked for. At 12 bytes the form
  // type is complete but the first chunk is not, which is the partial case; at 11 the form itself
  // is cut.
  struct Row {
    Bytes data;
    RunMode mode;
    std::vector<std::uint32_t> wanted;
    AgentRun expected;
  } rows[] = {
      {Riff("WAVE", "fmt "), {}, {}, Ok(kWave, 100)},
      {Riff("CDDA", "fmt "), {}, {}, Ok(kCdda, 100)},
      {Avi(), {}, {}, Ok(kAvi, 100)},
      {Riff("WAVE", "data"), {}, {}, Code(kNo)},
      {Prefix(Riff("WAVE", "fmt "), 12), {}, {}, Code(kNo)},
      {Prefix(Riff("WAVE", "fmt "), 12), kMore, {}, Ok(kWave, 75, kPartialOk)},
      {Prefix(Riff("WAVE", "fmt "), 12), kMoreExact, {}, Code(kShort)},
      {Prefix(Avi(), 31), kMore, {}, Ok(kAvi, 75, kPartialOk)},
      {Prefix(Avi(), 11), kMore, {}, Code(kShort)},
      {Riff("WAVE", "fmt "), {}, {kAvi, kCdda}, Code(kNo)},
      {Riff("AVI ", "JUNK"), {}, {}, Code(kNo)},
      {Riff("RMID", "data"), {}, {}, Code(kNo)},
      {Text("RIFX") + Zeros(28), {}, {}, Code(kNo)},
  };
  // The message shows the form type at offsets 8 to 12. The upper end is clamped because the
  // shortest row has 11 bytes; a row of fewer than 8 bytes would put the start of the range behind
  // the end of the data.
  for (const Row& row : rows)
    EXPECT_EQ(RunData(riff_.get(), row.data, row.mode, row.wanted), row.expected)
        << std::string(row.data.begin() + 8, row.data.begin() + std::min<std::size_t>(12, row.data.size()));
}

TEST_F(MediaAgentsTest, Mp3FrameBehindTags) {
  // Ten bytes is the least the agent decides on, so the frame is padded to that length. In the
  // second byte, 0xFB stands for MPEG-1 layer III; the rows below change it to 0xEB for the
  // reserved version and 0xFD for layer II.
  const Bytes frame = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0};
  // Synchsafe 00 00 02 01: 257 bytes of tag after its 10-byte header.
  const Bytes id3 = Text("ID3") + Bytes{4, 0, 0, 0, 0, 2, 1} + Bytes(257, 0x41);
  // Spaces are neither zero padding nor a frame sync. Behind a complete ID3 tag they lead to the
  // weaker verdict of 50, which rests on the tag alone.
  const Bytes junk = Bytes(10, 0x20);
  // The tag rows rely on fixed lengths: 3 + 125 = 128 bytes for TAG and 4 + 223 = 227 for TAG+,
  // with the frame directly behind. The size bytes 7F 7F mean 127 * 128 + 127 = 16383 bytes, far
  // more than the 20 present, so the answer depends on whether more data is announced.
  struct Row {
    const char* name;
    Bytes data;
    RunMode mode;
    AgentRun expected;
  } rows[] = {
      {"bare frame", frame, {}, Ok(kMpegAudio, 100)},
      {"id3, padding, frame", id3 + Zeros(300) + frame, {}, Ok(kMpegAudio, 100)},
      {"id3 then no frame", id3 + junk, {}, Ok(kMpegAudio, 50)},
      {"padding beyond 1024 bytes", id3 + Zeros(1100) + frame, {}, Ok(kMpegAudio, 50)},
      {"id3v1 then frame", Text("TAG") + Bytes(125, 0x41) + frame, {}, Ok(kMpegAudio, 100)},
      {"extended tag then frame", Text("TAG+") + Bytes(223, 0x41) + frame, {}, Ok(kMpegAudio, 100)},
      {"adts", {0xFF, 0xF1, 0x50, 0x80, 0, 0, 0, 0, 0, 0}, {}, Ok(kAdts, 100)},
      {"reserved version", {0xFF, 0xEB, 0x90, 0x64, 0, 0, 0, 0, 0, 0}, {}, Code(kNo)},
      {"layer II", {0xFF, 0xFD, 0x90, 0x64, 0, 0, 0, 0, 0, 0}, {}, Code(kNo)},
      {"id3 larger than the data", Text("ID3") + Bytes{4, 0, 0, 0, 0x7F, 0x7F} + Zeros(20), kMore, Code(kShort)},
      {"id3 larger than the data, no more", Text("ID3") + Bytes{4, 0, 0, 0, 0x7F, 0x7F} + Zeros(20), {}, Code(kNo)},
      {"fewer than 10 bytes", Prefix(frame, 9), kMore, Code(kShort)},
      {"tag past the end", Text("TAG") + Zeros(20), {}, Code(kNo)},
  };
  for (const Row& row : rows) EXPECT_EQ(RunData(mp3_.get(), row.data, row.mode), row.expected) << row.name;
  // The wanted list holds for both verdicts, the one from a frame and the one of 50 from the tag:
  // both would name MPEG audio, which is not asked for here.
  EXPECT_EQ(RunData(mp3_.get(), frame, {}, {kAdts}), Code(kNo));
  EXPECT_EQ(RunData(mp3_.get(), id3 + junk, {}, {kAdts}), Code(kNo));
}

TEST_F(MediaAgentsTest, Mp3CheckTagsStopsAtTheFrame) {
  // A chain of an ID3 tag, three zeros and an ID3v1 tag in front of a frame. The size bytes 0, 0,
  // 1, 0 carry seven bits each and give 1 * 128 = 128 bytes of tag body.
  const Bytes data = Text("ID3") + Bytes{4, 0, 0, 0, 0, 1, 0} + Bytes(128, 0x41) + Zeros(3) +
                     Text("TAG") + Bytes(125, 0x42) + Bytes{0xFF, 0xFB, 0x90, 0x64} + Zeros(8);
  std::size_t cursor = 0;
  bool had_id3 = false;
  ASSERT_TRUE(Mp3Agent::CheckTags(ByteReader(data.data(), data.size()), cursor, had_id3));
  // 10 bytes of ID3 header, 128 of body, 3 of padding and 128 of TAG: the cursor has to rest at
  // 269, on the FF of the frame.
  EXPECT_EQ(cursor, 10u + 128 + 3 + 128);
  EXPECT_TRUE(had_id3);
}

TEST_F(MediaAgentsTest, MetafileHeaderChecks) {
  // Starts from a header with valid defaults and lets the row change it before the file is laid
  // out. Most rows alter a single field, so a refusal points to the check of that field.
  auto plain = [](auto change, std::vector<std::uint32_t> records = {5, 3}) {
    PlainHeader h;
    change(h);
    return Plain(h, std::move(records));
  };
  auto enhanced = [](auto change, std::vector<std::uint32_t> records = {20, 20}) {
    EnhancedHeader h;
    change(h);
    return Enhanced(h, std::move(records));
  };
  auto same = [](auto&) {};
  // The limits are tested from both sides. A file size of 9 + 20 + 3 = 32 words is refused and 33
  // passes, so the file must be larger than the sum. The two kinds are told apart at the start: an
  // enhanced file opens with the 32-bit value 1, while a plain one with type 1 and 9 header words
  // reads as 0x00090001. The cut at 18 + 10 + 3 bytes ends inside the size field of the second
  // record.
  struct Row {
    const char* name;
    Bytes data;
    RunMode mode;
    result_t code;
  } rows[] = {
      {"plain", plain(same), {}, 0},
      {"plain version 0x0100", plain([](PlainHeader& h) { h.version = 0x0100; }), {}, 0},
      {"plain, longer header", plain([](PlainHeader& h) { h.headerWords = 12; }), {}, 0},
      {"type 2", plain([](PlainHeader& h) { h.type = 2; }), {}, kNo},
      {"header of 8 words", plain([](PlainHeader& h) { h.headerWords = 8; }), {}, kNo},
      {"version 0x0200", plain([](PlainHeader& h) { h.version = 0x0200; }), {}, kNo},
      {"sizes reach the file size", plain([](PlainHeader& h) { h.fileWords = 9 + 20 + 3; }), {}, kNo},
      {"sizes just below", plain([](PlainHeader& h) { h.fileWords = 9 + 20 + 3 + 1; }), {}, 0},
      {"no objects", plain([](PlainHeader& h) { h.objects = 0; h.fileWords = 30; }), {}, 0},
      // 64 bits: 0xFFFFFFFF words of record and a few more must not wrap below the file size.
      {"wrapping sizes", plain([](PlainHeader& h) { h.largestRecordWords = 0xFFFFFFFF; h.fileWords = 5; }), {}, kNo},
      {"parameters", plain([](PlainHeader& h) { h.parameters = 1; }), {}, kNo},
      {"record smaller than its header", plain(same, {2, 3}), {}, kNo},
      {"one record", plain(same, {5}), kMore, kShort},
      {"one record, no more", plain(same, {5}), {}, kNo},
      {"second record cut", Prefix(plain(same, {5, 3}), 18 + 10 + 3), kMore, kShort},
      {"record past the data, then the end", plain(same, {5, 30}), {}, 0},
      {"placeable", Placeable(0, 0, Plain({})), {}, 0},
      {"placeable with a handle", Placeable(7, 0, Plain({})), {}, kNo},
      {"placeable, reserved not 0", Placeable(0, 1, Plain({})), {}, kNo},
      {"placeable cut", Prefix(Placeable(0, 0, Plain({})), 21), kMore, kShort},
      {"enhanced", enhanced(same), {}, 0},
      {"enhanced EPSF", enhanced([](EnhancedHeader& h) { h.signature = 0x46535045; }), {}, 0},
      {"enhanced, other signature", enhanced([](EnhancedHeader& h) { h.signature = 0x464D4521; }), {}, kNo},
      {"enhanced header record of 87 bytes", enhanced([](EnhancedHeader& h) { h.size = 87; }), {}, kNo},
      {"enhanced record type 2", enhanced([](EnhancedHeader& h) { h.type = 2; }), {}, kNo},
      {"enhanced file size of 8 per record", enhanced([](EnhancedHeader& h) { h.fileSize = 24; }), {}, kNo},
      {"enhanced record below 8 bytes", enhanced(same, {7, 20}), {}, kNo},
      {"enhanced header cut", Prefix(enhanced(same), 87), kMore, kShort},
      {"enhanced huge header record", enhanced([](EnhancedHeader& h) { h.size = 0xFFFFFFF0; }, {}), kMore, kShort},
      {"neither", Le32(0x00000002) + Zeros(60), {}, kNo},
      {"enhanced, 7 bytes", Le32(1) + Zeros(3), kMore, kShort},
      {"low word 1, high word 0x0009: plain", Plain({}), {}, 0},
  };
  for (const Row& row : rows) {
    const AgentRun run = RunData(metafile_.get(), row.data, row.mode);
    EXPECT_EQ(run.code, row.code) << row.name;
    // A failing row compares the code alone; a matching one must also carry the full verdict of
    // 100 and nothing else.
    if (row.code == 0) {
      EXPECT_EQ(run, Ok(kMetafile, 100)) << row.name;
    }
  }
  // A valid metafile is still not matched when the wanted list does not contain its format.
  EXPECT_EQ(RunData(metafile_.get(), plain(same), {}, {0x12345678}), Code(kNo));
}

TEST_F(MediaAgentsTest, ProgramStreamPackAndSystemHeader) {
  // The system header is looked for 12 or 14 bytes behind the pack start code. Found there, the
  // verdict is 100, otherwise 80. With a gap of 16 it lies at 20 and both places hold filler, so
  // more data could change nothing and the 80 is final. When the data ends before the places are
  // decided, kMore turns the 80 into a partial answer. Three bytes cannot hold a start code and
  // give the short answer even with no more data announced.
  struct Row {
    const char* name;
    Bytes data;
    RunMode mode;
    AgentRun expected;
  } rows[] = {
      {"MPEG-1 pack", ProgramStream(2), {}, Ok(kProgramStream, 100)},
      {"five zeros, MPEG-2 pack", ProgramStream(5, 10), {}, Ok(kProgramStream, 100)},
      {"system header beyond the places", ProgramStream(2, 16), kMore, Ok(kProgramStream, 80)},
      {"no system header, data ends", Zeros(2) + Bytes{1, 0xBA} + Bytes(12, 0x44), kMore,
       Ok(kProgramStream, 80, kPartialOk)},
      {"a zero close to the end", Zeros(2) + Bytes{1, 0xBA} + Bytes(8, 0x44) + Zeros(2), kMore,
       Ok(kProgramStream, 80, kPartialOk)},
      {"a zero close to the end, no more", Zeros(2) + Bytes{1, 0xBA} + Bytes(8, 0x44) + Zeros(2), {},
       Ok(kProgramStream, 80)},
      {"other start code", Zeros(2) + Bytes{1, 0xB3} + Zeros(20), {}, Code(kNo)},
      {"one leading zero", Bytes{0, 1, 0xBA, 0x44} + Zeros(20), {}, Code(kNo)},
      {"all zeros", Zeros(64), kMore, Code(kShort)},
      {"all zeros, no more", Zeros(64), {}, Code(kNo)},
      {"three bytes", Zeros(3), {}, Code(kShort)},
      {"candidate at the end", Zeros(9) + Bytes{1}, kMore, Code(kShort)},
  };
  for (const Row& row : rows) EXPECT_EQ(RunData(program_.get(), row.data, row.mode), row.expected) << row.name;
}

// Files whose leading zeros end in different blocks, and whose pack header
// straddles a block end.
std::vector<Bytes> ProgramStreamsForIo() {
  // With 511 zeros the start code begins at offset 509 and its last byte falls on 512; with 500 it
  // begins at 498 and the header behind it crosses 512. 1030 zeros put it past 1024. The last two
  // files hold another start code and no start code at all, so that agreement is tested for
  // refusals too.
  return {ProgramStream(2), ProgramStream(5, 10), ProgramStream(511), ProgramStream(500), ProgramStream(1030),
          ProgramStream(2, 16), Zeros(2) + Bytes{1, 0xB3} + Zeros(40), Zeros(1500)};
}

TEST_F(MediaAgentsTest, ProgramStreamIoModeAgreesWithDataMode) {
  for (const Bytes& file : ProgramStreamsForIo()) {
    // The data mode answer serves as the reference for three kinds of IO. This shows agreement
    // alone; the test above fixes what the verdicts have to be.
    const AgentRun data = RunData(program_.get(), file);
    auto memory = testing::MakeMemoryIo(file);
    EXPECT_EQ(ProgramOverIo(memory.get()), data) << file.size();

    auto stream = InterfacePtr<zun::testing::TestStream>::Adopt(new zun::testing::TestStream(file));
    // Reads that return less than asked for force the agent to collect a block from several calls.
    // The arguments depend on the file alone, so they are the same in each run of the test.
    stream->ShortReads(static_cast<std::uint32_t>(file.size()), 7);
    stream->fail_at_end = true;
    EXPECT_EQ(ProgramOverIo(stream.get()), data) << file.size();

    // Also runs over the read-only memory IO of the file system services, so that the agent is not
    // tested against test streams alone.
    InterfacePtr<IIO> packed;
    ASSERT_EQ(filesystem_services::ReadOnlyMemoryIo::Create(services_.locator(), file, packed.Out()), 0);
    EXPECT_EQ(ProgramOverIo(packed.get()), data) << file.size();
  }
  // A pack header cut before its 18 bytes is not matched over an IO.
  auto cut = testing::MakeMemoryIo(Zeros(2) + Bytes{1, 0xBA} + Bytes(10, 0x44));
  // The file has 2 + 2 + 10 = 14 bytes. Here the two modes differ: in data mode a 14-byte file
  // with a pack start code still gets the verdict of 80.
  EXPECT_EQ(ProgramOverIo(cut.get()), Code(kNo));
  auto failing = testing::MakeMemoryIo(ProgramStream(2));
  // A read error is not passed on: the caller sees the plain answer for a file that does not
  // match.
  failing->read_result = results::kAccessDenied;
  EXPECT_EQ(ProgramOverIo(failing.get()), Code(kNo));
}

TEST_F(MediaAgentsTest, ProgramStreamIoGivesUpAfterAMebibyteOfZeros) {
  // Within the bound the pack header is found; behind it, not looked for.
  auto within = InterfacePtr<zun::testing::TestStream>::Adopt(
      new zun::testing::TestStream(ProgramStream(MpegProgramStreamAgent::kZeroLimit - 512 + 100)));
  EXPECT_EQ(ProgramOverIo(within.get()), Ok(kProgramStream, 100));
  auto behind = InterfacePtr<zun::testing::TestStream>::Adopt(
      new zun::testing::TestStream(ProgramStream(MpegProgramStreamAgent::kZeroLimit + 100)));
  EXPECT_EQ(ProgramOverIo(behind.get()), Code(kNo));
  // The position proves that the agent stopped at the limit; the answer alone would be the same if
  // it had read on through all the zeros.
  EXPECT_EQ(behind->position(), MpegProgramStreamAgent::kZeroLimit);

  // A 2 GiB sparse file of zeros is left after its first mebibyte.
  testing::ScratchDir dir;
  const std::string path = (dir.path() / "zeros.bin").string();
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // Extends the file without writing, so the 2 GiB read as zeros while next to no disk space is
  // used.
  ASSERT_EQ(::ftruncate(fd, std::int64_t{2} << 30), 0);
  ::close(fd);
  // Declared after dir, and so released before the scratch directory is destroyed at the end of
  // the test.
  InterfacePtr<IIO> file;
  // The path is widened one byte at a time, which is right for ASCII paths alone.
  ASSERT_EQ(CreateIOFromFile(std::u16string(path.begin(), path.end()), file_flags::ReadAccess | file_flags::ShareRead, file_flags::OpenExisting, 0,
                             file.Out()),
            0);
  EXPECT_EQ(ProgramOverIo(file.get()), Code(kNo));
  std::uint64_t position = 0;
  ASSERT_EQ(file->GetPosition(&position), 0);
  // Shows the bound on a real file as well: without it the agent would read 2 GiB before giving
  // up.
  EXPECT_EQ(position, MpegProgramStreamAgent::kZeroLimit);
}

// Every prefix of one file per agent, with more data announced and without,
// exact and not: while the data is short the answer is the short-data one or
// the partial verdict; once it decides it agrees with the whole file.
TEST_F(MediaAgentsTest, EveryPrefixGivesTheShortDataOrPartialAnswer) {
  struct Row {
    IFormatAgent* agent;
    Bytes file;
    std::uint32_t partial;  // 0: the agent has no partial verdict
  } rows[] = {
      {jpeg_.get(), kSmallJpeg, 75},
      {flv_.get(), Text("FLV") + Bytes{1, 5, 0, 0, 0, 9}, 0},
      {riff_.get(), Riff("WAVE", "fmt "), 75},
      {riff_.get(), Avi(), 75},
      {mp3_.get(), Text("ID3") + Bytes{4, 0, 0, 0, 0, 0, 20} + Bytes(20, 0x41) + Bytes{0xFF, 0xFB, 0x90, 0x64} + Zeros(6), 0},
      {metafile_.get(), Placeable(0, 0, Plain({})), 0},
      {metafile_.get(), Enhanced({}), 0},
      {program_.get(), ProgramStream(5, 10), 80},
  };
  for (const Row& row : rows) {
    // The answer for the complete file, against which the prefixes are measured. It has to be a
    // match, as the loop would otherwise prove little.
    const AgentRun whole = RunData(row.agent, row.file);
    ASSERT_EQ(whole.code, 0);
    // Starts with the empty prefix and stops one byte before the complete file.
    for (std::size_t n = 0; n < row.file.size(); ++n) {
      const Bytes prefix = Prefix(row.file, n);
      for (RunMode mode : {RunMode{0, 0}, RunMode{0, 1}, kMore, kMoreExact}) {
        const AgentRun run = RunData(row.agent, prefix, mode);
        // A prefix may already hold all that the agent looks at, since some files end in filler.
        // From there on the full answer is right in each of the four modes.
        if (run == whole) continue;
        // The partial verdict is accepted when more data is announced and no exact answer is
        // wanted, and then as the sole entry of the chain with the certainty given for the row.
        if (mode.more && !mode.exact && row.partial && run.code == kPartialOk) {
          ASSERT_EQ(run.chain.size(), 1u);
          EXPECT_EQ(run.chain[0].second, row.partial) << n;
          continue;
        }
        // The program stream agent decides with a verdict of 80 when the
        // data ends behind the pack header.
        if (row.agent == program_.get() && run.chain.size() == 1 && run.chain[0].second == 80 &&
            run.code == (mode.more ? kPartialOk : 0))
          continue;
        // What remains must be a refusal without a verdict: more data is asked for if it was
        // announced, otherwise the file is not matched.
        const bool answered_short = run.chain.empty() && run.code == (mode.more ? kShort : kNo);
        // Below four bytes the program stream agent gives the short answer whatever the mode, as
        // the start code does not fit.
        const bool program_short = row.agent == program_.get() && n < 4 && run == Code(kShort);
        EXPECT_TRUE(answered_short || program_short)
            << "prefix " << n << " of " << row.file.size() << ", more " << int(mode.more) << ", exact "
            << int(mode.exact) << ": " << ::testing::PrintToString(run);
      }
    }
  }
}

// --- files made by tools -------------------------------------------------------

class ToolFilesTest : public MediaAgentsTest {
 protected:
  Bytes MakeFile(const ToolFile& file) { return testing::MakeToolFile(dir_, file.name, file.command); }
  // Also fills root_ with the recognizer behind the returned interface; tests that need its stream
  // side use the member.
  InterfacePtr<IIORecognizer> Root() { return testing::ShippedIoRecognizer(services_.locator(), root_); }
  // root_ must be released before the base class closes the services and checks their counts. The
  // override replaces the base TearDown, so it has to call it itself.
  void TearDown() override {
    root_ = nullptr;
    MediaAgentsTest::TearDown();
  }

  testing::ScratchDir dir_;
  InterfacePtr<FormatRecognizer> root_;
};

// Short names for string literals that the compiler joins with their neighbours, which is why the
// table below has no commas between the parts of a command.
#define FF ZUN_FFMPEG
#define TONE ZUN_TONE
#define PATTERN ZUN_PATTERN

// Each command gets the output path for %s and the directory for %d. The MP3 rows cover different
// starts: a leading ID3v2 tag, no leading tag but an ID3v1 tag at the end, and bare frames with
// neither. In the metafile row the doubled percent sign and the escaped line breaks are meant for
// the shell's printf, which writes the PostScript source.
const ToolFile kToolFiles[] = {
    {"a.flv", FF PATTERN TONE "-shortest %s", kFlv},
    {"a.avi", FF PATTERN TONE "-shortest %s", kAvi},
    {"a.wav", FF TONE "%s", kWave},
    {"id3v2.mp3", FF TONE "-c:a libmp3lame %s", kMpegAudio},
    {"id3v1.mp3", FF TONE "-c:a libmp3lame -id3v2_version 0 -write_id3v1 1 -metadata title=t %s", kMpegAudio},
    {"bare.mp3", FF TONE "-c:a libmp3lame -id3v2_version 0 -write_xing 0 %s", kMpegAudio},
    {"a.aac", FF TONE "-c:a aac -f adts %s", kAdts},
    {"a.mpg", FF PATTERN TONE "-shortest -f mpeg %s", kProgramStream},
    {"a.vob", FF PATTERN TONE "-shortest -f vob %s", kProgramStream},
    {"a.jpg", "convert -size 16x16 xc:red %s", kJpeg},
    {"a.emf",
     "printf '%%!PS\\nnewpath 10 10 moveto 100 100 lineto stroke showpage\\n' > %d/a.ps && "
     "pstoedit -f emf %d/a.ps %s",
     kMetafile},
};

TEST_F(ToolFilesTest, AgentsAndTheRootRecognizeToolMadeFiles) {
  // One missing tool skips the whole test, including the files that the other tools could make.
  for (const char* tool : {"ffmpeg", "convert", "pstoedit"})
    if (!testing::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
  auto recognizer = Root();
  ASSERT_TRUE(recognizer);
  for (const ToolFile& tool_file : kToolFiles) {
    const Bytes file = MakeFile(tool_file);
    // Catches a command that produced nothing, so that a tool failure is not taken for a
    // recognition failure.
    ASSERT_FALSE(file.empty()) << tool_file.name;
    auto io = testing::MakeMemoryIo(file);
    RecognitionInfo info;
    EXPECT_EQ(recognizer->RecognizeIO(nullptr, io.get(), &info, nullptr), 0) << tool_file.name;
    EXPECT_EQ(info.id, tool_file.format) << tool_file.name << "\n" << services_.tracer().Dump();
  }
}

// The 22-byte JPEG through a stream session of the shipped root in exact
// mode (in the other the cheaper signature agent answers JPEG at 90): proven
// in one portion, and in two once its second marker came.
TEST_F(ToolFilesTest, StreamSessionProvesTheSmallJpeg) {
  // Called for its side effect: CreateStreamRecognizer is reached through root_, so the returned
  // interface is dropped.
  Root();
  ASSERT_TRUE(root_);
  RecognizerParams params{{kFormatAll}, 1};
  InterfacePtr<IStreamRecognizer> recognizer;
  ASSERT_EQ(root_->CreateStreamRecognizer(&params, recognizer.Out()), 0);
  RecognitionInfo info;

  InterfacePtr<IStreamRecognitionSession> whole;
  ASSERT_EQ(recognizer->CreateSession(nullptr, whole.Out()), 0);
  ConstByteRange all{kSmallJpeg.data(), kSmallJpeg.data() + kSmallJpeg.size()};
  EXPECT_TRUE(Succeeded(whole->ProcessPortion(&all, &info))) << services_.tracer().Dump();
  EXPECT_EQ(info.id, kJpeg);
  EXPECT_EQ(info.certainty, 2);

  InterfacePtr<IStreamRecognitionSession> split;
  ASSERT_EQ(recognizer->CreateSession(nullptr, split.Out()), 0);
  // The first 20 bytes end exactly where the second marker begins, so this portion cannot prove
  // the format.
  ConstByteRange first{kSmallJpeg.data(), kSmallJpeg.data() + 20};
  // Clears the result of the first session; its certainty of 2 would otherwise still stand there
  // if the call left info untouched.
  info = {};
  (void)split->ProcessPortion(&first, &info);
  EXPECT_NE(info.certainty, 2);
  // The last two bytes, FF D9, are the marker that turns the verdict into a proven one.
  ConstByteRange rest{kSmallJpeg.data() + 20, kSmallJpeg.data() + kSmallJpeg.size()};
  EXPECT_TRUE(Succeeded(split->ProcessPortion(&rest, &info)));
  EXPECT_EQ(info.id, kJpeg);
  EXPECT_EQ(info.certainty, 2);
}

// ImageMagick writes JFIF first; a copy whose first segment is Exif is a
// JPEG as well.
TEST_F(ToolFilesTest, JpegWithExifFirst) {
  if (!testing::HaveTool("convert")) GTEST_SKIP() << "convert is not installed";
  const Bytes jfif = MakeFile({"b.jpg", "convert -size 8x8 xc:blue %s", kJpeg});
  ASSERT_GT(jfif.size(), 20u);
  ASSERT_EQ(jfif[3], 0xE0);
  // The segment length is big-endian, counts itself and starts at offset 4. With the usual length
  // of 16 the sum is 20, the offset of the next marker.
  const std::size_t app0 = 4 + (std::size_t{jfif[4]} << 8 | jfif[5]);
  // Replaces the first segment and keeps everything behind it. The new length of 0x10 covers 2
  // length bytes, 4 of Exif, 2 zeros, 2 of MM and 6 more, so the copied rest begins at offset 20,
  // where the agent looks for the next marker.
  const Bytes exif = Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10} + Text("Exif") + Zeros(2) + Text("MM") +
                     Bytes{0, 0x2A, 0, 0, 0, 8} + Bytes(jfif.begin() + app0, jfif.end());
  EXPECT_EQ(RunData(jpeg_.get(), exif), Ok(kJpeg, 100));
  EXPECT_EQ(RunData(jpeg_.get(), jfif), Ok(kJpeg, 100));
}

}  // namespace
}  // namespace zun::format_recognizer
