// Application packages made at test time: files and a block map of ours
// (tools/block_map), zipped, signed by osslsigncode with the trust
// fixture's signer and unzipped again, then checked in the directory form
// and as streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_storage/xml_storage/xml_storage_factory.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/embedded_signature/embedded_signature.h"
#include "filesystem_services/source/file_signature_verifier/metro/application_package_processor.h"
#include "filesystem_services/source/file_signature_verifier/metro/memory_io.h"
#include "filesystem_services/source/file_signature_verifier/metro/metro_application_verifier.h"
#include "filesystem_services/source/file_signature_verifier/metro/xml_storage_wrapper.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "platform/trust/trust_settings.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/file_io.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::metro {
namespace {

using testing::ReadFileBytes;
using testing::RunCommand;
using testing::WriteFileBytes;
using Octets = std::vector<std::uint8_t>;

// Each char becomes one UTF-16 unit with no decoding, so only ASCII text comes through unchanged.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Serves the XML storage factory beside the test locator's allocator and
// tracer.
class XmlLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    // While `factory` is still null, as it is when TrustHost's constructor creates it, the request
    // falls through to kNoInterface like that for an unknown id.
    if (iid == data_storage::IXmlStorageFactory2::kIid && factory) return factory->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  InterfacePtr<data_storage::XmlStorageFactory2> factory;
};

// The signature judged by the trust provider, as the front end does.
class TrustHost final : public PackageVerifierHost {
 public:
  // Wires the two locators together before the factory is made, since the factory is created with
  // `locator`. `locator.more` points at this object's own `xml` member, so a copied host would
  // still point into the one it was copied from.
  TrustHost() {
    locator.more = &xml;
    data_storage::XmlStorageFactory2* made = nullptr;
    EXPECT_EQ(CreateObject(&locator, &made), results::kOk);
    xml.factory = InterfacePtr<data_storage::XmlStorageFactory2>(made);
    // The InterfacePtr above holds its own reference, so the one CreateObject handed out is given
    // back here.
    made->Release();
  }
  IServiceLocator* GetServiceLocator() override { return &locator; }
  ITracer* GetTracer() override { return &locator.tracer; }
  // Builds a new signature processor for each call, so nothing carries over between packages. The
  // verdict comes back as the result and the details through `results`, which VerificationData
  // only points to.
  result_t VerifySignatureByFilename(const wstring_t& path, VerificationParams& params,
                                     VerificationResults& results) override {
    VerificationData data(&params, &results);
    authenticode::SignatureProcessor processor(&locator);
    return authenticode::VerifyEmbeddedSignature(processor, path, data);
  }
  // Joins the trace into one text, one line per entry: tests search it for the reason of a
  // refusal, or print it when an expectation fails.
  std::string Lines() const {
    std::string all;
    for (const auto& line : locator.tracer.lines()) all += line.text + "\n";
    return all;
  }

  // Declared before `xml` and so destroyed after it: the factory that `xml` releases was created
  // with this locator, which must still exist then.
  zun::testing::TestLocator locator;
  XmlLocator xml;
};

// Covers the two extensions the tests use, bin and txt; a test file with another extension would
// need its own Default entry.
constexpr char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"bin\" "
    "ContentType=\"application/octet-stream\"/><Default Extension=\"txt\" ContentType=\"text/plain\"/><Override "
    "PartName=\"/AppxBlockMap.xml\" ContentType=\"application/vnd.ms-appx.blockmap+xml\"/></Types>";

// Gives each test a temporary directory with `src` (the files), `package.zip`, `package.appx`
// (signed) and `pkg` (unzipped). Tests alter `pkg` after signing, then verify it as a directory,
// through streams, or both.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZUN_REQUIRE_SIGNING_TOOLS();
    // A skip here leaves `fixture_` null, which is harmless because gtest then doesn't run the
    // test body; TearDown still runs.
    if (RunCommand("command -v zip && command -v unzip") != 0) GTEST_SKIP() << "zip and unzip are needed";
    fixture_ = &testing::GetTrustFixture();
    // Both directories are set through free functions and not on `host_`, so they outlast the test
    // object until TearDown sets them again.
    platform::SetTrustDirectory(fixture_->Path("trust"));
    platform::SetCrlDirectory(fixture_->Path("crl"));
  }
  void TearDown() override {
    platform::SetTrustDirectory("");
    platform::SetCrlDirectory("");
  }

  // `names` (made under dir_/src beforehand) listed in a block map, zipped
  // (deflated) with it, signed and unzipped into dir_/pkg; its path.
  std::string MakePackage(const std::vector<std::string>& names, const std::string& zipped) {
    const std::string src = dir_.Path("src");
    // The `- 1` drops the terminating zero of the literal, which would otherwise end up in the XML
    // file.
    WriteFileBytes(src + "/[Content_Types].xml", Octets(kContentTypes, kContentTypes + sizeof kContentTypes - 1));
    std::string list;
    for (const std::string& name : names) list += " '" + name + "'";
    EXPECT_EQ(RunCommand("cd '" + src + "' && python3 '" ZUN_BLOCK_MAP_TOOL "'" + " ." + list), 0);
    // -D leaves out directory entries and -X the extra file attributes, so the archive holds just
    // the named files. The quotes keep the shell from reading the brackets as a pattern.
    EXPECT_EQ(RunCommand("cd '" + src + "' && zip -q -X -D ../package.zip AppxBlockMap.xml '[Content_Types].xml' " +
                         zipped),
              0);
    EXPECT_EQ(RunCommand("osslsigncode sign -certs '" + fixture_->Path("signer-chain.pem") + "' -key '" +
                         fixture_->Path("signer.key") + "' -in '" + dir_.Path("package.zip") + "' -out '" +
                         dir_.Path("package.appx") + "' >/dev/null 2>&1"),
              0);
    // Unzips the signed package and not package.zip, because AppxSignature.p7x, which
    // MakeProcessor opens, comes from the signing step.
    EXPECT_EQ(RunCommand("mkdir -p '" + dir_.Path("pkg") + "' && cd '" + dir_.Path("pkg") +
                         "' && unzip -q ../package.appx"),
              0);
    return dir_.Path("pkg");
  }
  // Two files: dir/big.bin of three blocks and small.txt of one.
  std::string MakeTwoFilePackage() {
    RunCommand("mkdir -p '" + dir_.Path("src/dir") + "'");
    // 131172 bytes: two blocks of 65536 and a last one of 100.
    Octets big(2 * 65536 + 100);
    // The `i >> 8` term moves each run of 256 bytes on by one: byte 0 is 0 and byte 256 is 1. The
    // pattern repeats after 65536 bytes, so the first two blocks have the same content and a test
    // that swapped them would change nothing.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + (i >> 8));
    WriteFileBytes(dir_.Path("src/dir/big.bin"), big);
    WriteFileBytes(dir_.Path("src/small.txt"), Octets{'h', 'i', '\n'});
    return MakePackage({"dir/big.bin", "small.txt"}, "dir/big.bin small.txt");
  }

  result_t VerifyDirectory(const std::string& path, ApplicationVerificationResult& result) {
    return VerifyApplicationPackage(host_, wstring_t(Wide(path).c_str()), result);
  }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void; after a failed open
  // the caller goes on with the pointer as it is.
  static InterfacePtr<IIO> Open(const std::string& path) {
    InterfacePtr<IIO> io;
    EXPECT_EQ(CreateIOFromFile(Wide(path), file_flags::ReadAccess | file_flags::ShareRead, file_flags::OpenExisting,
                               file_flags::Normal, io.Out()),
              results::kOk)
        << path;
    return io;
  }
  // Returns the result unchecked so that tests can expect failures. Both streams lose their local
  // references on return, so the processor has to live on its own references or on what it has
  // already read.
  result_t MakeProcessor(const std::string& pkg, InterfacePtr<IApplicationPackageProcessor>& processor) {
    InterfacePtr<IIO> block_map = Open(pkg + "/AppxBlockMap.xml");
    InterfacePtr<IIO> signature = Open(pkg + "/AppxSignature.p7x");
    return CreateApplicationPackageProcessor(host_, block_map.get(), signature.get(), processor.Out());
  }
  // Each listed file through the stream processor: name and verdict.
  std::vector<std::pair<std::string, result_t>> VerifyStreams(const std::string& pkg) {
    InterfacePtr<IApplicationPackageProcessor> processor;
    EXPECT_EQ(MakeProcessor(pkg, processor), results::kOk) << host_.Lines();
    std::vector<std::pair<std::string, result_t>> verdicts;
    // A failed creation is already reported above; the empty list then fails the caller's
    // comparison instead of a null pointer being used.
    if (!processor) return verdicts;
    InterfacePtr<IApplicationPackageEnumerator> files;
    EXPECT_EQ(processor->CreateEnumerator(files.Out()), results::kOk);
    PackageFileEntry entry;
    while (files->Next(&entry) == results::kOk) {
      const std::string name(entry.name.view().begin(), entry.name.view().end());
      InterfacePtr<IIO> content = Open(pkg + "/" + name);
      // The context from the entry is handed back as it came and tells the processor which block
      // map entry the content is checked against; the name plays no part in this call.
      verdicts.emplace_back(name, processor->VerifyFile(content.get(), entry.verifierContext));
    }
    // The loop ends on any result but kOk; asking once more and getting 1 tells the end of the
    // list from an error.
    EXPECT_EQ(files->Next(&entry), 1);
    return verdicts;
  }
  // The tests below pin three values: 0 for a file whose blocks match, 1 for one that fails, 2 for
  // one that is listed but absent.
  static std::vector<std::uint32_t> Statuses(const ApplicationVerificationResult& result) {
    std::vector<std::uint32_t> statuses;
    for (const auto& file : result.files) statuses.push_back(file.status);
    return statuses;
  }

  const testing::SigningFixture* fixture_ = nullptr;
  testing::TempDir dir_;
  // gtest makes a new fixture object for each test, so the trace starts without lines from earlier
  // tests.
  TrustHost host_;
};

using Verdicts = std::vector<std::pair<std::string, result_t>>;

TEST_F(PackageTest, IntactPackageIsTrustedInBothForms) {
  const std::string pkg = MakeTwoFilePackage();
  ApplicationVerificationResult result;
  // ASSERT, since the checks below index into `result.files`.
  ASSERT_EQ(VerifyDirectory(pkg, result), 0) << host_.Lines();
  EXPECT_EQ(result.flags, 5u);
  EXPECT_FALSE(result.commonName.view().empty());
  ASSERT_EQ(result.files.size(), 2u);
  EXPECT_EQ(std::u16string(result.files[0].name.view()), u"dir/big.bin");
  EXPECT_EQ(Statuses(result), (std::vector<std::uint32_t>{0, 0}));
  // A file of one block carries its digest; SHA-256 of "hi\n".
  EXPECT_EQ(result.files[0].hash.bytes.size(), 0u);
  ASSERT_EQ(result.files[1].hash.bytes.size(), 32u);
  EXPECT_EQ(result.files[1].hash.bytes[0], 0x98);
  EXPECT_EQ(VerifyStreams(pkg), (Verdicts{{"dir/big.bin", 0}, {"small.txt", 0}}));
}

TEST_F(PackageTest, ChangedSecondBlockFailsThatFile) {
  const std::string pkg = MakeTwoFilePackage();
  Octets big = ReadFileBytes(pkg + "/dir/big.bin");
  // Byte 65543 is offset 7 of the second block, which the trace counts from zero as block 1. The
  // file keeps its size, so only the digest can give the change away.
  big[65536 + 7] ^= 1;
  WriteFileBytes(pkg + "/dir/big.bin", big);
  ApplicationVerificationResult result;
  // The signature still holds, so the answer is 1 and not a failure code, and the other file keeps
  // its own good status.
  EXPECT_EQ(VerifyDirectory(pkg, result), 1) << host_.Lines();
  EXPECT_EQ(Statuses(result), (std::vector<std::uint32_t>{1, 0}));
  EXPECT_NE(host_.Lines().find("crypt\tError: wrong hash of file block - 1"), std::string::npos);
  EXPECT_EQ(VerifyStreams(pkg), (Verdicts{{"dir/big.bin", 1}, {"small.txt", 0}}));
}

TEST_F(PackageTest, EditedBlockMapIsNotTheSignedOne) {
  const std::string pkg = MakeTwoFilePackage();
  Octets map = ReadFileBytes(pkg + "/AppxBlockMap.xml");
  map.insert(map.end() - 2, ' ');  // still a well-formed document
  WriteFileBytes(pkg + "/AppxBlockMap.xml", map);
  ApplicationVerificationResult result;
  // The document still parses, so the refusal comes from comparing its digest with the signed one.
  // No file is judged against a block map that fails this, hence the empty list below.
  EXPECT_EQ(VerifyDirectory(pkg, result), results::kInvalidSignature) << host_.Lines();
  EXPECT_EQ(result.flags, 0x80u);
  EXPECT_TRUE(result.files.empty());
  InterfacePtr<IApplicationPackageProcessor> processor;
  EXPECT_EQ(MakeProcessor(pkg, processor), results::kInvalidSignature);
  EXPECT_EQ(processor.get(), nullptr);
}

// Absence shows only in the status, 2, while the overall result stays 0. The stream form is left
// out because VerifyStreams opens every listed file.
TEST_F(PackageTest, MissingFileLeavesThePackageTrusted) {
  const std::string pkg = MakeTwoFilePackage();
  ASSERT_EQ(RunCommand("rm '" + pkg + "/small.txt'"), 0);
  ApplicationVerificationResult result;
  EXPECT_EQ(VerifyDirectory(pkg, result), 0) << host_.Lines();
  EXPECT_EQ(Statuses(result), (std::vector<std::uint32_t>{0, 2}));
}

TEST_F(PackageTest, NameOutsideThePackageIsNotRead) {
  // The block map lists a file beside the package directory whose digests
  // are right: the name alone makes it fail.
  RunCommand("mkdir -p '" + dir_.Path("src") + "'");
  // `src` and `pkg` lie side by side, so ../outside.bin names this same file both when the block
  // map is made and when the package is verified.
  WriteFileBytes(dir_.Path("outside.bin"), Octets{'o', 'u', 't'});
  WriteFileBytes(dir_.Path("src/in.txt"), Octets{'i', 'n'});
  // Only in.txt is zipped; the block map lists both.
  const std::string pkg = MakePackage({"in.txt", "../outside.bin"}, "in.txt");
  ApplicationVerificationResult result;
  EXPECT_EQ(VerifyDirectory(pkg, result), 1) << host_.Lines();
  ASSERT_EQ(result.files.size(), 2u);
  EXPECT_EQ(std::u16string(result.files[1].name.view()), u"../outside.bin");
  EXPECT_EQ(Statuses(result), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_NE(host_.Lines().find("leaves the package"), std::string::npos);
}

TEST_F(PackageTest, LinksOutOfThePackageAreNotFollowed) {
  // Both files replaced by links to copies of the same content outside the
  // package: one a link to a file, one on the way through a linked
  // directory.
  const std::string pkg = MakeTwoFilePackage();
  // The copies are taken before the originals are removed, so the digests would match if the links
  // were followed and status 1 can only come from the path check.
  RunCommand("cp -r '" + pkg + "/dir' '" + dir_.Path("outside_dir") + "' && cp '" + pkg + "/small.txt' '" +
             dir_.Path("outside.txt") + "'");
  ASSERT_EQ(RunCommand("cd '" + pkg + "' && rm -r dir small.txt && ln -s '" + dir_.Path("outside_dir") +
                       "' dir && ln -s '" + dir_.Path("outside.txt") + "' small.txt"),
            0);
  ApplicationVerificationResult result;
  EXPECT_EQ(VerifyDirectory(pkg, result), 1) << host_.Lines();
  EXPECT_EQ(Statuses(result), (std::vector<std::uint32_t>{1, 1}));
  EXPECT_NE(host_.Lines().find("leaves the package"), std::string::npos);
}

TEST_F(PackageTest, StreamProcessorRefusesWhatTheBlockMapDoesNotList) {
  const std::string pkg = MakeTwoFilePackage();
  InterfacePtr<IApplicationPackageProcessor> processor;
  ASSERT_EQ(MakeProcessor(pkg, processor), results::kOk);
  InterfacePtr<IIO> small = Open(pkg + "/small.txt");
  // The context is the entry's place in the block map: 0 is dir/big.bin, 1 is small.txt, and 2 is
  // one past the end.
  EXPECT_TRUE(Failed(processor->VerifyFile(small.get(), 2)));                 // no third file
  EXPECT_EQ(processor->VerifyFile(small.get(), 0), results::kUnspecified);     // one block, not three
  EXPECT_EQ(processor->VerifyFile(nullptr, 1), results::kInvalidArgument);
  // A signature stream read from further on is a short read.
  InterfacePtr<IIO> block_map = Open(pkg + "/AppxBlockMap.xml");
  InterfacePtr<IIO> signature = Open(pkg + "/AppxSignature.p7x");
  // Origin 0 counts from the start, so reading begins at byte 1 and one byte fewer than the
  // stream's size is left. The processor doesn't rewind, and answers kUnexpected rather than
  // kInvalidSignature.
  ASSERT_EQ(signature->Seek(0, 1, nullptr), results::kOk);
  InterfacePtr<IApplicationPackageProcessor> other;
  EXPECT_EQ(CreateApplicationPackageProcessor(host_, block_map.get(), signature.get(), other.Out()),
            results::kUnexpected);
  EXPECT_EQ(other.get(), nullptr);
}

// Copies the text into a buffer of its own, so a temporary string may be passed.
InterfacePtr<IIO> MemoryStream(const std::string& text) {
  InterfacePtr<IIO> io;
  EXPECT_EQ(CreateIOFromBuffer(Octets(text.begin(), text.end()), io.Out()), results::kOk);
  return io;
}

// The algorithm is what follows the last '#': "urn:x#y#sha384" gives 3, and the part before it may
// be anything, even nothing. The match is exact, so capitals or a trailing space give
// kNotSupported, while a value without '#' gives kUnspecified.
TEST(PackageRulesTest, HashMethods) {
  TrustHost host;
  struct Case {
    const char* method;
    result_t result;
    std::uint32_t type;
  } cases[] = {
      {"http://www.w3.org/2001/04/xmlenc#sha256", 0, 2},
      {"urn:x#y#sha384", 0, 3},
      {"#sha512", 0, 4},
      {"http://www.w3.org/2001/04/xmlenc#SHA256", results::kNotSupported, 0},
      {"http://www.w3.org/2001/04/xmlenc#sha256 ", results::kNotSupported, 0},
      {"http://www.w3.org/2000/09/xmldsig#sha1", results::kNotSupported, 0},
      {"sha256", results::kUnspecified, 0},
  };
  for (const Case& c : cases) {
    InterfacePtr<data_storage::IStorageNode> root;
    // The stream is never empty, so CreateXmlStorage parses it and kBlockMapRoot goes unused. The
    // temporary stream lives only until this statement ends, though `root` is read after it.
    ASSERT_EQ(wrappers::CreateXmlStorage(&host.locator, MemoryStream(std::string("<BlockMap HashMethod=\"") +
                                                                        c.method + "\"/>").get(),
                                         true, kBlockMapRoot, root.Out()),
              results::kOk);
    std::uint32_t type = 0;
    EXPECT_EQ(ReadHashMethod(root.get(), &host.locator, &type), c.result) << c.method;
    EXPECT_EQ(type, c.type) << c.method;
  }
}

// Pins both ends of the accepted size: 4 bytes, the marker alone, and 1 MiB inclusive. 4 + 1048572
// is exactly 1048576 and passes the size check; 4 + 1048573 is one too many.
TEST(PackageRulesTest, SignatureContainers) {
  TrustHost host;
  struct Case {
    const char* what;
    std::string content;
    result_t result;  // 0: another failure
  } cases[] = {
      {"3 bytes", "PKC", results::kInvalidSize},
      {"1 MiB and 1", "PKCX" + std::string(1048573, '\0'), results::kInvalidSize},
      {"another marker", "PKCY\x30\x00", results::kInvalidSignature},
      // Sizes the container takes, left to the signature reader.
      {"a marker alone", "PKCX", 0},
      {"1 MiB of no signature", "PKCX" + std::string(1048572, '\0'), 0},
  };
  for (const Case& c : cases) {
    HashValue expected;
    const result_t r = ReadSignature(MemoryStream(c.content).get(), &host.locator, expected);
    EXPECT_TRUE(Failed(r)) << c.what;
    if (c.result != 0) {
      EXPECT_EQ(r, c.result) << c.what;
    } else {
      // These contents must get past the size check and fail later, so only kInvalidSize is ruled
      // out and the exact code is left open.
      EXPECT_NE(r, results::kInvalidSize) << c.what;
    }
    // A refused signature must leave no digest behind that a caller could compare a block map
    // with.
    EXPECT_TRUE(expected.bytes.empty()) << c.what;
  }
}

}  // namespace
}  // namespace zun::filesystem_services::metro
