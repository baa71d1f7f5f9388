// The ZIP package agent over archives that Python's zipfile writes at test
// time: the content-type variants with their verdict chains, OpenDocument
// and Java archives, plain ZIPs, the inflation cap, data descriptors found,
// missed and pointing past the data, and the more-data thresholds.
#include "format_recognizer/zip/zip_container_agent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format_recognizer/testing/agent_test.h"

namespace zun::format_recognizer {
namespace {

using testing::AgentRun;
using testing::Chain;
using testing::Params;

constexpr std::uint32_t kOoxml = 0x62F69FE6, kOoxmlMacro = 0x5595F36F, kZip = 0x3AA3D4CE,
                        kJar = 0x00529C9A, kOdt = 0x7168FACB;
constexpr result_t kShort = results::kBufferTooSmall;
constexpr result_t kNone = results::kNotMatched;

// A Python list of (name, bytes expression, compression) written in order.
std::vector<std::uint8_t> Zip(const std::string& entries, bool unseekable = false) {
  return testing::PythonOutput(
      "import io, sys, zipfile\n"
      "S, D = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED\n"
      "class Pipe(io.RawIOBase):\n"
      "    def __init__(self): self.b = bytearray()\n"
      "    def writable(self): return True\n"
      "    def write(self, d): self.b += d; return len(d)\n"
      "out = Pipe() if " + std::string(unseekable ? "True" : "False") + " else io.BytesIO()\n"
      "with zipfile.ZipFile(out, 'w') as z:\n"
      "    for name, data, method in [" + entries + "]:\n"
      "        z.writestr(zipfile.ZipInfo(name) if method == S else name, data, method)\n"
      "sys.stdout.buffer.write(bytes(out.b) if isinstance(out, Pipe) else out.getvalue())\n");
}

std::string ContentTypes(const std::string& body) {
  return "('[Content_Types].xml', b'''<?xml version=\"1.0\"?><Types>" + body + "</Types>''', D), "
         "('_rels/.rels', b'<Relationships/>', D)";
}

std::string Override(const std::string& type) {
  return "<Override PartName=\"/x.xml\" ContentType=\"" + type + "\"/>";
}

class ZipContainerAgentTest : public testing::AgentTest<ZipContainerAgent> {
 protected:
  AgentRun Run(const std::vector<std::uint8_t>& data, std::vector<std::uint32_t> wanted = {},
               std::uint8_t more = 0) {
    return Data(data, more, std::move(wanted));
  }
};

TEST_F(ZipContainerAgentTest, ContentTypeVariantsGiveTheSpecificVerdictUnderTheGenericOne) {
  const std::string word = "application/vnd.openxmlformats-officedocument.wordprocessingml";
  const std::string sheet = "application/vnd.openxmlformats-officedocument.spreadsheetml";
  const std::string slides = "application/vnd.openxmlformats-officedocument.presentationml";
  struct Row {
    std::string body;
    Chain chain;
  } rows[] = {
      {Override(word + ".document.main+xml"), {{kOoxml, 100}, {0x2BCE6658, 100}}},
      {Override(word + ".template.main+xml"), {{kOoxml, 100}, {0x2E4DE2CE, 100}}},
      {Override("application/vnd.ms-word.document.macroEnabled.main+xml") + Override(word + ".styles+xml"),
       {{kOoxmlMacro, 100}, {0x461382B3, 100}}},
      {Override("application/vnd.ms-word.template.macroEnabledTemplate.main+xml") +
           Override(word + ".styles+xml"),
       {{kOoxmlMacro, 100}, {0x43900625, 100}}},
      // "macroEnabled" counts anywhere, "template" only outside the defaults.
      {"<Default Extension=\"bin\" ContentType=\"macroEnabled template\"/>" +
           Override(word + ".document.main+xml"),
       {{kOoxmlMacro, 100}, {0x461382B3, 100}}},
      {Override(sheet + ".sheet.main+xml"), {{kOoxml, 100}, {0x79852277, 100}}},
      {Override(sheet + ".template.main+xml"), {{kOoxml, 100}, {0x36C4B4B0, 100}}},
      {Override("application/vnd.ms-excel.sheet.macroEnabled.main+xml") + Override(sheet + ".styles+xml"),
       {{kOoxmlMacro, 100}, {0x1458C69C, 100}}},
      {Override("application/vnd.ms-excel.sheet.binary.macroEnabled.main") + Override(sheet + ".styles+xml"),
       {{kOoxmlMacro, 100}, {0x84E7DB0D, 100}}},
      {Override("application/vnd.ms-excel.addin.macroEnabled.main+xml") + Override(sheet + ".styles+xml"),
       {{kOoxmlMacro, 100}, {0x6CACB64F, 100}}},
      {Override(slides + ".presentation.main+xml"), {{kOoxml, 100}, {0xE64CC64B, 100}}},
      {Override(slides + ".template.main+xml"), {{kOoxml, 100}, {0xF1362206, 100}}},
      {Override(slides + ".slideshow.main+xml"), {{kOoxml, 100}, {0xA90D508C, 100}}},
      {Override("application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml") +
           Override(slides + ".slide+xml"),
       {{kOoxmlMacro, 100}, {0xC4D0B467, 100}}},
      {Override("application/vnd.ms-powerpoint.template.macroEnabled.main+xml") +
           Override(slides + ".slide+xml"),
       {{kOoxmlMacro, 100}, {0x9CEBC6ED, 100}}},
      // Both families in the overrides: word processing wins.
      {Override(sheet + ".sheet.main+xml") + Override(word + ".document.main+xml"),
       {{kOoxml, 100}, {0x2BCE6658, 100}}},
      // A package of none of the three families keeps only the generic verdict.
      {Override("application/vnd.openxmlformats-officedocument.theme+xml"), {{kOoxml, 100}}},
      {Override("application/vnd.ms-package.xps-fixeddocumentsequence+xml"), {{0xD8CB0DC8, 100}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    EXPECT_EQ(Run(Zip(ContentTypes(row.body))), (AgentRun{0, row.chain}));
  }
}

TEST_F(ZipContainerAgentTest, OnlyWantedVerdictsAndNoPlainZipForAPackage) {
  const auto docx = Zip(ContentTypes(
      Override("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")));
  EXPECT_EQ(Run(docx, {0x2BCE6658}), (AgentRun{0, {{0x2BCE6658, 100}}}));
  EXPECT_EQ(Run(docx, {kOoxml}), (AgentRun{0, {{kOoxml, 100}}}));
  EXPECT_EQ(Run(docx, {kZip}), (AgentRun{kNone, {}}));
  // A stored content types entry is read as it lies.
  EXPECT_EQ(Run(Zip("('[Content_Types].xml', b'" +
                    Override("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml") +
                    "', S)")),
            (AgentRun{0, {{kOoxml, 100}, {0x79852277, 100}}}));
}

TEST_F(ZipContainerAgentTest, LeadingStoredMimetypeNamesTheOpenDocumentType) {
  struct Row {
    const char* mimetype;
    std::uint32_t format;
  } rows[] = {
      {"application/vnd.oasis.opendocument.text", kOdt},
      {"application/vnd.oasis.opendocument.spreadsheet", 0xEF0C6F68},
      {"application/vnd.oasis.opendocument.presentation", 0x76053ED2},
      {"application/vnd.sun.xml.writer", 0x1B2AAC38},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mimetype);
    const auto file = Zip(std::string("('mimetype', b'") + row.mimetype +
                          "', S), ('content.xml', b'<office/>', D)");
    EXPECT_EQ(Run(file), (AgentRun{0, {{row.format, 100}}}));
    // Not a plain ZIP either, though only that is wanted.
    EXPECT_EQ(Run(file, {kZip}), (AgentRun{kNone, {}}));
  }
  // Deflated, second, or with a longer text: not an OpenDocument file.
  EXPECT_EQ(Run(Zip("('mimetype', b'application/vnd.oasis.opendocument.text', D)")),
            (AgentRun{0, {{kZip, 100}}}));
  EXPECT_EQ(Run(Zip("('a', b'', S), ('mimetype', b'application/vnd.oasis.opendocument.text', S)")),
            (AgentRun{0, {{kZip, 100}}}));
  EXPECT_EQ(Run(Zip("('mimetype', b'application/vnd.oasis.opendocument.texts', S)")),
            (AgentRun{kNone, {}}));
}

TEST_F(ZipContainerAgentTest, ManifestMakesAJavaArchiveAtOnceAndNamesAreClassifiedWhole) {
  const auto jar = Zip("('META-INF/', b'', S), ('meta-inf/manifest.mf', b'Manifest-Version: 1.0\\n', D)");
  EXPECT_EQ(Run(jar), (AgentRun{0, {{kJar, 100}}}));
  EXPECT_EQ(Run(jar, {kZip}), (AgentRun{kNone, {}}));
  EXPECT_EQ(Run(Zip("('m', b'x', S), ('META-INF/MANIFEST.MFX', b'', S), ('x.rel', b'', S)")),
            (AgentRun{0, {{kZip, 100}}}));
}

TEST_F(ZipContainerAgentTest, ContentTypesInflatingPastTheCapAreNotClassified) {
  const std::string word =
      Override("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  const auto under = Zip(ContentTypes(word + "<!-- ' + 'x' * 30000 + b' -->"));
  EXPECT_EQ(Run(under), (AgentRun{0, {{kOoxml, 100}, {0x2BCE6658, 100}}}));
  const auto over = Zip(ContentTypes(word + "<!-- ''' + b'x' * 40000 + b''' -->"));
  EXPECT_EQ(Run(over), (AgentRun{kNone, {}}));

  std::vector<std::uint8_t> text;
  const auto bomb = testing::PythonOutput(
      "import sys, zlib\nc = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
      "sys.stdout.buffer.write(c.compress(b'\\0' * 10000000) + c.flush())\n");
  EXPECT_FALSE(zip_agent::InflateRaw(bomb, text));
  EXPECT_LE(text.size(), zip_agent::kInflateLimit);
  const auto small = testing::PythonOutput(
      "import sys, zlib\nc = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
      "sys.stdout.buffer.write(c.compress(b'abc' * 100) + c.flush())\n");
  ASSERT_TRUE(zip_agent::InflateRaw(small, text));
  EXPECT_EQ(text.size(), 300u);
  // Bytes left over after the stream are not consumed.
  auto trailing = small;
  trailing.push_back(0);
  EXPECT_FALSE(zip_agent::InflateRaw(trailing, text));
}

// Python writes data descriptors when the file cannot seek.
TEST_F(ZipContainerAgentTest, DataDescriptorsAreFoundByTheirSizeOnly) {
  const std::string word =
      Override("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  auto piped = Zip(ContentTypes(word), true);
  ASSERT_GE(piped.size(), 30u);
  ASSERT_TRUE(piped[6] & 0x08);
  EXPECT_EQ(Run(piped), (AgentRun{0, {{kOoxml, 100}, {0x2BCE6658, 100}}}));

  // The descriptor's size one off: it is not found, the walk ends and the
  // header's size (0) is what the entry holds.
  std::size_t descriptor = 0;
  for (std::size_t i = 30; i + 16 <= piped.size(); ++i)
    if (piped[i] == 'P' && piped[i + 1] == 'K' && piped[i + 2] == 7 && piped[i + 3] == 8) {
      descriptor = i;
      break;
    }
  ASSERT_NE(descriptor, 0u);
  auto wrong = piped;
  wrong[descriptor + 8] ^= 1;
  EXPECT_EQ(Run(wrong), (AgentRun{kNone, {}}));
}

TEST_F(ZipContainerAgentTest, ContentSaidToRunPastTheDataIsNotExamined) {
  const std::string word =
      Override("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  // A stored content types entry with bit 3 and no descriptor, whose header
  // size runs far past the data.
  auto file = Zip("('[Content_Types].xml', b'" + word + "', S)", true);
  ASSERT_TRUE(file[6] & 0x08);
  file.resize(file.size() - 16 - 100);  // the descriptor and the directory cut off
  for (std::uint32_t size : {0xFFFFFFF0u, static_cast<std::uint32_t>(file.size())}) {
    SCOPED_TRACE(size);
    for (int i = 0; i < 4; ++i) file[18 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    EXPECT_EQ(Run(file), (AgentRun{kNone, {}}));
  }
}

TEST_F(ZipContainerAgentTest, MoreDataThresholds) {
  const auto plain = Zip("('a.txt', b'hello', S)");
  // The walk reached the central directory: no more data is asked for.
  EXPECT_EQ(Run(plain, {}, 1), (AgentRun{0, {{kZip, 100}}}));
  // Ending inside the first entry.
  // Ending inside the first name: no entry was counted.
  const std::vector<std::uint8_t> name(plain.begin(), plain.begin() + 32);
  EXPECT_EQ(Run(name, {}, 1), (AgentRun{kShort, {}}));
  EXPECT_EQ(Run(name, {}, 0), (AgentRun{kNone, {}}));
  // Ending inside the first entry's data.
  const std::vector<std::uint8_t> first(plain.begin(), plain.begin() + 37);
  EXPECT_EQ(Run(first, {}, 1), (AgentRun{kShort, {}}));
  EXPECT_EQ(Run(first, {}, 0), (AgentRun{0, {{kZip, 100}}}));
  // A complete entry, then the data ends: wait below 8192 bytes, 16384 for a package part.
  auto big = Zip("('a.bin', b'x' * 9000, S), ('b', b'', S)");
  big.resize(9000 + 30 + 5);
  EXPECT_EQ(Run(big, {}, 1), (AgentRun{0, {{kZip, 100}}}));
  big.resize(8000);
  EXPECT_EQ(Run(big, {}, 1).code, kShort);
  auto rels = Zip("('_rels/.rels', b'x' * 9000, S), ('b', b'', S)");
  rels.resize(9000 + 30 + 11);
  EXPECT_EQ(Run(rels, {}, 1).code, kShort);
  EXPECT_EQ(Run(rels, {}, 0), (AgentRun{0, {{kZip, 100}}}));
}

TEST_F(ZipContainerAgentTest, ShortOrForeignData) {
  const std::vector<std::uint8_t> pk = {'P', 'K', 3};
  EXPECT_EQ(Run(pk, {}, 1).code, kShort);
  EXPECT_EQ(Run(pk, {}, 0).code, kNone);
  EXPECT_EQ(Run({'P', 'K', 5, 6, 0, 0}, {}, 1).code, kNone);
  EXPECT_EQ(Run({}, {}, 0).code, kNone);
}

TEST_F(ZipContainerAgentTest, AFailedSecondVerdictReleasesTheChain) {
  const auto docx = Zip(ContentTypes(
      Override("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")));
  services_.allocator().fail_at(2);
  EXPECT_TRUE(Failed(Run(docx).code));
  services_.allocator().fail_at(0);
}

}  // namespace
}  // namespace zun::format_recognizer
