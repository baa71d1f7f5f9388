// The container and executable agents of the shipped table serving the
// root: files made by real tools told through RecognizeIO, and an
// OpenDocument text fed to a stream session in small portions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "format_recognizer/core/format_recognizer.h"
#include "format_recognizer/placeholders/agent_table.h"
#include "format_recognizer/testing/agent_run.h"
#include "format_recognizer/testing/recognizer_services.h"
#include "tools/compound_file/compound_file_writer.h"

namespace zun::format_recognizer {
namespace {

namespace fst = filesystem_services::testing;
using Bytes = std::vector<std::uint8_t>;

// A ZIP whose first entry is a stored "mimetype" of an OpenDocument text.
Bytes OpenDocumentText() {
  return testing::PythonOutput(
      "import io, sys, zipfile\nout = io.BytesIO()\n"
      "with zipfile.ZipFile(out, 'w') as z:\n"
      "    z.writestr('mimetype', 'application/vnd.oasis.opendocument.text', zipfile.ZIP_STORED)\n"
      "    z.writestr('content.xml', '<office:document-content/>' * 50, zipfile.ZIP_DEFLATED)\n"
      "sys.stdout.buffer.write(out.getvalue())\n");
}

Bytes WordPackage() {
  return testing::PythonOutput(
      "import io, sys, zipfile\nout = io.BytesIO()\n"
      "t = '<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>'\n"
      "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.writestr('[Content_Types].xml', t)\n"
      "    z.writestr('_rels/.rels', '<Relationships/>')\n"
      "    z.writestr('word/document.xml', '<w:document/>')\n"
      "sys.stdout.buffer.write(out.getvalue())\n");
}

Bytes NotePackage() {
  fst::TempDir dir;
  fst::WriteFileBytes(dir.Path("Section.one"), Bytes(300, 'x'));
  EXPECT_EQ(fst::RunCommand("cd '" + dir.path() + "' && gcab -c -n out.cab Section.one"), 0);
  return fst::ReadFileBytes(dir.Path("out.cab"));
}

Bytes Workbook() {
  return tools::WriteCompoundFile(tools::CompoundNode::Storage(
      u"", {tools::CompoundNode::Stream(u"Workbook", Bytes(5000, 0x09))}));
}

Bytes DiscImage() {
  Bytes b(40000, 0);
  for (std::size_t at : {32769u, 34817u}) std::copy_n("CD001", 5, b.begin() + at);
  return b;
}

class ContainerAgentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FormatRecognizer* root = nullptr;
    ASSERT_EQ(CreateObject(services_.locator(), &root, AgentCreatorTable()), 0)
        << services_.tracer().Dump();
    root_ = InterfacePtr<FormatRecognizer>::Adopt(root);
  }
  void TearDown() override {
    root_ = nullptr;
    services_.Close();
    EXPECT_EQ(services_.references(), 0u);
    EXPECT_EQ(services_.live_blocks(), 0);
  }

  testing::RecognizerServices services_;
  InterfacePtr<FormatRecognizer> root_;
};

TEST_F(ContainerAgentsTest, FilesOfRealToolsThroughRecognizeIo) {
  RecognizerParams params{{kFormatAll}, 0};
  InterfacePtr<IIORecognizer> recognizer;
  ASSERT_EQ(root_->CreateIORecognizer(&params, recognizer.Out()), 0) << services_.tracer().Dump();
  // The results in order: a package's or compound file's generic verdict
  // heads its agent's chain and so comes first.
  struct Row {
    const char* what;
    Bytes file;
    std::vector<std::uint32_t> formats;
  } rows[] = {
      {"odt", OpenDocumentText(), {0x7168FACB}},
      {"docx", WordPackage(), {0x62F69FE6, 0x2BCE6658}},
      {"workbook", Workbook(), {0xBCB116DA, 0x56F0A357}},
      {"note package", NotePackage(), {0x6CBA4603}},
      {"class file", {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 0x3D, 0, 0}, {0xD716CC51}},
      {"disc image", DiscImage(), {0x19E63EC9}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto io = testing::MakeMemoryIo(row.file);
    RecognitionInfo info;
    InterfacePtr<IRecognitionResult> result;
    EXPECT_EQ(recognizer->RecognizeIO(nullptr, io.get(), &info, result.Out()), 0)
        << services_.tracer().Dump();
    EXPECT_EQ(info.id, row.formats[0]);
    std::vector<std::uint32_t> formats;
    while (result) {
      FormatInfo format;
      EXPECT_EQ(result->GetInfo(&format), 0);
      formats.push_back(format.id);
      InterfacePtr<IRecognitionResult> next;
      if (result->GetNext(next.Out()) != 0) break;
      result = std::move(next);
    }
    EXPECT_EQ(formats, row.formats);
  }
}

TEST_F(ContainerAgentsTest, OpenDocumentTextInAStreamSession) {
  RecognizerParams params{{kFormatAll}, 0};
  InterfacePtr<IStreamRecognizer> recognizer;
  ASSERT_EQ(root_->CreateStreamRecognizer(&params, recognizer.Out()), 0);
  const Bytes file = OpenDocumentText();
  std::vector<IoProperty> properties(1);
  properties[0].id = kIoPropertySize;
  properties[0].value = Variant::Of<variant_tags::kUInt64>(file.size());
  InterfacePtr<IStreamRecognitionSession> session;
  ASSERT_EQ(recognizer->CreateSession(&properties, session.Out()), 0);
  RecognitionInfo info;
  result_t r = results::kBufferTooSmall;
  for (std::size_t at = 0; at < file.size() && r == results::kBufferTooSmall; at += 16) {
    const std::size_t n = std::min<std::size_t>(16, file.size() - at);
    ConstByteRange range{file.data() + at, file.data() + at + n};
    r = session->ProcessPortion(&range, &info);
  }
  EXPECT_TRUE(r == 0 || r == kPartialOk) << std::hex << r;
  EXPECT_EQ(info.id, 0x7168FACBu);
}

}  // namespace
}  // namespace zun::format_recognizer
