// The cabinet agent over cabinets that gcab writes at test time: the note,
// form template and signed database packages by their first names, a
// database signed by osslsigncode under the test PKI, the signedData check
// on crafted blocks, small cabinets whose last entry lies near their end,
// and IO mode over streams that read short, fail to seek or fail at the end.
#include "format_recognizer/cabinet/office_container_agent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "format_recognizer/testing/agent_test.h"

namespace zun::format_recognizer {
namespace {

namespace fst = filesystem_services::testing;
using testing::AgentRun;
using testing::Params;

constexpr std::uint32_t kCabinet = 0x1234B771, kSignedDatabase = 0x47AD5662,
                        kNotePackage = 0x6CBA4603, kFormTemplate = 0x90E032D2;
constexpr result_t kShort = results::kBufferTooSmall;
constexpr result_t kNone = results::kNotMatched;

void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A cabinet of the files named, each holding `content`, in that order.
std::vector<std::uint8_t> Cabinet(const std::vector<std::string>& names,
                                  const std::string& content = "") {
  fst::TempDir dir;
  std::string command = "cd '" + dir.path() + "' && gcab -c -n out.cab";
  for (const std::string& name : names) {
    fst::WriteFileBytes(dir.Path(name), std::vector<std::uint8_t>(content.begin(), content.end()));
    command += " '" + name + "'";
  }
  EXPECT_EQ(fst::RunCommand(command), 0) << command;
  return fst::ReadFileBytes(dir.Path("out.cab"));
}

using OfficeContainerAgentTest = testing::AgentTest<OfficeContainerAgent>;

TEST_F(OfficeContainerAgentTest, PackagesByTheirFirstNames) {
  const std::vector<std::string> seven = {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "6.txt", "7.txt"};
  auto with_eighth = seven;
  with_eighth.push_back("view.xsf");
  auto with_seventh = seven;
  with_seventh[6] = "view.xsf";
  struct Row {
    std::vector<std::string> names;
    AgentRun run;
  } rows[] = {
      {{"Section.one", "b.txt"}, {0, {{kNotePackage, 100}}}},
      {{"Open Notebook.onetoc2"}, {0, {{kNotePackage, 100}}}},
      {{"a.txt", "Section.one"}, {0, {{kCabinet, 100}}}},
      {{"Section.ONE"}, {0, {{kCabinet, 100}}}},
      {{"manifest.txt", "template.xsf"}, {0, {{kFormTemplate, 100}}}},
      {with_seventh, {0, {{kFormTemplate, 100}}}},
      {with_eighth, {0, {{kCabinet, 100}}}},
      {{"plain.txt"}, {0, {{kCabinet, 100}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names[0] + " of " + std::to_string(row.names.size()));
    // Some content, so that the entries are followed by the folder's data.
    ExpectEverywhere(Cabinet(row.names, std::string(400, 'x')), row.run);
  }
  const auto note = Cabinet({"Section.one"});
  EXPECT_EQ(Data(note, 0, {kCabinet}), (AgentRun{kNone, {}}));
  EXPECT_EQ(Data(note, 0, {kNotePackage}), (AgentRun{0, {{kNotePackage, 100}}}));
  EXPECT_EQ(Data(Cabinet({"a.txt"}), 0, {kNotePackage}), (AgentRun{kNone, {}}));
}

// Empty files: the cabinet ends with its last entry, closer than a window.
TEST_F(OfficeContainerAgentTest, SmallCabinetsWhoseLastEntryLiesNearTheirEnd) {
  const auto form = Cabinet({"a.txt", "form.xsf"});
  ASSERT_LT(form.size(), 277u);
  ExpectEverywhere(form, {0, {{kFormTemplate, 100}}});
  ExpectEverywhere(Cabinet({"n.one"}), {0, {{kNotePackage, 100}}});
  ExpectEverywhere(Cabinet({"a", "b"}), {0, {{kCabinet, 100}}});
  // The last name cut before its terminator: more data in data mode, a
  // plain cabinet through an IO that has no more.
  auto cut = form;
  cut.pop_back();
  EXPECT_EQ(Data(cut, 0), (AgentRun{kShort, {}}));
  ExpectIo(cut, {0, {{kCabinet, 100}}});
  // A whole window without a terminator.
  auto unterminated = Cabinet({std::string(200, 'n') + ".txt"}, std::string(400, 'x'));
  for (std::size_t i = 0x2C + 16; i < 0x2C + 16 + 261; ++i) unterminated[i] = 'n';
  ExpectEverywhere(unterminated, {0, {{kCabinet, 100}}});
}

TEST_F(OfficeContainerAgentTest, SignedDatabaseNeedsTheSignedDataBlock) {
  auto database = Cabinet({"Northwind.accdb"}, std::string(300, 'd'));
  // Unsigned: data mode asks for the block past the data; an IO has none.
  EXPECT_EQ(Data(database, 0), (AgentRun{kShort, {}}));
  ExpectIo(database, {0, {{kCabinet, 100}}});
  struct Row {
    std::vector<std::uint8_t> block;
    bool signed_data;
  } rows[] = {
      {{0x30, 0x82, 0x01, 0x00, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02, 0xA0, 0x82}, true},
      {{0x30, 0x81, 0x90, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02, 0xA0, 0x81, 0x80}, true},
      {{0x30, 0x20, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02, 0xA0, 0x81, 0x80, 0x00}, true},
      // signedData's neighbour, data (1.2.840.113549.1.7.1).
      {{0x30, 0x82, 0x01, 0x00, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01, 0xA0, 0x82}, false},
      {{0x31, 0x82, 0x01, 0x00, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02, 0xA0, 0x82}, false},
      // A length of eight bytes leaves no room for the identifier.
      {{0x30, 0x88, 1, 2, 3, 4, 5, 6, 7, 8, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.signed_data);
    auto file = database;
    file.insert(file.end(), row.block.begin(), row.block.end());
    const AgentRun expected{0, {{row.signed_data ? kSignedDatabase : kCabinet, 100}}};
    ExpectEverywhere(file, expected);
  }
  // ".accde" too, but not with a second file.
  auto compiled = Cabinet({"App.accde"});
  compiled.insert(compiled.end(), rows[0].block.begin(), rows[0].block.end());
  ExpectEverywhere(compiled, {0, {{kSignedDatabase, 100}}});
  auto two = Cabinet({"Northwind.accdb", "readme.txt"});
  two.insert(two.end(), rows[0].block.begin(), rows[0].block.end());
  ExpectEverywhere(two, {0, {{kCabinet, 100}}});

  // The first megabyte of a package whose cabinet is longer, more to come.
  auto large = database;
  PutLe32(large, 8, 3u << 20);
  large.resize(1048576);
  EXPECT_EQ(Data(large, 1), (AgentRun{kPartialOk, {{kSignedDatabase, 50}}}));
  large.pop_back();
  EXPECT_EQ(Data(large, 1), (AgentRun{kShort, {}}));
}

TEST_F(OfficeContainerAgentTest, DatabaseSignedByOsslsigncode) {
  ZUN_REQUIRE_SIGNING_TOOLS();
  const fst::SigningFixture& pki = fst::GetSigningFixture();
  fst::TempDir dir;
  fst::WriteFileBytes(dir.Path("unsigned.cab"), Cabinet({"Northwind.accdb"}, std::string(5000, 'd')));
  const std::string command = "osslsigncode sign -certs '" + pki.Path("signer.crt") + "' -key '" +
                              pki.Path("signer.key") + "' -h sha256 -in '" +
                              dir.Path("unsigned.cab") + "' -out '" + dir.Path("signed.cab") +
                              "' >/dev/null";
  ASSERT_EQ(fst::RunCommand(command), 0) << command;
  ExpectEverywhere(fst::ReadFileBytes(dir.Path("signed.cab")), {0, {{kSignedDatabase, 100}}});
  ExpectIo(fst::ReadFileBytes(dir.Path("unsigned.cab")), {0, {{kCabinet, 100}}});
}

TEST_F(OfficeContainerAgentTest, BrokenHeadersAndStreams) {
  const auto cab = Cabinet({"a.txt", "form.xsf"}, "x");
  // The first entry said to lie near 4 GiB.
  auto far = cab;
  PutLe32(far, 16, 0xFFFFFFF0u);
  EXPECT_EQ(Data(far, 0), (AgentRun{kShort, {}}));
  ExpectIo(far, {0, {{kCabinet, 100}}});
  // Cabinet size near 4 GiB: the signature block's offset does not wrap.
  auto database = Cabinet({"x.accdb"});
  PutLe32(database, 8, 0xFFFFFFF8u);
  EXPECT_EQ(Data(database, 1), (AgentRun{kShort, {}}));
  ExpectIo(database, {0, {{kCabinet, 100}}});
  const std::vector<std::uint8_t> header(cab.begin(), cab.begin() + 35);
  EXPECT_EQ(Data(header, 0), (AgentRun{kShort, {}}));
  ExpectIo(header, {0, {{kCabinet, 100}}});
  EXPECT_EQ(Data({'M', 'S', 'C'}, 0), (AgentRun{kNone, {}}));
  EXPECT_EQ(Data({'M', 'S', 'C'}, 1), (AgentRun{kShort, {}}));
  EXPECT_EQ(Data({'M', 'S', 'C', 'E', 0}, 1), (AgentRun{kNone, {}}));
  auto seekless = Stream(cab);
  seekless->fail_seek = true;
  EXPECT_EQ(Io(seekless.get()), (AgentRun{0, {{kCabinet, 100}}}));
  auto foreign = Stream({'M', 'S', 'C'});
  EXPECT_EQ(Io(foreign.get()), (AgentRun{kNone, {}}));
}

}  // namespace
}  // namespace zun::format_recognizer
