// The container agents over hand-laid chunks, atoms, elements and objects:
// the walks, the audio-or-video decisions, the brands, truncation at every
// prefix; and files that ffmpeg makes at test time, recognized by the agents
// and by the root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "filesystem_services/source/packed_io/read_only_memory_io.h"
#include "format_recognizer/av_containers/container_agents.h"
#include "format_recognizer/media/tests/agent_runner.h"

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
using testing::Be16;
using testing::Be32;
using testing::Le16;
using testing::Le32;

// Builds small container files byte by byte and compares what each agent answers with an expected
// code, format and confidence. Helpers for each container write sizes and counts that agree with
// their content, and rows break one of them on purpose by cutting the result or by writing the
// bytes directly. The fixture owns one agent of each kind and checks at teardown that their
// references are gone. Later tests run prefixes of whole files and files made by ffmpeg through
// the same agents.
constexpr std::uint32_t kRealAudio = 0x8C5D44E7;
constexpr std::uint32_t kRealVideo = 0xC30A37A5;
constexpr std::uint32_t kMp4 = 0x7FD4BBB7;
constexpr std::uint32_t k3gpp = 0xDB23212C;
constexpr std::uint32_t kF4v = 0xBD4D8B65;
constexpr std::uint32_t kQuickTime = 0xE857E01B;

constexpr std::uint32_t kMatroskaVideo = 0x8C3B251F;
constexpr std::uint32_t kMatroskaAudio = 0x3BC0981B;

constexpr std::uint32_t kAsfVideo = 0x1A8D5446;
constexpr std::uint32_t kAsfAudio = 0x7C2B193B;

constexpr std::uint32_t kRtmp = 0xF2A978D7;

constexpr result_t kNo = results::kNotMatched;
constexpr result_t kShort = results::kBufferTooSmall;
// The first number announces that more data follows and the second asks for exact mode; a default
// RunMode is used where the data is all there is.
constexpr RunMode kMore{1, 0};
constexpr RunMode kMoreExact{1, 1};


// --- RealMedia ---------------------------------------------------------------

Bytes RmChunk(std::string_view id, const Bytes& body, std::uint32_t extra = 0) {
  // The size counts the 10 bytes of identifier, size and version as well as the body and the extra
  // zeros, so the next chunk starts where the agent steps to.
  return Text(id) + Be32(static_cast<std::uint32_t>(10 + body.size() + extra)) + Be16(0) + body + Zeros(extra);
}
// This chunk is 18 bytes long, 10 of chunk header and 8 of body; the row with cut properties
// relies on that.
Bytes RmHeader() { return RmChunk(".RMF", Be32(0) + Be32(5)); }
// The stream count lies behind 36 bytes that the agent skips, and the two bytes after it must be
// there too. The chunk is 50 bytes long.
Bytes RmProperties(std::uint16_t streams) { return RmChunk("PROP", Zeros(36) + Be16(streams) + Be16(0)); }
Bytes RmStream(std::string_view mime) {
  // The agent reads up to the MIME type; the four bytes after it and the 6 extra ones are passed
  // by the chunk size alone. For "audio/x" the body is 47 bytes and the size field says 63.
  return RmChunk("MDPR", Zeros(30) + Bytes{4} + Text("name") + Bytes{std::uint8_t(mime.size())} + Text(mime) + Be32(0), 6);
}

class ContainerAgentsTest : public ::testing::Test {
 protected:
  // Adopt takes over the reference that CreateAgent hands out, so the pointer's release is the one
  // that frees the agent.
  template <class T>
  InterfacePtr<IFormatAgent> Make() {
    return InterfacePtr<IFormatAgent>::Adopt(CreateAgent<T>(services_.locator()));
  }
  // The pointers must be let go before the services close, or the counts of references and live
  // blocks would not be 0 yet. The recognizer and the second interface of the ASF agent hold
  // references as well.
  void TearDown() override {
    root_ = nullptr;
    asf_io_ = nullptr;
    real_ = quick_time_ = matroska_ = asf_ = rtmp_ = nullptr;
    services_.Close();
    EXPECT_EQ(services_.references(), 0u);
    EXPECT_EQ(services_.live_blocks(), 0);
  }

  // Declared before the agents because members are initialized in order and Make already uses the
  // services.
  testing::RecognizerServices services_;
  InterfacePtr<IFormatAgent> real_ = Make<RealMediaAgent>(), quick_time_ = Make<QuickTimeAgent>(),
                             matroska_ = Make<MatroskaAgent>(), asf_ = Make<AsfAgent>(),
                             rtmp_ = Make<RtmpAgent>();
  InterfacePtr<IIOFormatAgent> asf_io_;
  // The IO interface is asked for at its first use and kept for later calls in the same test;
  // TearDown releases it with the rest.
  AgentRun AsfOverIo(IIO* io, RunMode mode = {}) {
    if (!asf_io_) {
      EXPECT_EQ(asf_->QueryInterface(IIOFormatAgent::kIid, asf_io_.OutVoid()), 0);
    }
    return testing::RunIo(asf_io_.get(), asf_.get(), io, mode);
  }
  // Filled only by the test that runs the complete recognizer, and a member so that TearDown can
  // release it before the services close.
  InterfacePtr<FormatRecognizer> root_;
  testing::ScratchDir dir_;
};

// With two streams announced and one described, the walk looks for another chunk at the end of the
// data, which gives the short answer if more follows and no match otherwise. A "PROP" of size 20
// is refused because the agent has read 50 bytes of it by then. The cut properties keep 20 of
// those 50 bytes.
TEST_F(ContainerAgentsTest, RealMediaStreamsDecideAudioOrVideo) {
  struct Row {
    const char* name;
    Bytes data;
    RunMode mode;
    AgentRun expected;
  } rows[] = {
      {"two audio streams", RmHeader() + RmProperties(2) + RmStream("audio/x-pn-realaudio") + RmStream("audio/x-pn-realaudio"),
       {}, Ok(kRealAudio, 100)},
      {"audio and logical", RmHeader() + RmProperties(2) + RmStream("logical-fileinfo") + RmStream("audio/x"), {},
       Ok(kRealAudio, 100)},
      // The video stream decides at once: the chunk after it may be anything.
      {"video first", RmHeader() + RmProperties(3) + RmStream("video/x-pn-realvideo") + Text("junk"), {},
       Ok(kRealVideo, 100)},
      {"other chunks between", RmHeader() + RmChunk("CONT", Zeros(8)) + RmProperties(1) + RmStream("audio/x"), {},
       Ok(kRealAudio, 100)},
      {"second stream missing", RmHeader() + RmProperties(2) + RmStream("audio/x"), kMore, Code(kShort)},
      {"second stream missing, no more", RmHeader() + RmProperties(2) + RmStream("audio/x"), {}, Code(kNo)},
      {"properties cut", Prefix(RmHeader() + RmProperties(1), 18 + 20), kMore, Code(kShort)},
      {"chunk smaller than its body", RmHeader() + Text("PROP") + Be32(20) + Be16(0) + Zeros(40), {}, Code(kNo)},
      {"chunk size past the data", RmHeader() + Text("PROP") + Be32(0x7FFFFFFF) + Be16(0) + Zeros(36) + Be16(1) + Zeros(2), kMore,
       Code(kShort)},
      {"not RealMedia", Text(".RMX") + Zeros(40), {}, Code(kNo)},
      {"three bytes", Text(".RM"), kMore, Code(kShort)},
  };
  // The row's name is printed with a failure, since the comparison alone does not tell which row
  // it was.
  for (const Row& row : rows) EXPECT_EQ(RunData(real_.get(), row.data, row.mode), row.expected) << row.name;
  // The last argument lists the wanted formats: a file with video is no match when only the audio
  // format is wanted, and it is not reported as audio instead.
  const Bytes video = RmHeader() + RmProperties(1) + RmStream("video/x");
  EXPECT_EQ(RunData(real_.get(), video, {}, {kRealAudio}), Code(kNo));
}

// --- QuickTime -----------------------------------------------------------------

Bytes Atom(std::string_view type, const Bytes& content) {
  // The size includes the 8 bytes of size and type, so an atom without content has size 8, the
  // smallest that the agent accepts.
  return Be32(static_cast<std::uint32_t>(8 + content.size())) + Text(type) + content;
}
// The compatible brands after the version name MP4 in every file made here. The agent reads the
// major brand alone, so "qt  " still has to come out as QuickTime.
Bytes Ftyp(std::string_view brand) { return Atom("ftyp", Text(brand) + Be32(0x200) + Text("isommp41")); }

// The last four brands are in no row of the agent's table and must give 0, which Judge turns into
// no match. Near neighbours such as "iso4" and "3gp7" show that brands are compared whole and not
// by prefix.
TEST_F(ContainerAgentsTest, QuickTimeBrandTable) {
  const std::pair<const char*, std::uint32_t> brands[] = {
      {"avc1", kMp4},  {"M4V ", kMp4},  {"iso2", kMp4},  {"iso3", kMp4},  {"isom", kMp4},  {"mp41", kMp4},
      {"mp42", kMp4},  {"3g2a", k3gpp}, {"3g2b", k3gpp}, {"3g2c", k3gpp}, {"3ge6", k3gpp}, {"3ge7", k3gpp},
      {"3gg6", k3gpp}, {"3gp4", k3gpp}, {"3gp5", k3gpp}, {"3gp6", k3gpp}, {"3gs7", k3gpp}, {"f4v ", kF4v},
      {"qt  ", kQuickTime}, {"mqt ", kQuickTime}, {"M4A ", 0}, {"iso4", 0}, {"3gp7", 0}, {"heic", 0},
  };
  for (auto [brand, format] : brands) {
    const Bytes file = Ftyp(brand) + Atom("free", Zeros(4));
    EXPECT_EQ(RunData(quick_time_.get(), file), format ? Ok(format, 100) : Code(kNo)) << brand;
    std::uint32_t value = 0;
    // Puts the first character in the top byte, as the agent reads it from the file: "qt  "
    // becomes 0x71742020.
    for (int i = 0; i < 4; ++i) value = value << 8 | std::uint8_t(brand[i]);
    EXPECT_EQ(QuickTimeAgent::BrandFormat(value), format) << brand;
  }
}

TEST_F(ContainerAgentsTest, QuickTimeAtoms) {
  // The content of "moov" begins with the size of the inner atom, so "cmov" lies at bytes 4 to 7,
  // where the agent looks for it.
  const Bytes cmov_movie = Atom("moov", Atom("cmov", Zeros(8)));
  // The handler's name comes after another atom, which shows that it is searched for in the whole
  // content and not at a fixed place.
  const Bytes handler_movie = Atom("moov", Atom("mvhd", Zeros(20)) + Atom("hdlr", Text("Apple Video Media Handler")));
  // Carries neither sign of QuickTime, so it only makes the agent wait for more data or for a
  // later "ftyp".
  const Bytes plain_movie = Atom("moov", Atom("mvhd", Zeros(20)));
  // The 64-bit row writes a high half of 1 and a low half of 0, a size of 4 GiB, which can never
  // be whole here and so gives the partial answer. A 64-bit size of 15 is below its own 16-byte
  // header and fails. An "ftyp" cut at 10 bytes has two of the brand's four bytes and is short,
  // while seven bytes do not even hold an atom header.
  struct Row {
    const char* name;
    Bytes data;
    RunMode mode;
    AgentRun expected;
  } rows[] = {
      {"wide", Atom("wide", {}) + Atom("mdat", Zeros(8)), {}, Ok(kQuickTime, 100)},
      {"pnot", Atom("pnot", Zeros(12)), {}, Ok(kQuickTime, 100)},
      {"compressed movie", cmov_movie, {}, Ok(kQuickTime, 100)},
      {"video media handler", Atom("free", Zeros(4)) + handler_movie, {}, Ok(kQuickTime, 100)},
      {"plain movie, more", plain_movie, kMore, Code(kShort)},
      {"plain movie", plain_movie, {}, Code(kNo)},
      {"brand after a movie", plain_movie + Ftyp("isom"), {}, Ok(kMp4, 100)},
      {"mdat first, larger than the data", Be32(0x100000) + Text("mdat") + Zeros(100), {}, Ok(kQuickTime, 33, kPartialOk)},
      {"mdat first, 64-bit size", Be32(1) + Text("mdat") + Be32(1) + Be32(0) + Zeros(100), {}, Ok(kQuickTime, 33, kPartialOk)},
      {"mdat first, in the data", Atom("mdat", Zeros(8)) + Atom("free", {}), kMore, Code(kShort)},
      {"atom of size 0", Be32(0) + Text("free") + Zeros(8), {}, Code(kNo)},
      {"atom of size 7", Be32(7) + Text("free") + Zeros(8), {}, Code(kNo)},
      {"64-bit size below its header", Be32(1) + Text("free") + Be32(0) + Be32(15) + Zeros(8), {}, Code(kNo)},
      {"ftyp of 4 content bytes", Atom("ftyp", Text("isom")) + Zeros(8), {}, Code(kNo)},
      {"ftyp cut before the brand", Prefix(Ftyp("isom"), 10), kMore, Code(kShort)},
      {"seven bytes", Prefix(Ftyp("isom"), 7), kMore, Code(kShort)},
      {"only other atoms", Atom("free", Zeros(8)) + Atom("skip", {}), kMore, Code(kNo)},
  };
  for (const Row& row : rows) EXPECT_EQ(RunData(quick_time_.get(), row.data, row.mode), row.expected) << row.name;
  // A recognized brand of an unwanted format ends in no match, with no fallback to the wanted one.
  EXPECT_EQ(RunData(quick_time_.get(), Ftyp("qt  "), {}, {kMp4}), Code(kNo));
  // With QuickTime unwanted the compressed movie is not examined. The "moov" still counts as a
  // sign of a movie, so the agent asks for more data.
  EXPECT_EQ(RunData(quick_time_.get(), cmov_movie, kMore, {kMp4}), Code(kShort));
}

// --- Matroska ------------------------------------------------------------------

// An element: its id as written (length marker included) and a size of one
// or two bytes.
Bytes Ebml(std::uint32_t id, const Bytes& content) {
  Bytes b;
  // Leading zero bytes of the id are left out and later ones are kept: 0xAE is written as one byte
  // and 0x1A45DFA3 as four.
  for (int shift = 24; shift >= 0; shift -= 8)
    if (id >> shift || !b.empty()) b.push_back(std::uint8_t(id >> shift));
  const std::size_t n = content.size();
  // The top bits mark the length of the size: 4 becomes 0x84, and 200 becomes 0x40 0xC8. 0x7F
  // takes two bytes because a single 0xFF means an unknown size in EBML. Content must stay below
  // 0x3FFF bytes for the two-byte form.
  b = b + (n < 0x7F ? Bytes{std::uint8_t(0x80 | n)} : Bytes{std::uint8_t(0x40 | n >> 8), std::uint8_t(n)});
  return b + content;
}
Bytes EbmlHeader(std::string_view doc_type) {
  // Another element stands before the DocType, so the search has to step over it. The id is
  // written as 0x4282 and is 0x0282 in the agent's path, where the length marker is gone.
  return Ebml(0x1A45DFA3, Ebml(0x4286, {1}) + Ebml(0x4282, Text(doc_type)) + Ebml(0x4287, {4}));
}
// 0xAE is the agent's 0x2E once its marker bit is removed. The settings id picks the kind of
// track: 0xE0 for video, 0xE1 for audio.
Bytes Track(std::uint32_t settings) { return Ebml(0xAE, Ebml(0xD7, {1}) + Ebml(0x83, {1}) + Ebml(settings, Zeros(4))); }
Bytes Segment(const Bytes& tracks) {
  // Two elements come before Tracks; the zeros inside them are no valid elements, so this works
  // only if the agent skips their content unread.
  return Ebml(0x18538067, Ebml(0x114D9B74, Zeros(10)) + Ebml(0x1549A966, Zeros(12)) + Ebml(0x1654AE6B, tracks));
}
// A segment of unknown size, as live writers leave it.
Bytes OpenSegment(const Bytes& tracks) {
  // A first byte of 0x01 announces eight bytes, and the seven 0xFF give a value far beyond 32
  // bits. The agent then searches the segment up to the end of the data.
  return Bytes{0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF} + Ebml(0x1654AE6B, tracks);
}

// Only audio settings without video settings make an audio file, so a track with neither is
// reported as video. The entry that runs past Tracks claims 16 bytes where 4 are left. Before the
// tracks arrive the answer is 66 and partial, but exact mode asks for more data instead, and
// without more data there is no match. A zero byte where a size should start stops the search,
// which counts as short data.
TEST_F(ContainerAgentsTest, MatroskaDocTypeAndTracks) {
  const Bytes header = EbmlHeader("matroska");
  struct Row {
    const char* name;
    Bytes data;
    RunMode mode;
    AgentRun expected;
  } rows[] = {
      {"audio only", header + Segment(Track(0xE1)), {}, Ok(kMatroskaAudio, 100)},
      {"audio and video", header + Segment(Track(0xE1) + Track(0xE0)), {}, Ok(kMatroskaVideo, 100)},
      {"video only", header + Segment(Track(0xE0)), {}, Ok(kMatroskaVideo, 100)},
      {"no settings", header + Segment(Track(0xEA)), {}, Ok(kMatroskaVideo, 100)},
      {"segment of unknown size", header + OpenSegment(Track(0xE1)), {}, Ok(kMatroskaAudio, 100)},
      {"webm", EbmlHeader("webm") + Segment(Track(0xE0)), {}, Code(kNo)},
      {"doc type longer", EbmlHeader("matroskax") + Segment(Track(0xE0)), {}, Code(kNo)},
      {"no tracks yet", header + Ebml(0x18538067, Ebml(0x114D9B74, Zeros(10))), kMore, Ok(kMatroskaVideo, 66, kPartialOk)},
      {"no tracks yet, exact", header + Ebml(0x18538067, Ebml(0x114D9B74, Zeros(10))), kMoreExact, Code(kShort)},
      {"no tracks", header + Ebml(0x18538067, Ebml(0x114D9B74, Zeros(10))), {}, Code(kNo)},
      {"track entry past Tracks", header + Segment(Bytes{0xAE, 0x90} + Zeros(4)), {}, Code(kNo)},
      {"doc type cut", Prefix(header, 12), kMore, Code(kShort)},
      {"id of zero byte", Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x00, 0x80}, kMore, Code(kShort)},
      {"not EBML", Bytes{0x1A, 0x45, 0xDF, 0xA4, 0x80}, {}, Code(kNo)},
  };
  for (const Row& row : rows) EXPECT_EQ(RunData(matroska_.get(), row.data, row.mode), row.expected) << row.name;
  // Once the tracks are read, the kind of file is known, and an unwanted kind is no match in
  // either direction.
  EXPECT_EQ(RunData(matroska_.get(), header + Segment(Track(0xE1)), {}, {kMatroskaVideo}), Code(kNo));
  EXPECT_EQ(RunData(matroska_.get(), header + Segment(Track(0xE0)), {}, {kMatroskaAudio}), Code(kNo));
  // Without tracks the agent cannot tell the kind yet, so with only audio wanted it reports audio
  // at 66, where it would otherwise prefer video.
  EXPECT_EQ(RunData(matroska_.get(), header + Ebml(0x18538067, {}), kMore, {kMatroskaAudio}),
            Ok(kMatroskaAudio, 66, kPartialOk));
}

// The position of the first set bit gives the length: 0x1A has it at the fourth place, so four
// bytes are read and 0x1A shrinks to 0x0A. 0x01 needs seven bytes after it, and one fewer fails. A
// first byte of 0 has no marker at all.
TEST_F(ContainerAgentsTest, MatroskaVarIntsAndPaths) {
  struct Row {
    Bytes bytes;
    bool ok;
    std::uint64_t value;
  } rows[] = {
      {{0x81}, true, 1},
      {{0x40, 0x02}, true, 2},
      {{0x1A, 0x45, 0xDF, 0xA3}, true, 0x0A45DFA3},
      {{0x01, 1, 2, 3, 4, 5, 6, 7}, true, 0x01020304050607},
      {{0x01, 1, 2, 3, 4, 5, 6}, false, 0},
      {{0x00, 0x81}, false, 0},
      {{}, false, 0},
  };
  for (const Row& row : rows) {
    ByteReader reader(row.bytes.data(), row.bytes.size());
    std::uint64_t value = 0;
    EXPECT_EQ(MatroskaAgent::ReadVarInt(reader, value), row.ok) << row.bytes.size();
    // The value is compared for successful rows alone, as nothing is promised about it after a
    // failure.
    if (row.ok) {
      EXPECT_EQ(value, row.value);
    }
  }
  const Bytes file = EbmlHeader("matroska") + Segment(Track(0xE1));
  const std::uint32_t tracks[] = {0x08538067, 0x0654AE6B};
  // The segment exists but holds no element of the second id, so the search reaches the end of the
  // segment and reports that nothing was found, not a failure.
  const std::uint32_t missing[] = {0x08538067, 0x0000AE6B};
  ByteReader content;
  ASSERT_EQ(MatroskaAgent::FindElement(tracks, ByteReader(file.data(), file.size()), content),
            MatroskaAgent::Search::kFound);
  // The content starts behind the id and size of Tracks, so it is exactly as long as the one entry
  // inside.
  EXPECT_EQ(content.size(), Track(0xE1).size());
  EXPECT_EQ(MatroskaAgent::FindElement(missing, ByteReader(file.data(), file.size()), content),
            MatroskaAgent::Search::kNotFound);
  // The element sought reaches past the data.
  const Bytes cut = Prefix(file, file.size() - 2);
  // Both the segment and Tracks now claim two bytes too many. That is tolerated for the segment,
  // which is only searched, but the last element of the path has to fit completely.
  EXPECT_EQ(MatroskaAgent::FindElement(tracks, ByteReader(cut.data(), cut.size()), content),
            MatroskaAgent::Search::kFailed);
}

// --- ASF -------------------------------------------------------------------------

// GUIDs as they lie in a file.
Bytes Guid(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::uint64_t d) {
  // The first three fields are stored with their low byte first, while the last eight bytes keep
  // the order in which they are written.
  return Le32(a) + Le16(b) + Le16(c) + Be32(std::uint32_t(d >> 32)) + Be32(std::uint32_t(d));
}
const Bytes kHeaderGuid = Guid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6C);
const Bytes kStreamGuid = Guid(0xB7DC0791, 0xA9B7, 0x11CF, 0x8EE600C00C205365);
const Bytes kVideoGuid = Guid(0xBC19EFC0, 0x5B4D, 0x11CF, 0xA8FD00805F5C442B);
const Bytes kAudioGuid = Guid(0xF8699E40, 0x5B4D, 0x11CF, 0xA8FD00805F5C442B);
const Bytes kExtensionGuid = Guid(0x5FBF03B5, 0xA92E, 0x11CF, 0x8EE300C00C205365);
const Bytes kCodecGuid = Guid(0x86D15240, 0x311D, 0x11D0, 0xA3A400A0C90348F6);
const Bytes kExtendedGuid = Guid(0x14E6A5CB, 0xC672, 0x4332, 0x8399A96952065B5A);
const Bytes kOtherGuid = Guid(0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365);  // file properties

Bytes AsfObject(const Bytes& guid, const Bytes& body) {
  // The 24 bytes are the GUID and the 64-bit size, which counts them as well as the body.
  const std::uint64_t size = 24 + body.size();
  return guid + Le32(std::uint32_t(size)) + Le32(std::uint32_t(size >> 32)) + body;
}
// The 38 zero bytes after the type GUID complete a body of 54 bytes, so the object is 78 bytes
// long. The cut rows below count on that length.
Bytes AsfStream(const Bytes& type) { return AsfObject(kStreamGuid, type + Zeros(16 + 8 + 4 + 4 + 2 + 4)); }
Bytes AsfExtension(const Bytes& nested) {
  // Each extension adds 46 bytes around its content: 24 of object header, 18 of fixed fields and 4
  // for the length of the nested objects.
  return AsfObject(kExtensionGuid, Zeros(16 + 2) + Le32(std::uint32_t(nested.size())) + nested);
}
Bytes AsfCodecs(std::vector<std::uint16_t> types) {
  Bytes entries;
  for (std::uint16_t type : types) entries = entries + Le16(type) + Le16(2) + Text("n\0a\0") + Le16(0) + Le16(3) + Zeros(3);
  // The entries start 44 bytes into the object, after its header, 16 fixed bytes and the count.
  // The row with a cut entry keeps 5 bytes beyond that point.
  return AsfObject(kCodecGuid, Zeros(16) + Le32(std::uint32_t(types.size())) + entries);
}
Bytes AsfExtended(const Bytes& embedded) {
  // 56 fixed bytes after the object header, one stream name, one payload
  // extension system with 2 bytes of information.
  return AsfObject(kExtendedGuid, Zeros(56) + Le16(1) + Le16(1) + Le16(0) + Le16(4) + Text("name") + Zeros(16) +
                                       Le16(0) + Le32(2) + Zeros(2) + embedded);
}
Bytes Asf(const Bytes& objects, std::uint32_t extra_size = 0) {
  // The header is 30 bytes before its first object. `extra_size` makes it claim more bytes than
  // are written, as in a file that ends too early.
  const std::uint32_t size = std::uint32_t(30 + objects.size()) + extra_size;
  return kHeaderGuid + Le32(size) + Le32(0) + Le32(3) + Bytes{1, 2} + objects;
}

// The cut at 30 + 78 + 50 keeps the whole first stream object and 50 of the 104 bytes of the next
// one. Audio then scores 70, since a video stream could still follow, while video stays at 100. In
// the codec lists type 1 gives video and type 2 audio. An object size of 10 stops the walk, so the
// audio stream behind it is not found. With fewer than 30 bytes the answer is short even though no
// more data was announced.
TEST_F(ContainerAgentsTest, AsfHeaderObjects) {
  const Bytes other = AsfObject(kOtherGuid, Zeros(80));
  struct Row {
    const char* name;
    Bytes data;
    RunMode mode;
    AgentRun expected;
  } rows[] = {
      {"video stream", Asf(other + AsfStream(kAudioGuid) + AsfStream(kVideoGuid)), {}, Ok(kAsfVideo, 100)},
      {"audio stream", Asf(other + AsfStream(kAudioGuid)), {}, Ok(kAsfAudio, 100)},
      {"audio, header cut, more", Prefix(Asf(AsfStream(kAudioGuid) + other), 30 + 78 + 50), kMore,
       Ok(kAsfAudio, 70, kPartialOk)},
      {"audio, header cut", Prefix(Asf(AsfStream(kAudioGuid) + other), 30 + 78 + 50), {}, Ok(kAsfAudio, 70)},
      {"video, header cut", Prefix(Asf(AsfStream(kVideoGuid) + other), 30 + 78 + 50), kMore, Ok(kAsfVideo, 100)},
      {"nothing yet", Prefix(Asf(other + AsfStream(kAudioGuid)), 60), kMore, Code(kShort)},
      {"no streams", Asf(other), kMore, Code(kNo)},
      {"codec list, video", Asf(AsfCodecs({2, 1})), {}, Ok(kAsfVideo, 100)},
      {"codec list, audio", Asf(AsfCodecs({2})), {}, Ok(kAsfAudio, 100)},
      {"codec entry cut", Asf(Prefix(AsfCodecs({2}), 44 + 5)), {}, Code(kNo)},
      {"inside a header extension", Asf(AsfExtension(other + AsfStream(kVideoGuid))), {}, Ok(kAsfVideo, 100)},
      {"inside extended stream properties", Asf(AsfExtension(AsfExtended(AsfStream(kAudioGuid)))), {},
       Ok(kAsfAudio, 100)},
      {"extended stream properties alone", Asf(AsfExtended({})), {}, Code(kNo)},
      {"object size below 24", Asf(kOtherGuid + Le32(10) + Le32(0) + Zeros(40) + AsfStream(kAudioGuid)), {}, Code(kNo)},
      {"23 bytes", Prefix(Asf(other), 23), {}, Code(kShort)},
      {"29 bytes", Prefix(Asf(other), 29), {}, Code(kShort)},
      {"not ASF", Zeros(40), {}, Code(kNo)},
  };
  for (const Row& row : rows) EXPECT_EQ(RunData(asf_.get(), row.data, row.mode), row.expected) << row.name;
  // An audio file is no match when only the format with video is wanted.
  EXPECT_EQ(RunData(asf_.get(), Asf(AsfStream(kAudioGuid)), {}, {kAsfVideo}), Code(kNo));
}

// Header extensions nest 32 deep at most; the stream inside a 33rd is not
// looked at.
TEST_F(ContainerAgentsTest, AsfHeaderExtensionsNestToTheBound) {
  // Wraps the stream from the inside out, so `levels` is the number of extensions around it.
  auto nested = [](int levels) {
    Bytes inner = AsfStream(kVideoGuid);
    for (int i = 0; i < levels; ++i) inner = AsfExtension(inner);
    return Asf(inner);
  };
  EXPECT_EQ(RunData(asf_.get(), nested(AsfAgent::kMaxDepth)), Ok(kAsfVideo, 100));
  EXPECT_EQ(RunData(asf_.get(), nested(AsfAgent::kMaxDepth + 1)), Code(kNo));
  // Nesting as deep as the data allows is walked no deeper.
  auto deep = testing::MakeMemoryIo(nested(20000));
  // At 46 bytes a level the file has about 920,000 bytes, below the limit of one buffer. The whole
  // header is therefore read, and it is the depth bound that ends the walk.
  EXPECT_EQ(AsfOverIo(deep.get()), Code(kNo));
}

// The answer over the bytes is the reference, and three kinds of stream over the same file must
// reproduce it. The files cover a match as video, two as audio and one without any stream, and the
// first has data after its header that must not change the result.
TEST_F(ContainerAgentsTest, AsfIoModeAgreesWithDataMode) {
  const Bytes other = AsfObject(kOtherGuid, Zeros(80));
  const Bytes files[] = {
      Asf(other + AsfStream(kAudioGuid) + AsfStream(kVideoGuid)) + Zeros(100),
      Asf(AsfExtension(AsfExtended(AsfStream(kAudioGuid)))),
      Asf(AsfCodecs({2})),
      Asf(other),
  };
  for (const Bytes& file : files) {
    const AgentRun data = RunData(asf_.get(), file);
    auto memory = testing::MakeMemoryIo(file);
    EXPECT_EQ(AsfOverIo(memory.get()), data);
    auto stream = InterfacePtr<zun::testing::TestStream>::Adopt(new zun::testing::TestStream(file));
    // The stream is set to return short reads and to fail at its end, so the agent cannot count on
    // one call delivering the header.
    stream->ShortReads(7, 5);
    stream->fail_at_end = true;
    EXPECT_EQ(AsfOverIo(stream.get()), data);
    InterfacePtr<IIO> packed;
    ASSERT_EQ(filesystem_services::ReadOnlyMemoryIo::Create(services_.locator(), file, packed.Out()), 0);
    EXPECT_EQ(AsfOverIo(packed.get()), data);
  }
  // A header larger than the file, and a header of no objects.
  auto longer = testing::MakeMemoryIo(Asf(AsfStream(kAudioGuid), 100));
  // The header claims 100 bytes more than the file has. Over a stream nothing can be added later,
  // so this is no match although the audio stream itself is complete.
  EXPECT_EQ(AsfOverIo(longer.get()), Code(kNo));
  auto empty = testing::MakeMemoryIo(Asf({}));
  EXPECT_EQ(AsfOverIo(empty.get()), Code(kNo));
  auto size_fails = InterfacePtr<zun::testing::TestStream>::Adopt(new zun::testing::TestStream(files[0]));
  // A stream whose size cannot be had must end in no match and not pass its own error on.
  size_fails->fail_size = true;
  EXPECT_EQ(AsfOverIo(size_fails.get()), Code(kNo));
  auto short_file = testing::MakeMemoryIo(Prefix(files[0], 23));
  // The same 23 bytes give the short answer as plain data; over a stream the file is known to end
  // there.
  EXPECT_EQ(AsfOverIo(short_file.get()), Code(kNo));
}

// A header of 3 MiB is read up to its first mebibyte, in one buffer.
TEST_F(ContainerAgentsTest, AsfIoReadsAtMostAMebibyte) {
  const Bytes padding = AsfObject(kOtherGuid, Zeros(3 << 20));
  // The audio stream comes before the padding, so it lies within the part that is read, while the
  // end of the header does not.
  const Bytes file = Asf(AsfStream(kAudioGuid) + padding);
  auto stream = InterfacePtr<zun::testing::TestStream>::Adopt(new zun::testing::TestStream(file));
  EXPECT_EQ(AsfOverIo(stream.get(), kMore), Ok(kAsfAudio, 70, kPartialOk));
  // The position shows that reading stopped exactly at the limit of 1,048,576 bytes.
  EXPECT_EQ(stream->position(), AsfAgent::kIoLimit);
}

// --- RTMP ------------------------------------------------------------------------

Bytes Be24(std::uint32_t v) { return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}; }
// A message in one chunk of format 0 on chunk stream `stream`.
Bytes RtmpMessage(std::uint8_t type, const Bytes& body, std::uint8_t stream = 3) {
  // The top two bits of the first byte are 0, which selects the full header of 12 bytes: stream,
  // timestamp, length, type and message stream id. `stream` must stay from 2 to 63 for this form.
  return Bytes{stream} + Be24(0) + Be24(std::uint32_t(body.size())) + Bytes{type} + Le32(0) + body;
}
// A string is marker 2, a 16-bit length and the text; a key, below, has the same form without the
// marker.
Bytes Amf(std::string_view text) { return Bytes{2} + Be16(std::uint32_t(text.size())) + Text(text); }
Bytes AmfNumber() { return Bytes{0} + Zeros(8); }
Bytes AmfKey(std::string_view key) { return Be16(std::uint32_t(key.size())) + Text(key); }
// The three closing bytes are an empty key and the end marker 9, without which the scan would look
// for another property.
Bytes AmfObject(const Bytes& properties) { return Bytes{3} + properties + Bytes{0, 0, 9}; }
// onStatus with an information object; `levels` objects deep in all.
Bytes OnStatus(std::string_view code, int levels = 1) {
  Bytes deep = AmfObject(AmfKey("x") + AmfNumber());
  // The information object is the first level and the innermost object the last, so the loop adds
  // levels minus 2 objects between them.
  for (int i = 2; i < levels; ++i) deep = AmfObject(AmfKey("x") + deep);
  Bytes info = AmfKey("level") + Amf("status") + AmfKey("code") + Amf(code);
  // The nested part follows the code, so the scanner has already seen both strings when it meets a
  // level that is too deep.
  if (levels > 1) info = info + AmfKey("deep") + deep;
  return Amf("onStatus") + AmfNumber() + Bytes{5} + AmfObject(info);
}
// What a server sends first: chunk size, window, peer bandwidth, stream begin.
Bytes RtmpControl() {
  // Each body has a length that its type allows: 4, 4, 5 and 6 bytes. With their headers the four
  // messages take 67 bytes, which is above the agent's minimum of 32.
  return RtmpMessage(1, Be32(4096), 2) + RtmpMessage(5, Be32(5000000), 2) +
         RtmpMessage(6, Be32(5000000) + Bytes{2}, 2) + RtmpMessage(4, Be16(0) + Be32(1), 2);
}

TEST_F(ContainerAgentsTest, RtmpMessagesAndOnStatus) {
  const Bytes play = RtmpControl() + RtmpMessage(20, OnStatus("NetStream.Play.Start"));
  Bytes format3 = play;
  // 0xC2 turns the first chunk into format 3 on stream 2. It then has no type or length, and the
  // agent refuses it even though more data is announced.
  format3[0] = 0xC2;
  // "NetStream.Play." has 15 characters and one more is needed, so the bare prefix does not count.
  // Strings in an array do not count either. A command with a bad marker or a 33rd level gives the
  // same answer as data that ends, whereas a wrong length for a control message or a type of 0 is
  // refused at once. The two strings may arrive in separate messages and in any order.
  struct Row {
    const char* name;
    Bytes data;
    RunMode mode;
    AgentRun expected;
  } rows[] = {
      {"play start", play, {}, Ok(kRtmp, 100)},
      {"stream not found", RtmpControl() + RtmpMessage(20, OnStatus("NetStream.Play.StreamNotFound")), {}, Ok(kRtmp, 100)},
      {"32 levels", RtmpControl() + RtmpMessage(20, OnStatus("NetStream.Play.Start", 32)), {}, Ok(kRtmp, 100)},
      {"33 levels, more", RtmpControl() + RtmpMessage(20, OnStatus("NetStream.Play.Start", 33)), kMore, Code(kShort)},
      {"33 levels", RtmpControl() + RtmpMessage(20, OnStatus("NetStream.Play.Start", 33)), {}, Code(kNo)},
      {"first chunk of format 3", format3, kMore, Code(kNo)},
      {"no play code", RtmpControl() + RtmpMessage(20, OnStatus("NetStream.Publish.Start")), kMore, Code(kShort)},
      {"code too short", RtmpControl() + RtmpMessage(20, OnStatus("NetStream.Play.")), {}, Code(kNo)},
      {"code in an array", RtmpControl() + RtmpMessage(20, Amf("onStatus") + Bytes{10} + Be32(1) + Amf("NetStream.Play.Start")),
       kMore, Code(kShort)},
      {"code before, status after", RtmpControl() + RtmpMessage(20, Amf("NetStream.Play.Reset")) +
                                        RtmpMessage(20, Amf("onStatus")), {}, Ok(kRtmp, 100)},
      {"chunk size of 3 bytes", RtmpMessage(1, Be24(4096)) + play, {}, Code(kNo)},
      {"message type 0", RtmpMessage(0, Zeros(4)) + play, {}, Code(kNo)},
      {"unknown AMF0 marker", RtmpControl() + RtmpMessage(20, Bytes{4} + OnStatus("NetStream.Play.Start")), kMore, Code(kShort)},
      {"message cut", Prefix(play, play.size() - 1), kMore, Code(kShort)},
      {"31 bytes", Prefix(play, 31), kMore, Code(kShort)},
  };
  for (const Row& row : rows) EXPECT_EQ(RunData(rtmp_.get(), row.data, row.mode), row.expected) << row.name;
  // With some other format wanted the agent gives up before it reads a chunk.
  EXPECT_EQ(RunData(rtmp_.get(), play, {}, {0x12345678}), Code(kNo));
  // Once 4096 bytes came, more data is not asked for.
  const Bytes long_stream = RtmpControl() + RtmpMessage(9, Zeros(5000));
  // Both prefixes end inside the video message, so one byte of difference in size alone turns the
  // request for more data into no match.
  EXPECT_EQ(RunData(rtmp_.get(), Prefix(long_stream, 4096), kMore), Code(kNo));
  EXPECT_EQ(RunData(rtmp_.get(), Prefix(long_stream, 4095), kMore), Code(kShort));
}

// "onStatus" counts at the top level only, while the play code counts inside plain and typed
// objects but not under marker 8, a keyed array. One row strings together the values that are
// skipped by a fixed or a stored length, to show that each leaves the reader at the next marker.
// The failing rows have a string of 9 bytes with 5 present, markers without a meaning here, and a
// key with nothing after it.
TEST_F(ContainerAgentsTest, RtmpScanCommandFlags) {
  struct Row {
    Bytes message;
    bool ok, on_status, play_status;
  } rows[] = {
      {OnStatus("NetStream.Play.Start"), true, true, true},
      {Amf("onStatus"), true, true, false},
      {AmfObject(AmfKey("a") + Amf("onStatus")), true, false, false},
      {AmfObject(AmfKey("a") + AmfObject(AmfKey("b") + Amf("NetStream.Play.Stop"))), true, false, true},
      {Bytes{8} + Be32(1) + AmfKey("c") + Amf("NetStream.Play.Stop"), true, false, false},
      {Bytes{16} + Be16(1) + Text("T") + AmfKey("c") + Amf("NetStream.Play.Stop") + Bytes{0, 0, 9}, true, false, true},
      {Bytes{11} + Zeros(10) + Bytes{12} + Be32(2) + Zeros(2) + Bytes{15} + Be32(0) + Bytes{7, 0, 1, 6, 13},
       true, false, false},
      {Bytes{2, 0, 9} + Text("onSta"), false, false, false},
      {Bytes{14}, false, false, false},
      {Bytes{17}, false, false, false},
      {Bytes{3, 0, 1, 'a'}, false, false, false},  // a property without its value
  };
  for (const Row& row : rows) {
    // The scanner sets the flags and does not clear them, so each row needs fresh ones.
    bool on_status = false, play_status = false;
    EXPECT_EQ(RtmpAgent::ScanCommand(ByteReader(row.message.data(), row.message.size()), on_status, play_status),
              row.ok)
        << row.message.size();
    // The flags are checked for the failing rows too, where nothing may have been set.
    EXPECT_EQ(on_status, row.on_status) << row.message.size();
    EXPECT_EQ(play_status, row.play_status) << row.message.size();
  }
}

// Every prefix, with more data announced and without, exact and not: the
// short-data answer or the partial verdict until the agent decides as it
// does over the whole file.
TEST_F(ContainerAgentsTest, EveryPrefixGivesTheShortDataOrPartialAnswer) {
  struct Row {
    IFormatAgent* agent;
    Bytes file;
  } rows[] = {
      {real_.get(), RmHeader() + RmProperties(2) + RmStream("audio/x") + RmStream("audio/y")},
      // Atoms before "ftyp" cut in the middle would end the walk unmatched.
      {quick_time_.get(), Ftyp("3gp6")},
      {quick_time_.get(), Atom("mdat", Zeros(16)) + Atom("moov", Atom("cmov", Zeros(8)))},
      {matroska_.get(), EbmlHeader("matroska") + Segment(Track(0xE1))},
      {asf_.get(), Asf(AsfExtension(AsfExtended(AsfStream(kAudioGuid))) + AsfObject(kOtherGuid, Zeros(8)))},
      {rtmp_.get(), RtmpControl() + RtmpMessage(20, OnStatus("NetStream.Play.Start", 3))},
  };
  for (const Row& row : rows) {
    const AgentRun whole = RunData(row.agent, row.file);
    // Stops the test if the whole file is not recognized, since every comparison with it would
    // then prove little.
    ASSERT_EQ(whole.code, 0);
    // Starts with no data at all and ends one byte before the whole file, each length in four
    // modes.
    for (std::size_t n = 0; n < row.file.size(); ++n)
      for (RunMode mode : {RunMode{0, 0}, RunMode{0, 1}, kMore, kMoreExact}) {
        const AgentRun run = RunData(row.agent, Prefix(row.file, n), mode);
        // Running out of data asks for more only if more was announced; otherwise it is no match.
        const bool short_answer = run == Code(mode.more ? kShort : kNo);
        // A first "mdat" beyond the data is a movie's data, before its index.
        const bool movie_data = run == Ok(kQuickTime, 33, kPartialOk);
        // A Matroska file before its tracks is taken for video.
        const bool before_tracks = !mode.exact && run == Ok(kMatroskaVideo, 66, kPartialOk);
        // An ASF header cut after its audio stream: 70, partial while more comes.
        const bool asf_cut = run == Ok(kAsfAudio, 70, mode.more ? kPartialOk : 0);
        // Below 30 bytes ASF needs more whatever was announced.
        const bool asf_short = row.agent == asf_.get() && n < 30 && run == Code(kShort);
        // The allowed answers are alternatives for all agents alike, so this shows that no prefix
        // gives a foreign format or an unexpected error, not which answer belongs to which length.
        EXPECT_TRUE(run == whole || short_answer || movie_data || before_tracks || asf_cut || asf_short)
            << "prefix " << n << ", more " << int(mode.more) << ", exact " << int(mode.exact) << ": "
            << ::testing::PrintToString(run);
      }
  }
}

// --- files made by ffmpeg ------------------------------------------------------

#define FF ZUN_FFMPEG
#define TONE ZUN_TONE
#define PATTERN ZUN_PATTERN
// Adjacent string literals join into one command line, so the two inputs and "-shortest", which
// ends the output with the shorter one, need no other glue.
#define AV PATTERN TONE "-shortest "

// Where a command has no "-f", ffmpeg chooses the container by the extension of the output name.
// The quotes around 'M4V ' and 'mqt ' keep the trailing space that belongs to the brand.
const ToolFile kToolFiles[] = {
    {"video.rm", FF AV "-c:v rv10 -c:a ac3 %s", kRealVideo},
    {"audio.rm", FF TONE "-c:a ac3 %s", kRealAudio},
    {"isom.mp4", FF AV "-c:v mpeg4 -c:a aac -brand isom %s", kMp4},
    {"avc1.mp4", FF AV "-c:v mpeg4 -c:a aac -brand avc1 %s", kMp4},
    {"m4v.mp4", FF AV "-c:v mpeg4 -c:a aac -brand 'M4V ' %s", kMp4},
    {"iso2.mp4", FF AV "-c:v mpeg4 -c:a aac -brand iso2 %s", kMp4},
    {"iso3.mp4", FF AV "-c:v mpeg4 -c:a aac -brand iso3 %s", kMp4},
    {"mp41.mp4", FF AV "-c:v mpeg4 -c:a aac -brand mp41 %s", kMp4},
    {"mp42.mp4", FF AV "-c:v mpeg4 -c:a aac -brand mp42 %s", kMp4},
    {"a.3gp", FF AV "-c:v mpeg4 -c:a aac -f 3gp %s", k3gpp},
    {"a.3g2", FF AV "-c:v mpeg4 -c:a aac -f 3g2 %s", k3gpp},
    {"3g2b.3g2", FF AV "-c:v mpeg4 -c:a aac -f 3g2 -brand 3g2b %s", k3gpp},
    {"3g2c.3g2", FF AV "-c:v mpeg4 -c:a aac -f 3g2 -brand 3g2c %s", k3gpp},
    {"3ge6.3gp", FF AV "-c:v mpeg4 -c:a aac -f 3gp -brand 3ge6 %s", k3gpp},
    {"3ge7.3gp", FF AV "-c:v mpeg4 -c:a aac -f 3gp -brand 3ge7 %s", k3gpp},
    {"3gg6.3gp", FF AV "-c:v mpeg4 -c:a aac -f 3gp -brand 3gg6 %s", k3gpp},
    {"3gp5.3gp", FF AV "-c:v mpeg4 -c:a aac -f 3gp -brand 3gp5 %s", k3gpp},
    {"3gp6.3gp", FF AV "-c:v mpeg4 -c:a aac -f 3gp -brand 3gp6 %s", k3gpp},
    {"3gs7.3gp", FF AV "-c:v mpeg4 -c:a aac -f 3gp -brand 3gs7 %s", k3gpp},
    {"a.f4v", FF AV "-c:v libx264 -c:a aac -f f4v %s", kF4v},
    {"a.mov", FF AV "-c:v mpeg4 -c:a aac %s", kQuickTime},
    {"mqt.mov", FF AV "-c:v mpeg4 -c:a aac -brand 'mqt ' %s", kQuickTime},
    {"video.mkv", FF AV "-c:v mpeg4 -c:a libvorbis %s", kMatroskaVideo},
    {"audio.mkv", FF TONE "-c:a libvorbis %s", kMatroskaAudio},
    {"video.asf", FF AV "-c:v wmv2 -c:a wmav2 %s", kAsfVideo},
    {"audio.asf", FF TONE "-c:a wmav2 %s", kAsfAudio},
};

TEST_F(ContainerAgentsTest, AgentsAndTheRootRecognizeFfmpegFiles) {
  // Without the tool the test is skipped and not failed, so the hand-built files above are the
  // only coverage on such a machine.
  if (!testing::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  // Exact mode: in the other the signature agent serves some of these
  // formats from their first bytes alone.
  auto recognizer = testing::ShippedIoRecognizer(services_.locator(), root_, true);
  ASSERT_TRUE(recognizer);
  for (const ToolFile& tool_file : kToolFiles) {
    const Bytes file = testing::MakeToolFile(dir_, tool_file.name, tool_file.command);
    // An empty result means that the file could not be made, which is kept apart from a file that
    // was not recognized.
    ASSERT_FALSE(file.empty()) << tool_file.name;
    auto io = testing::MakeMemoryIo(file);
    RecognitionInfo info;
    EXPECT_EQ(recognizer->RecognizeIO(nullptr, io.get(), &info, nullptr), 0) << tool_file.name;
    // The trace is added to the message because the wrong id alone does not show which agents were
    // asked.
    EXPECT_EQ(info.id, tool_file.format) << tool_file.name << "\n" << services_.tracer().Dump();
    // The agent itself over the bytes it asks for; the root may have chosen
    // a cheaper agent for the format (the signature agent's "ftyp3g").
    IFormatAgent* agent = tool_file.format == kRealAudio || tool_file.format == kRealVideo ? real_.get()
                          : tool_file.format == kMatroskaAudio || tool_file.format == kMatroskaVideo
                              ? matroska_.get()
                          : tool_file.format == kAsfAudio || tool_file.format == kAsfVideo ? asf_.get()
                                                                                          : quick_time_.get();
    // The agent gets at most the first 8192 bytes with no more announced, so it must reach full
    // confidence from the beginning of the file alone.
    EXPECT_EQ(RunData(agent, Prefix(file, 8192)), Ok(tool_file.format, 100)) << tool_file.name;
  }
}

// WebM's DocType is "webm": not Matroska to the agent, whatever the root
// then makes of it.
TEST_F(ContainerAgentsTest, WebmIsNotMatroska) {
  if (!testing::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const Bytes file = testing::MakeToolFile(dir_, "a.webm", FF AV "-c:v libvpx -c:a libvorbis %s");
  ASSERT_FALSE(file.empty());
  // The DocType has 4 characters where the agent demands the 8 of "matroska", so it answers before
  // it looks at any track.
  EXPECT_EQ(RunData(matroska_.get(), Prefix(file, 8192)), Code(kNo));
}

}  // namespace
}  // namespace zun::format_recognizer
