// The executable, class-file and disc-image agents: PE images laid out here
// (each kind, the IL flags, resource-only images, a CLR header address that
// wraps, DOS-only and odd headers) and made by mingw-w64, class files from
// javac, crafted disc images; IO mode over the streams of the agent fixture.
#include "format_recognizer/executable/executable_agents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "format_recognizer/testing/agent_test.h"

namespace zun::format_recognizer {
namespace {

namespace fst = filesystem_services::testing;
using testing::AgentRun;

constexpr std::uint32_t kMz = 0xF0033BAD, kPe = 0xEF620987, kNotDll = 0x721343EB,
                        kApplication = 0xE0242A0C, kDll = 0x24A3462D, kClr = 0xC22C8445,
                        kIlOnly = 0x71C08127, kIlLibrary = 0x42A68202, kResourceOnly = 0xD5E87558;
constexpr result_t kShort = results::kBufferTooSmall;
constexpr result_t kNone = results::kNotMatched;

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

struct Section {
  std::uint32_t virtual_address = 0x1000, virtual_size = 0x200, raw = 0x200;
  std::uint32_t flags = 0x60000020;  // code, executable, readable
};

// A PE image: DOS header, PE header at 0x80, optional header (PE32 unless
// `plus`), sections, and a CLR header at file offset 0x208 when `clr_flags`.
struct PeImage {
  std::uint16_t characteristics = 0x0102;  // executable image, 32-bit
  std::uint16_t subsystem = 3;
  std::uint16_t magic = 0x10B;
  std::uint32_t entry_point = 0x1000;
  std::vector<std::pair<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>> directories;
  std::vector<Section> sections = {Section{}};
  std::uint32_t clr_flags = 0;  // with a CLR directory at 0x1008, 72 bytes
  std::uint32_t clr_address = 0x1008;

  Bytes Build() const {
    Bytes b(0x400, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put16(b, 0x18, 0x40);
    Put32(b, 0x3C, 0x80);
    Put32(b, 0x80, 0x00004550);
    Put16(b, 0x84, magic == 0x20B ? 0x8664 : 0x14C);
    Put16(b, 0x86, static_cast<std::uint16_t>(sections.size()));
    const std::uint16_t optional_size = magic == 0x20B ? 240 : 224;
    Put16(b, 0x94, optional_size);
    Put16(b, 0x96, characteristics);
    const std::size_t optional = 0x98;
    Put16(b, optional, magic);
    Put32(b, optional + 16, entry_point);
    Put16(b, optional + 68, subsystem);
    const std::size_t array = optional + (magic == 0x20B ? 112 : 96);
    Put32(b, array - 4, 16);
    for (const auto& [index, d] : directories) {
      Put32(b, array + 8 * index, d.first);
      Put32(b, array + 8 * index + 4, d.second);
    }
    if (clr_flags) {
      Put32(b, array + 8 * 14, clr_address);
      Put32(b, array + 8 * 14 + 4, 72);
      Put32(b, 0x208, 72);
      Put32(b, 0x208 + 16, clr_flags);
    }
    std::size_t at = optional + optional_size;
    for (const Section& s : sections) {
      Put32(b, at + 8, s.virtual_size);
      Put32(b, at + 12, s.virtual_address);
      Put32(b, at + 16, 0x200);
      Put32(b, at + 20, s.raw);
      Put32(b, at + 36, s.flags);
      at += 40;
    }
    return b;
  }
};

using ExecutableAgentTest = testing::AgentTest<ExecutableAgent>;

TEST_F(ExecutableAgentTest, EachKindOfImage) {
  PeImage console;
  PeImage gui = console;
  gui.subsystem = 2;
  PeImage native = console;
  native.subsystem = 1;
  PeImage unmarked = console;
  unmarked.characteristics = 0x0100;
  PeImage dll = console;
  dll.characteristics = 0x2102;
  PeImage plus = console;
  plus.magic = 0x20B;
  PeImage il = console;
  il.clr_flags = 0x1;
  PeImage il_library = dll;
  il_library.clr_flags = 0x5;
  il_library.magic = 0x20B;
  PeImage resources = dll;
  resources.entry_point = 0;
  resources.sections = {Section{0x1000, 0x200, 0x200, 0x40000040}};
  PeImage imports = resources;
  imports.directories = {{1, {0x1100, 40}}};
  PeImage other_magic = console;
  other_magic.magic = 0x107;
  other_magic.clr_flags = 0x1;
  struct Row {
    const char* what;
    PeImage image;
    testing::Chain chain;
  } rows[] = {
      {"console", console, {{kPe, 100}, {kNotDll, 100}, {kApplication, 100}}},
      {"gui", gui, {{kPe, 100}, {kNotDll, 100}, {kApplication, 100}}},
      {"native", native, {{kPe, 100}, {kNotDll, 100}}},
      {"not marked executable", unmarked, {{kPe, 100}, {kNotDll, 100}}},
      {"dll", dll, {{kPe, 100}, {kDll, 100}}},
      {"pe32+", plus, {{kPe, 100}, {kNotDll, 100}, {kApplication, 100}}},
      {"il only", il, {{kPe, 100}, {kIlOnly, 100}, {kClr, 100}, {kNotDll, 100}, {kApplication, 100}}},
      {"il library", il_library, {{kPe, 100}, {kIlLibrary, 100}, {kIlOnly, 100}, {kClr, 100}, {kDll, 100}}},
      {"resources only", resources, {{kPe, 100}, {kResourceOnly, 100}, {kDll, 100}}},
      {"resources and imports", imports, {{kPe, 100}, {kDll, 100}}},
      // No subsystem and no directories from an unknown optional header.
      {"other magic", other_magic, {{kPe, 100}, {kNotDll, 100}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ExpectEverywhere(row.image.Build(), {0, row.chain});
  }
  // Only what is wanted; a PE whose kinds are not wanted is an MZ file.
  const Bytes image = dll.Build();
  EXPECT_EQ(Data(image, 0, {kPe, kDll, kNotDll}), (AgentRun{0, {{kPe, 100}, {kDll, 100}}}));
  EXPECT_EQ(Data(image, 0, {kMz}), (AgentRun{0, {{kMz, 100}}}));
  EXPECT_EQ(Data(image, 0, {kApplication}), (AgentRun{kNone, {}}));
}

TEST_F(ExecutableAgentTest, DosOnlyAndOddHeaders) {
  Bytes dos_only(0x100, 0);
  dos_only[0] = 'M';
  dos_only[1] = 'Z';
  Put16(dos_only, 0x18, 0x1C);
  ExpectEverywhere(dos_only, {0, {{kMz, 100}}});
  // Not a multiple of 4.
  Bytes odd = PeImage{}.Build();
  Put32(odd, 0x3C, 0x82);
  ExpectEverywhere(odd, {0, {{kMz, 100}}});
  // Only the low 16 bits of the offset count.
  Bytes high = PeImage{}.Build();
  Put32(high, 0x3C, 0x00010080);
  ExpectEverywhere(high, {0, {{kPe, 100}, {kNotDll, 100}, {kApplication, 100}}});
  Bytes no_sections = PeImage{}.Build();
  Put16(no_sections, 0x86, 0);
  ExpectEverywhere(no_sections, {0, {{kMz, 100}}});
  Bytes short_optional = PeImage{}.Build();
  Put16(short_optional, 0x94, 69);
  ExpectEverywhere(short_optional, {0, {{kMz, 100}}});
  // The PE header past the data: the short-data answer; an IO has no more.
  Bytes far = PeImage{}.Build();
  Put32(far, 0x3C, 0xFFF0);
  EXPECT_EQ(Data(far, 1), (AgentRun{kShort, {}}));
  ExpectEverywhere(far, {kNone, {}});
  ExpectEverywhere({'M', 'Z', 0}, {kNone, {}});
  EXPECT_EQ(Data({'Z', 'M', 0}, 1), (AgentRun{kNone, {}}));
  EXPECT_EQ(Data({'M'}, 1), (AgentRun{kShort, {}}));
}

TEST_F(ExecutableAgentTest, AStartOfAnImageWhileMoreIsComing) {
  const Bytes image = PeImage{}.Build();
  const Bytes start(image.begin(), image.begin() + 40);
  EXPECT_EQ(Data(start, 1, {kPe}), (AgentRun{kPartialOk, {{kPe, 75}}}));
  EXPECT_EQ(Data(start, 0, {kPe}), (AgentRun{kNone, {}}));
  AgentParams exact = testing::Params({kPe}, 1);
  exact.exactMode = 1;
  EXPECT_EQ(testing::RunAgent(agent_.get(), start, exact), (AgentRun{kShort, {}}));
  // Cut inside the section table, which a resource-only image's check
  // walks: no guess, more data.
  PeImage resources;
  resources.entry_point = 0;
  const Bytes whole = resources.Build();
  const Bytes table(whole.begin(), whole.begin() + 0x190);
  EXPECT_EQ(Data(table, 1), (AgentRun{kShort, {}}));
}

// A section whose pointer to raw data is near 4 GiB: the CLR header's
// offset is past the data in 64 bits (in 32 bits it would wrap to the DOS
// header, whose bytes then pass as the CLR flags).
TEST_F(ExecutableAgentTest, ClrHeaderOffsetsDoNotWrap) {
  PeImage image;
  image.clr_flags = 0x1;
  image.sections = {Section{0x1000, 0x1000, 0xFFFFF008, 0x60000020}};
  image.clr_address = 0x1FF8;
  Bytes bytes = image.Build();
  Put32(bytes, 16, 0x5);  // what the wrapped offset would read as flags
  EXPECT_EQ(Data(bytes, 1), (AgentRun{kShort, {}}));
  ExpectEverywhere(bytes, {kNone, {}});
  // The CLR header right at the end of the data.
  image.sections = {Section{0x1000, 0x200, 0x400 - 0x1008 + 0x1000, 0x60000020}};
  image.clr_address = 0x1008;
  bytes = image.Build();
  ExpectEverywhere(bytes, {kNone, {}});
  bytes.resize(0x400 + 20);
  Put32(bytes, 0x400 + 16, 0x4);
  ExpectEverywhere(bytes, {0, {{kPe, 100}, {kIlLibrary, 100}, {kClr, 100}, {kNotDll, 100}, {kApplication, 100}}});
}

TEST_F(ExecutableAgentTest, ImagesOfMingw) {
  fst::TempDir dir;
  const std::string source = "int main(void) { return 0; }\nint __declspec(dllexport) f(void) { return 1; }\n";
  fst::WriteFileBytes(dir.Path("main.c"), Bytes(source.begin(), source.end()));
  const std::string cd = "cd '" + dir.path() + "' && ";
  for (const char* compiler : {"x86_64-w64-mingw32-gcc", "i686-w64-mingw32-gcc"}) {
    SCOPED_TRACE(compiler);
    ASSERT_EQ(fst::RunCommand(cd + compiler + " -o app.exe main.c && " + compiler +
                              " -shared -o lib.dll main.c"),
              0);
    ExpectEverywhere(fst::ReadFileBytes(dir.Path("app.exe")),
                     {0, {{kPe, 100}, {kNotDll, 100}, {kApplication, 100}}});
    ExpectEverywhere(fst::ReadFileBytes(dir.Path("lib.dll")), {0, {{kPe, 100}, {kDll, 100}}});
  }
}

using CafeBabeAgentTest = testing::AgentTest<CafeBabeAgent>;

TEST_F(CafeBabeAgentTest, ClassFilesAndMultiArchitectureImages) {
  EXPECT_EQ(Data({0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 2}), (AgentRun{0, {{0x51D5C2E0, 100}}}));
  EXPECT_EQ(Data({0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 20}), (AgentRun{0, {{0x51D5C2E0, 100}}}));
  EXPECT_EQ(Data({0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 0x32}), (AgentRun{0, {{0xD716CC51, 100}}}));
  EXPECT_EQ(Data({0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 0x32}, 0, {0x51D5C2E0}), (AgentRun{kNone, {}}));
  EXPECT_EQ(Data({0xCA, 0xFE, 0xBA, 0xBE, 0, 0}, 1), (AgentRun{kShort, {}}));
  EXPECT_EQ(Data({0xCA, 0xFE, 0xBA, 0xBE, 0, 0}, 0), (AgentRun{kNone, {}}));
  EXPECT_EQ(Data({0xCA, 0xFE, 0xBA}, 1), (AgentRun{kShort, {}}));
  EXPECT_EQ(Data({0xCA, 0xFE, 0xBA, 0xBF, 0, 0, 0, 2}, 1), (AgentRun{kNone, {}}));

  fst::TempDir dir;
  const std::string source = "public class Hello { }\n";
  fst::WriteFileBytes(dir.Path("Hello.java"), Bytes(source.begin(), source.end()));
  ASSERT_EQ(fst::RunCommand("cd '" + dir.path() + "' && javac Hello.java 2>/dev/null"), 0);
  EXPECT_EQ(Data(fst::ReadFileBytes(dir.Path("Hello.class"))), (AgentRun{0, {{0xD716CC51, 100}}}));
}

using DiscImageAgentTest = testing::AgentTest<DiscImageAgent>;

Bytes Disc(std::size_t size, const char* first, const char* second = "\0\0\0\0\0") {
  Bytes b(size, 0);
  for (int i = 0; i < 5; ++i) {
    if (32769 + i < size) b[32769 + i] = static_cast<std::uint8_t>(first[i]);
    if (34817 + i < size) b[34817 + i] = static_cast<std::uint8_t>(second[i]);
  }
  return b;
}

TEST_F(DiscImageAgentTest, VolumeDescriptorIdentifiers) {
  for (const char* id : {"BEA01", "BOOT2", "CD001", "CDW02", "NSR02", "NSR03", "TEA01"}) {
    SCOPED_TRACE(id);
    ExpectEverywhere(Disc(40000, id, id), {0, {{0x19E63EC9, 100}}});
  }
  for (const char* id : {"CD002", "cd001", "ACD01", "NSR04"}) {
    SCOPED_TRACE(id);
    ExpectEverywhere(Disc(40000, id, "CD001"), {kNone, {}});
  }
  ExpectEverywhere(Disc(40000, "CD001", "XXXXX"), {0, {{0x19E63EC9, 90}}});
  // Sector 17 not in the data: 90, partial while more comes.
  const Bytes part = Disc(33000, "CD001");
  EXPECT_EQ(Data(part, 1), (AgentRun{kPartialOk, {{0x19E63EC9, 90}}}));
  ExpectEverywhere(part, {0, {{0x19E63EC9, 90}}});
  // The identifier itself cut short.
  const Bytes cut = Disc(32772, "CD001");
  EXPECT_EQ(Data(cut, 1), (AgentRun{kShort, {}}));
  ExpectEverywhere(cut, {kNone, {}});
  auto seekless = Stream(Disc(40000, "CD001", "CD001"));
  seekless->fail_seek = true;
  EXPECT_EQ(Io(seekless.get()), (AgentRun{kNone, {}}));
}

}  // namespace
}  // namespace zun::format_recognizer
