// The compound file agent over files of tools/compound_file and hand-laid
// images: each telling name, the template flag and the mini stream cutoff,
// looping directory, FAT and DIFAT chains, DIFAT sectors past the header's
// 109 entries, sector shifts, a directory past the data, the IO-mode sector
// budget; IO mode over streams that read short, fail to seek or fail at the
// end, agreeing with data mode.
#include "format_recognizer/compound_file/compound_file_agent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format_recognizer/testing/agent_test.h"
#include "tools/compound_file/compound_file_writer.h"

namespace zun::format_recognizer {
namespace {

using testing::AgentRun;
using testing::Params;
using tools::CompoundNode;
using tools::PutLe16;
using tools::PutLe32;

constexpr std::uint32_t kCompound = 0xBCB116DA, kWord = 0x7556BAE4, kTemplate = 0xF6853F23,
                        kBook = 0x56F0A357, kInstaller = 0xE4C7A405;
constexpr result_t kShort = results::kBufferTooSmall;
constexpr result_t kNone = results::kNotMatched;
constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;

std::vector<std::uint8_t> File(std::vector<CompoundNode> children) {
  return tools::WriteCompoundFile(CompoundNode::Storage(u"", std::move(children)));
}

std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t value = 0) {
  return std::vector<std::uint8_t>(size, value);
}

// A document stream whose header marks a template or not.
std::vector<std::uint8_t> WordStream(std::size_t size, bool template_flag) {
  auto data = Bytes(size);
  data[10] = template_flag ? 0x01 : 0x00;
  return data;
}

// A compound file laid out by hand: `sectors` sectors of 1 << shift bytes,
// the FAT sectors named in the header (and DIFAT sectors beyond 109), a
// chain of directory sectors; names are put into directory entries.
class Image {
 public:
  Image(std::uint16_t shift, std::uint64_t sectors) : shift_(shift) {
    bytes.assign(static_cast<std::size_t>((sectors + 1) << (shift <= 14 ? shift : 9)), 0);
    const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    PutLe16(bytes, 0x1A, shift == 12 ? 4 : 3);
    PutLe16(bytes, 0x1C, 0xFFFE);
    PutLe16(bytes, 0x1E, shift);
    PutLe16(bytes, 0x20, 6);
    PutLe32(bytes, 0x38, 4096);
    PutLe32(bytes, 0x3C, kEnd);
    PutLe32(bytes, 0x44, kEnd);
    for (int i = 0; i < 109; ++i) PutLe32(bytes, 0x4C + 4 * i, kFree);
  }
  std::uint32_t per_sector() const { return (1u << shift_) / 4; }
  std::uint64_t Offset(std::uint32_t sector) const { return (std::uint64_t{sector} + 1) << shift_; }
  // FAT sector number `index` lives in `sector` (the header's list).
  void FatSector(std::uint32_t index, std::uint32_t sector) {
    PutLe32(bytes, 0x4C + 4 * index, sector);
    fat_.resize(std::max<std::size_t>(fat_.size(), index + 1));
    fat_[index] = sector;
  }
  // The FAT entry of `sector`, through FAT sector `fat_.at(sector / per)`.
  void Link(std::uint32_t sector, std::uint32_t next) {
    PutLe32(bytes, Offset(fat_.at(sector / per_sector())) + 4 * (sector % per_sector()), next);
  }
  void KnownFat(std::uint32_t index, std::uint32_t sector) {
    fat_.resize(std::max<std::size_t>(fat_.size(), index + 1));
    fat_[index] = sector;
  }
  void Directory(std::uint32_t first) { PutLe32(bytes, 0x30, first); }
  void Name(std::uint32_t sector, std::uint32_t entry, std::u16string name) {
    const std::uint64_t at = Offset(sector) + 128ull * entry;
    for (std::size_t i = 0; i < name.size(); ++i) PutLe16(bytes, at + 2 * i, name[i]);
    PutLe16(bytes, at + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    bytes[at + 0x42] = 2;
  }
  std::vector<std::uint8_t> bytes;

 private:
  std::uint16_t shift_;
  std::vector<std::uint32_t> fat_;
};

// Three names of an installer database's compressed table names.
const std::u16string kInstallerNames[] = {u"\x4840\x3f3f\x4577", u"\x4840\x3b3f\x43f2",
                                          u"\x4840\x3f7f\x4164"};

using CompoundFileAgentTest = testing::AgentTest<CompoundFileAgent>;

TEST_F(CompoundFileAgentTest, EachTellingNameInDataAndIoMode) {
  struct Row {
    std::u16string name;
    AgentRun run;
  } rows[] = {
      {u"WordDocument", {0, {{kCompound, 100}, {kWord, 100}}}},
      {u"Book", {0, {{kCompound, 100}, {kBook, 100}}}},
      {u"Workbook", {0, {{kCompound, 100}, {kBook, 100}}}},
      {u"PowerPoint Document", {0, {{kCompound, 100}, {0x20F03A11, 100}}}},
      {u"Escher", {0, {{kCompound, 100}, {0xA9537B05, 100}}}},
      {u"__substg1.0_0037001F", {0, {{0xF3D1EBED, 100}}}},
      {u"VisioDocument", {0, {{0x7AABF6C6, 100}}}},
      // Only the whole name tells.
      {u"Workbook2", {kNone, {}}},
      {u"Books", {kNone, {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name.begin(), row.name.end()));
    ExpectEverywhere(File({CompoundNode::Stream(u"\x05SummaryInformation", Bytes(200)),
                           CompoundNode::Stream(row.name, Bytes(100))}),
                     row.run);
  }
  // Installer table names: the third decides.
  std::vector<CompoundNode> tables;
  for (const auto& name : kInstallerNames) tables.push_back(CompoundNode::Stream(name, Bytes(10)));
  ExpectEverywhere(File(tables), {0, {{kInstaller, 100}}});
  // Only wanted ids; the generic verdict alone when only it is wanted.
  const auto book = File({CompoundNode::Stream(u"Workbook", Bytes(100))});
  EXPECT_EQ(Data(book, 0, {kBook}), (AgentRun{0, {{kBook, 100}}}));
  EXPECT_EQ(Data(book, 0, {kCompound}), (AgentRun{0, {{kCompound, 100}}}));
  EXPECT_EQ(Data(book, 0, {kWord}), (AgentRun{kNone, {}}));
}

TEST_F(CompoundFileAgentTest, TemplateFlagIsReadOnlyAboveTheMiniStreamCutoff) {
  ExpectEverywhere(File({CompoundNode::Stream(u"WordDocument", WordStream(5000, true))}),
                   {0, {{kCompound, 100}, {kTemplate, 100}}});
  ExpectEverywhere(File({CompoundNode::Stream(u"WordDocument", WordStream(5000, false))}),
                   {0, {{kCompound, 100}, {kWord, 100}}});
  // Below the cutoff the stream is not read: a document whatever it says.
  ExpectEverywhere(File({CompoundNode::Stream(u"WordDocument", WordStream(4000, true))}),
                   {0, {{kCompound, 100}, {kWord, 100}}});
}

TEST_F(CompoundFileAgentTest, SectorShifts) {
  // 4096-byte sectors: sector n at (n + 1) * 4096.
  Image image(12, 3);
  image.FatSector(0, 0);
  image.Link(0, kFatSector);
  image.Link(1, kEnd);
  image.Directory(1);
  image.Name(1, 20, u"Book");
  ExpectEverywhere(image.bytes, {0, {{kCompound, 100}, {kBook, 100}}});
  // A shift past 14 (the largest, 65535, included) or below 9 is no compound file.
  for (std::uint16_t shift : {8, 15, 31, 32, 65535}) {
    SCOPED_TRACE(shift);
    auto bytes = image.bytes;
    PutLe16(bytes, 0x1E, shift);
    ExpectEverywhere(bytes, {kNone, {}});
  }
}

TEST_F(CompoundFileAgentTest, LoopingDirectoryAndFatChainsEnd) {
  Image image(9, 4);
  image.FatSector(0, 0);
  image.Link(0, kFatSector);
  image.Directory(1);
  image.Link(1, 2);
  image.Link(2, 1);  // back to the first
  image.Name(1, 0, kInstallerNames[0]);
  image.Name(2, 0, kInstallerNames[1]);
  // Two installer names and a loop: still an installer, each sector once.
  ExpectEverywhere(image.bytes, {0, {{kInstaller, 100}}});
  image.Link(2, 2);  // a sector linked to itself
  ExpectEverywhere(image.bytes, {0, {{kInstaller, 100}}});
  Image plain(9, 4);
  plain.FatSector(0, 0);
  plain.Directory(1);
  plain.Link(1, 1);
  ExpectEverywhere(plain.bytes, {kNone, {}});
  // A FAT sector that is its own directory sector: read as either.
  plain.Directory(0);
  ExpectEverywhere(plain.bytes, {kNone, {}});
}

// The first directory sector lies past what 109 FAT sectors cover, so that
// its FAT entry is found through a DIFAT sector.
TEST_F(CompoundFileAgentTest, DifatSectorsBeyondTheHeadersEntries) {
  const std::uint32_t per = 128;
  const std::uint32_t high = 109 * per + 5;
  Image image(9, high + 1);
  for (std::uint32_t i = 0; i < 109; ++i) image.FatSector(i, 1 + i);  // sectors 1..109
  const std::uint32_t difat = 200, fat_of_high = 201;
  PutLe32(image.bytes, 0x44, difat);
  PutLe32(image.bytes, image.Offset(difat), fat_of_high);
  PutLe32(image.bytes, image.Offset(difat) + 4 * 127, kEnd);
  image.KnownFat(109, fat_of_high);
  image.Directory(high);
  image.Link(high, 300);
  image.Link(300, kEnd);
  image.Name(300, 3, u"Workbook");
  ExpectEverywhere(image.bytes, {0, {{kCompound, 100}, {kBook, 100}}});

  // A sector whose FAT sector is the second of a DIFAT chain that loops.
  const std::uint32_t higher = (109 + 127) * per + 5;
  Image looping(9, higher + 1);
  PutLe32(looping.bytes, 0x44, difat);
  PutLe32(looping.bytes, looping.Offset(difat) + 4 * 127, difat);
  looping.Directory(higher);
  ExpectEverywhere(looping.bytes, {kNone, {}});
  // The same chain going on to a second DIFAT sector is followed.
  PutLe32(looping.bytes, looping.Offset(difat) + 4 * 127, difat + 1);
  PutLe32(looping.bytes, looping.Offset(difat + 1), fat_of_high);
  looping.KnownFat(236, fat_of_high);
  looping.Link(higher, 300);
  looping.Link(300, kEnd);
  looping.Name(300, 0, u"Book");
  ExpectEverywhere(looping.bytes, {0, {{kCompound, 100}, {kBook, 100}}});
}

TEST_F(CompoundFileAgentTest, DirectoryBeyondTheData) {
  // A 2 MB file whose directory lies at its end.
  const std::uint32_t sectors = 4096;
  Image image(9, sectors);
  for (std::uint32_t i = 0; i < sectors / 128; ++i) image.FatSector(i, i);
  image.Directory(sectors - 1);
  image.Link(sectors - 1, kEnd);
  image.Name(sectors - 1, 0, u"Book");
  ExpectEverywhere(image.bytes, {0, {{kCompound, 100}, {kBook, 100}}});

  const std::vector<std::uint8_t> part(image.bytes.begin(), image.bytes.begin() + 600 * 1024);
  EXPECT_EQ(Data(part, 1), (AgentRun{kShort, {}}));
  EXPECT_EQ(Data(part, 0), (AgentRun{kNone, {}}));
  const std::vector<std::uint8_t> megabyte(image.bytes.begin(), image.bytes.begin() + 1048576);
  EXPECT_EQ(Data(megabyte, 1), (AgentRun{0, {{kCompound, 45}, {kInstaller, 40}}}));
  EXPECT_EQ(Data(megabyte, 1, {kCompound}), (AgentRun{0, {{kCompound, 45}}}));
  // A stream that ends there has no more to give.
  for (const AgentRun& run : Streams(megabyte)) EXPECT_EQ(run, (AgentRun{kNone, {}}));
  // Installer names seen before the data ends: a lower confidence.
  Image installer(9, sectors);
  for (std::uint32_t i = 0; i < sectors / 128; ++i) installer.FatSector(i, i);
  installer.Directory(100);
  installer.Link(100, sectors - 1);
  installer.Name(100, 0, kInstallerNames[0]);
  const std::vector<std::uint8_t> start(installer.bytes.begin(), installer.bytes.begin() + 600 * 1024);
  EXPECT_EQ(Data(start, 1), (AgentRun{0, {{kInstaller, 90}}}));
}

// 32 MiB whose directory runs through every sector, the telling name in the
// last: data mode finds it, IO mode stops at its budget of sectors.
TEST_F(CompoundFileAgentTest, IoModeStopsAtItsSectorBudget) {
  const std::uint32_t sectors = (32u << 20) / 512 - 1;
  const std::uint32_t fat_sectors = (sectors + 127) / 128;
  Image image(9, sectors);
  // FAT sectors first, 109 from the header, the rest through DIFAT sectors.
  const std::uint32_t difat_count = (fat_sectors - 109 + 126) / 127;
  const std::uint32_t first_difat = fat_sectors;
  PutLe32(image.bytes, 0x2C, fat_sectors);
  PutLe32(image.bytes, 0x44, first_difat);
  for (std::uint32_t i = 0; i < fat_sectors; ++i) {
    if (i < 109) {
      image.FatSector(i, i);
    } else {
      const std::uint32_t k = i - 109;
      PutLe32(image.bytes, image.Offset(first_difat + k / 127) + 4 * (k % 127), i);
      image.KnownFat(i, i);
    }
  }
  for (std::uint32_t d = 0; d < difat_count; ++d)
    PutLe32(image.bytes, image.Offset(first_difat + d) + 4 * 127,
            d + 1 < difat_count ? first_difat + d + 1 : kEnd);
  const std::uint32_t first_directory = first_difat + difat_count;
  image.Directory(first_directory);
  for (std::uint32_t s = first_directory; s + 1 < sectors; ++s) image.Link(s, s + 1);
  image.Link(sectors - 1, kEnd);
  image.Name(sectors - 1, 2, u"Book");
  EXPECT_EQ(Data(image.bytes), (AgentRun{0, {{kCompound, 100}, {kBook, 100}}}));
  for (const AgentRun& run : Streams(image.bytes)) EXPECT_EQ(run, (AgentRun{kNone, {}}));
}

TEST_F(CompoundFileAgentTest, IoFailuresAndShortData) {
  const auto file = File({CompoundNode::Stream(u"Workbook", Bytes(100))});
  auto seekless = Stream(file);
  seekless->fail_seek = true;
  EXPECT_EQ(Io(seekless.get()), (AgentRun{kNone, {}}));
  // The file starts where the stream stands.
  std::vector<std::uint8_t> shifted(777, 0x41);
  shifted.insert(shifted.end(), file.begin(), file.end());
  auto later = Stream(shifted);
  later->Seek(0, 777, nullptr);
  EXPECT_EQ(Io(later.get()), (AgentRun{0, {{kCompound, 100}, {kBook, 100}}}));
  const std::vector<std::uint8_t> header(file.begin(), file.begin() + 511);
  auto cut = Stream(header);
  EXPECT_EQ(Io(cut.get()), (AgentRun{kNone, {}}));
  EXPECT_EQ(Data(header, 0), (AgentRun{kShort, {}}));
  EXPECT_EQ(Data({0xD0, 0xCF, 0x11}, 0), (AgentRun{kShort, {}}));
  EXPECT_EQ(Data(Bytes(600, 0x42), 0), (AgentRun{kNone, {}}));
  // The older signature.
  auto old = file;
  const std::uint8_t signature[8] = {0x0E, 0x11, 0xFC, 0x0D, 0xD0, 0xCF, 0x11, 0xE0};
  std::copy(std::begin(signature), std::end(signature), old.begin());
  ExpectEverywhere(old, {0, {{kCompound, 100}, {kBook, 100}}});
}

}  // namespace
}  // namespace zun::format_recognizer
