// Signed catalogs end to end: a catalog made by the trust-list generator and
// signed by osslsigncode, registered through the tools object in a catalog
// directory of the test's own, then found by the signature processor's
// catalog road and judged by the trust provider.
#include "filesystem_services/source/signed_catalog_tools/signed_catalog_tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/front_end/file_signature_verifier.h"
#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "filesystem_services/source/signed_catalog_tools/tests/catalog_files.h"
#include "filesystem_services/source/file_signature_verifier/trust_provider/catalog_database.h"
#include "filesystem_services/source/file_signature_verifier/trust_provider/trust_provider.h"
#include "platform/trust/trust_settings.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::signed_catalog_tools {
namespace {

using testing::ReadFileBytes;
using testing::RunCommand;
using testing::WriteFileBytes;
using Octets = std::vector<std::uint8_t>;

// Widens each char to one code unit without decoding, which is right for ASCII paths only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Sorted, because directory_iterator gives entries in no particular order and the tests compare
// whole lists.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a catalog directory of its own and a tools object made through the factory, while
// the signed source catalogs are shared by the whole process. Tests register copies from work_
// into catalogs_ and then look the image up with ByName or ByHash.
class CatalogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before GetCatalogFiles, which runs those tools.
    ZUN_REQUIRE_SIGNING_TOOLS();
    fixture_ = &testing::GetTrustFixture();
    files_ = &GetCatalogFiles();
    work_ = &files_->dir;
    digest_ = files_->digest;
    ASSERT_TRUE(files_->ok) << "the catalogs could not be made";
    // A SHA-1 has 20 octets. The generator's run for the digest is not part of ok, so its failure
    // shows up here; later tests index digest_[0] and digest_[19].
    ASSERT_EQ(digest_.size(), 20u);
    zun::platform::SetTrustDirectory(fixture_->Path("trust"));
    // A new directory for each test, so that a catalog registered by one test cannot be found by
    // the next.
    catalogs_ = std::make_unique<testing::TempDir>();
    zun::platform::SetCatalogDirectory(catalogs_->path());
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(zun::filesystem_services::signed_catalog_tools::GetSignedCatalogToolsFactory(0x21c4b792, &factory), 0);
    void* out = nullptr;
    ASSERT_EQ(factory->CreateInstance(&locator_, ISignedCatalogTools::kIid, &out), 0);
    factory->Release();
    tools_ = InterfacePtr<ISignedCatalogTools>::Adopt(static_cast<ISignedCatalogTools*>(out));
  }
  // The two directories are set through free functions and not on the fixture, so they would
  // otherwise carry over into the next test.
  void TearDown() override {
    tools_ = nullptr;
    zun::platform::SetCatalogDirectory("");
    zun::platform::SetTrustDirectory("");
  }

  // The wide copy of the path is a temporary that lives until the call returns.
  result_t Register(const std::string& file, const std::u16string& category) {
    return tools_->RegisterCatalog(Wide(file).c_str(), category.c_str());
  }

  struct Outcome {
    result_t result;
    std::uint32_t flags;
    std::uint32_t hashType;
    Octets hash;
    std::string catalog;
  };

  // Without a hint the parameters stay as constructed and the digest has to come from the file. A
  // hint is passed on as SHA-1 whatever its length, which lets HintsAndUnlistedFiles try sizes no
  // SHA-1 has.
  Outcome ByName(const std::string& path, const Octets& hint = {}) {
    VerificationParams2 params;
    if (!hint.empty()) {
      params.hashType = hash_types::kSha1;
      params.hash.assign(hint.begin(), hint.end());
    }
    VerificationResults2 results;
    VerificationData data(&params, &results);
    authenticode::SignatureProcessor processor(&locator_);
    const result_t r = processor.VerifySignatureViaCatalog(wstring_t(Wide(path).c_str()), data);
    return Collect(r, results);
  }
  // Looks up the bare digest, with no file and no name, so the answer can depend only on the
  // registered catalogs.
  Outcome ByHash(const Octets& hash) {
    VerificationParams2 params;
    VerificationResults2 results;
    VerificationData data(&params, &results);
    authenticode::SignatureProcessor processor(&locator_);
    const result_t r = processor.FindHashInCatalogs(nullptr, hash.data(), static_cast<std::uint32_t>(hash.size()),
                                                    wstring_t(), data);
    return Collect(r, results);
  }
  // Copies everything out, so the Outcome outlives the results object it came from. The one
  // parameter type takes the results of both interface versions. The catalog path is narrowed unit
  // by unit, the reverse of Wide.
  static Outcome Collect(result_t r, const VerificationResults& results) {
    const std::u16string_view catalog = results.catalogFile.view();
    return {r, results.flags, results.hashType, Octets(results.hash.begin(), results.hash.end()),
            std::string(catalog.begin(), catalog.end())};
  }

  const testing::SigningFixture* fixture_ = nullptr;
  const CatalogFiles* files_ = nullptr;
  const testing::TempDir* work_ = nullptr;
  Octets digest_;
  std::unique_ptr<testing::TempDir> catalogs_;
  zun::testing::TestLocator locator_;
  // Declared after locator_, which it was created with, so that it is destroyed first even if
  // SetUp stops early.
  InterfacePtr<ISignedCatalogTools> tools_;
};

// Two catalogs are registered and only one lists the image, so the lookup has to tell them apart
// and report the path of the right one.
TEST_F(CatalogsTest, AListedImageIsTrustedThroughItsCatalogByNameAndByHash) {
  ASSERT_EQ(Register(work_->Path("other.cat"), u"a-other"), 0);
  ASSERT_EQ(Register(work_->Path("image.cat"), u"{b}_image.cat"), 0);
  // The category becomes the file name: "a-other" gains the ending .cat, while "{b}_image.cat"
  // already has it and does not get a second one.
  EXPECT_EQ(Listing(catalogs_->path()), (std::vector<std::string>{"a-other.cat", "{b}_image.cat"}));
  const std::string expected = catalogs_->Path("{b}_image.cat");

  const Outcome byName = ByName(fixture_->Path("pe.exe"));
  EXPECT_EQ(byName.result, 0);
  // The flags of a listed and trusted image throughout these tests. 0x105 contains the bits 0x104,
  // which ATamperedTrustListIsNotTrusted expects to be absent once the signature no longer fits.
  EXPECT_EQ(byName.flags, 0x105u);
  EXPECT_EQ(byName.hashType, hash_types::kSha1);
  EXPECT_EQ(byName.hash, digest_);
  EXPECT_EQ(byName.catalog, expected);

  // By hash alone: no member file, no member name; the same verdict.
  const Outcome byHash = ByHash(digest_);
  EXPECT_EQ(byHash.result, 0);
  EXPECT_EQ(byHash.flags, 0x105u);
  EXPECT_EQ(byHash.catalog, expected);

  // The peer agrees that the catalog lists the image and is soundly signed.
  EXPECT_EQ(RunCommand("osslsigncode verify -CAfile " + Quote(fixture_->Path("root.crt")) + " -catalog " +
                       Quote(expected) + " -in " + Quote(fixture_->Path("pe.exe")) + " >/dev/null 2>&1"),
            0);
}

// The verifier's front end takes the same road for an unsigned file: by name
// through the platform's catalog hash, as a stream through the digests it
// computes itself; both versions of its interface.
TEST_F(CatalogsTest, TheVerifierFindsAListedImageByNameAndAsAStream) {
  // The only catalog in the directory, so each of the four verdicts below must come from it.
  ASSERT_EQ(Register(work_->Path("image.cat"), u"image"), 0);
  IObjectFactory* factory = nullptr;
  ASSERT_EQ(GetFileSignatureVerifierFactory(0x6fa1ce12, &factory), 0);
  void* out = nullptr;
  ASSERT_EQ(factory->CreateInstance(&locator_, IFileSignatureVerifier2::kIid, &out), 0);
  factory->Release();
  auto v2 = InterfacePtr<IFileSignatureVerifier2>::Adopt(static_cast<IFileSignatureVerifier2*>(out));
  InterfacePtr<IFileSignatureVerifier> v1;
  // The older interface is asked of the same object, so both versions run against one verifier
  // instance.
  ASSERT_EQ(v2->QueryInterface(IFileSignatureVerifier::kIid, reinterpret_cast<void**>(v1.Out())), 0);
  const std::string image = fixture_->Path("pe.exe");
  const Octets bytes = ReadFileBytes(image);
  const std::string expected = catalogs_->Path("image.cat");
  // Two ways of passing the file times two interface versions gives four outcomes, all held to the
  // same expectations.
  for (const bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "as a stream" : "by name");
    VerificationParams2 params2;
    VerificationResults2 results2;
    // Each call gets a stream of its own, so that no read position left by one call can affect the
    // other.
    auto io2 = zun::testing::MakeTestStream(bytes);
    const result_t r2 = stream ? v2->VerifySignatureByIo(io2.get(), &params2, &results2)
                               : v2->VerifySignatureByFilename(Wide(image).c_str(), &params2, &results2);
    const Outcome second = Collect(r2, results2);
    VerificationParams params1;
    VerificationResults results1;
    auto io1 = zun::testing::MakeTestStream(bytes);
    const result_t r1 = stream ? v1->VerifySignatureByIo(io1.get(), &params1, &results1)
                               : v1->VerifySignatureByFilename(wstring_t(Wide(image).c_str()), &params1, &results1);
    const Outcome first = Collect(r1, results1);
    // The stream runs must report the same digest as the runs by name, although no file name is
    // passed to them.
    for (const Outcome* o : {&first, &second}) {
      EXPECT_EQ(o->result, 0) << locator_.tracer.Dump();
      EXPECT_EQ(o->flags, 0x105u);
      EXPECT_EQ(o->catalog, expected);
      EXPECT_EQ(o->hashType, hash_types::kSha1);
      EXPECT_EQ(o->hash, digest_);
    }
  }
}

// Three extra octets turn an even length into an odd one and the other way round. The generator,
// the lookup and osslsigncode must all arrive at the same digest for such a length, or the image
// would not be found in its own catalog.
TEST_F(CatalogsTest, AnImageOfAnOddSizeIsHashedAsThePeerHashesIt) {
  ASSERT_EQ(Register(work_->Path("odd.cat"), u"odd"), 0);
  EXPECT_EQ(ByName(work_->Path("odd.exe")).flags, 0x105u);
  EXPECT_EQ(RunCommand("osslsigncode verify -CAfile " + Quote(fixture_->Path("root.crt")) + " -catalog " +
                       Quote(catalogs_->Path("odd.cat")) + " -in " + Quote(work_->Path("odd.exe")) +
                       " >/dev/null 2>&1"),
            0);
}

// The catalog hash leaves an embedded signature out, whatever its digest:
// the fixture's signed copy of the image (SHA-256, trusted) is found under
// the image's SHA-1.
TEST_F(CatalogsTest, ASignedCopyIsFoundUnderTheImagesDigest) {
  // The catalog was made from pe.exe alone; good.exe is never listed by itself.
  ASSERT_EQ(Register(work_->Path("image.cat"), u"image"), 0);
  const Outcome outcome = ByName(fixture_->Path("good.exe"));
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.flags, 0x105u);
  // Equal to the digest of pe.exe although the two files differ in their bytes.
  EXPECT_EQ(outcome.hash, digest_);
}

// Separates three kinds of answer: found, not listed (result 1) and refused with an error code.
TEST_F(CatalogsTest, HintsAndUnlistedFiles) {
  ASSERT_EQ(Register(work_->Path("image.cat"), u"image"), 0);
  // The hint stands for the file's own digest.
  EXPECT_EQ(ByName(fixture_->Path("pe.exe"), digest_).flags, 0x105u);
  Octets other = digest_;
  // One changed bit is enough to make a digest that no catalog lists.
  other[0] ^= 1;
  // The file itself is listed, so finding it here would mean that the hint was ignored in favour
  // of a digest taken from the file.
  const Outcome unlisted = ByName(fixture_->Path("pe.exe"), other);
  EXPECT_EQ(unlisted.result, 1);
  EXPECT_EQ(unlisted.flags, 0u);
  EXPECT_TRUE(unlisted.catalog.empty());
  // The limit lies between these two lines: a hint of 128 octets is accepted and simply not
  // listed, one of 129 is refused as an argument.
  EXPECT_EQ(ByName(fixture_->Path("pe.exe"), Octets(128, 7)).result, 1);
  EXPECT_EQ(ByName(fixture_->Path("pe.exe"), Octets(129, 7)).result, ResultCode(0x80000046));
  // A file no catalog lists, and one that is not there.
  EXPECT_EQ(ByName(work_->Path("plain.cat")).result, 1);
  // A missing file is an error and must not be mistaken for a file that is merely unlisted.
  EXPECT_EQ(ByName(work_->Path("missing.exe")).result, ResultCode(0x80010102));
  // No catalog directory at all: nothing is listed.
  zun::platform::SetCatalogDirectory(catalogs_->Path("missing"));
  // Looked up by hash, so that no file has to be opened and only the missing directory is tested.
  // It counts as one without catalogs and not as a failure.
  EXPECT_EQ(ByHash(digest_).result, 1);
}

TEST_F(CatalogsTest, AMalformedCatalogIsRefusedAndSkipped) {
  // Taken before the refused calls, so that a leftover of any name would show in the comparison.
  const std::vector<std::string> before = Listing(catalogs_->path());
  // No catalog, and a catalog nobody signed: refused, the directory unchanged.
  EXPECT_EQ(Register(work_->Path("garbage.cat"), u"garbage"), ResultCode(0x80000046));
  // This list does name the image and lacks nothing but the signature.
  EXPECT_EQ(Register(work_->Path("plain.cat"), u"plain"), ResultCode(0x80000046));
  EXPECT_EQ(Listing(catalogs_->path()), before);
  // One that lies there all the same is skipped with one level-300 line.
  WriteFileBytes(catalogs_->Path("a-garbage.cat"), Octets(300, 0x30));
  // Sorts after a-garbage.cat, so a lookup in name order meets the malformed file first and must
  // go on past it.
  ASSERT_EQ(Register(work_->Path("image.cat"), u"b-image"), 0);
  // The refused registrations above may have traced lines of their own; only those from this index
  // on belong to the lookup.
  const std::size_t mark = locator_.tracer.lines().size();
  EXPECT_EQ(ByHash(digest_).flags, 0x105u);
  const auto lines = locator_.tracer.lines();
  // Counts by level and file name, so other lines do not disturb the test, but a second report of
  // the same file would.
  const auto skipped = std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end(), [](const auto& line) {
    return line.level == 300 && line.text.find("a-garbage.cat") != std::string::npos;
  });
  EXPECT_EQ(skipped, 1) << locator_.tracer.Dump();
}

TEST_F(CatalogsTest, ATamperedTrustListIsNotTrusted) {
  // The list identifier's first octet: the catalog still reads and lists
  // the image, but its signature no longer covers it.
  Octets bytes = ReadFileBytes(work_->Path("image.cat"));
  // The pattern only serves to find the place: the octet to change is the one right behind its 14
  // octets.
  const Octets identifier = {0x06, 0x0a, 0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0c, 0x01, 0x01, 0x04, 0x10};
  const auto at = std::search(bytes.begin(), bytes.end(), identifier.begin(), identifier.end());
  ASSERT_NE(at, bytes.end());
  // Inverts the octet in place. No length changes, so the catalog can still be read.
  at[identifier.size()] ^= 0xff;
  // Written straight into the directory and not through Register, so that it is the lookup that
  // has to judge the signature.
  WriteFileBytes(catalogs_->Path("image.cat"), bytes);
  const Outcome outcome = ByHash(digest_);
  EXPECT_EQ(outcome.result, 1);
  // Only the bits 0x104 are checked; the others may be set or not.
  EXPECT_EQ(outcome.flags & 0x104u, 0u);
}

// Calls the trust provider directly, without the signature processor, to vary the member tag, the
// passed hash, the flag and the member file one at a time.
TEST_F(CatalogsTest, TheProviderComparesTheMemberDigest) {
  ASSERT_EQ(Register(work_->Path("image.cat"), u"image"), 0);
  const std::u16string path = Wide(catalogs_->Path("image.cat"));
  // Runs one verification and closes its state again. The structures hold plain pointers to the
  // path, tag and hash, so these must live until the call returns.
  auto verify = [&](const char16_t* tag, const Octets& hash, std::uint32_t provFlags, const char16_t* member) {
    trust_provider::WinTrustCatalogInfo info;
    info.pcwszCatalogFilePath = path.c_str();
    info.pcwszMemberTag = tag;
    info.pcwszMemberFilePath = member;
    info.pbCalculatedFileHash = hash.data();
    info.cbCalculatedFileHash = static_cast<std::uint32_t>(hash.size());
    trust_provider::WinTrustData data;
    data.dwUnionChoice = trust_provider::kChoiceCatalog;
    data.pCatalog = &info;
    data.dwStateAction = trust_provider::kStateActionVerify;
    data.dwProvFlags = provFlags;
    const std::int32_t r = trust_provider::WinVerifyTrust(&locator_, trust_provider::kActionGenericVerifyV2, &data);
    // The state handle from the verify call goes back in a second call with the close action. The
    // verdict was saved before, so the result of closing cannot overwrite it.
    trust_provider::WinTrustData close;
    close.dwStateAction = trust_provider::kStateActionClose;
    close.hWVTStateData = data.hWVTStateData;
    trust_provider::WinVerifyTrust(&locator_, trust_provider::kActionGenericVerifyV2, &close);
    // Unsigned, so that it compares directly with codes such as 0x80096010, which are negative as
    // a signed 32-bit number.
    return static_cast<std::uint32_t>(r);
  };
  std::u16string tag;
  // The tag is the digest in hex, high half first: 0xA3 adds "A3", and 20 octets give 40
  // characters.
  for (std::uint8_t b : digest_) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";  // tags match whatever their case
    tag += kHex[b >> 4];
    tag += kHex[b & 15];
  }
  Octets other = digest_;
  // The tag stays that of the listed image, so the member is found and only the comparison of the
  // digests can fail.
  other[19] ^= 1;
  const std::u16string image = Wide(fixture_->Path("pe.exe"));
  EXPECT_EQ(verify(tag.c_str(), digest_, trust_provider::kHashOnlyFlag, nullptr), 0u);
  EXPECT_EQ(verify(tag.c_str(), other, trust_provider::kHashOnlyFlag, nullptr), 0x80096010u);  // TRUST_E_BAD_DIGEST
  // Without the flag the member's file is hashed, whatever hash is passed.
  EXPECT_EQ(verify(tag.c_str(), other, 0, image.c_str()), 0u);
  // Tag and passed hash are both right here, and the verdict still follows the contents of the
  // named file, which is not the image.
  EXPECT_EQ(verify(tag.c_str(), digest_, 0, Wide(work_->Path("plain.cat")).c_str()), 0x80096010u);
  // The code differs from that of a wrong digest: this is TRUST_E_NOSIGNATURE, as no member
  // carries the tag.
  EXPECT_EQ(verify(u"00", digest_, trust_provider::kHashOnlyFlag, nullptr), 0x800B0100u);  // not listed
}

TEST_F(CatalogsTest, CategoriesAreFileNamesOfTheDirectoryOnly) {
  const std::string parent = std::filesystem::path(catalogs_->path()).parent_path();
  // Covers a step to the parent directory, a leading dot, an empty name, a separator, a space, two
  // dots alone and a letter outside ASCII.
  for (const char16_t* category : {u"../x", u".x", u"", u"a/b", u"x y", u"..", u"\u00e9"}) {
    SCOPED_TRACE(std::string(category, category + std::char_traits<char16_t>::length(category)));
    // The catalog itself is a good one, so only the category can be the reason for the refusal.
    EXPECT_EQ(Register(work_->Path("image.cat"), category), ResultCode(0x80000046));
    // The same code as for registering, and not the 0x80010102 of a file that is not there: the
    // name is judged before any file is looked for.
    EXPECT_EQ(tools_->UnregisterCatalog(category), ResultCode(0x80000046));
  }
  EXPECT_TRUE(Listing(catalogs_->path()).empty());
  // Where "../x" would have landed if it had been joined to the directory unchecked.
  EXPECT_FALSE(std::filesystem::exists(parent + "/x.cat"));
  EXPECT_FALSE(std::filesystem::exists(catalogs_->Path(".x.cat")));
}

TEST_F(CatalogsTest, RegisterReplacesAndUnregisterRemoves) {
  // A catalog that does not list the image goes in first, so the change of the verdict below shows
  // that the contents were really replaced.
  ASSERT_EQ(Register(work_->Path("other.cat"), u"image"), 0);
  EXPECT_EQ(ByHash(digest_).result, 1);
  ASSERT_EQ(Register(work_->Path("image.cat"), u"image.cat"), 0);  // the same file, replaced
  EXPECT_EQ(Listing(catalogs_->path()), std::vector<std::string>{"image.cat"});
  EXPECT_EQ(ByHash(digest_).flags, 0x105u);
  // Removes the file registered as "image.cat", because both spellings of the category name one
  // file.
  EXPECT_EQ(tools_->UnregisterCatalog(u"image"), 0);
  EXPECT_TRUE(Listing(catalogs_->path()).empty());
  EXPECT_EQ(ByHash(digest_).result, 1);
  const std::size_t mark = locator_.tracer.lines().size();
  EXPECT_EQ(tools_->UnregisterCatalog(u"image"), ResultCode(0x80010102));
  const auto lines = locator_.tracer.lines();
  // Exactly one line for the failed call, so back() below is certainly that line.
  ASSERT_EQ(lines.size(), mark + 1);
  EXPECT_EQ(lines.back().level, 300u);
  // The bracket is part of the search text so that 39 has to be the whole number; ":390(" would
  // not match.
  EXPECT_NE(lines.back().text.find("signed_catalog_tools_impl:39("), std::string::npos) << lines.back().text;
}

// Root may write anywhere, so the registration runs in a child process that gives up root, while
// the test process keeps its own rights.
TEST_F(CatalogsTest, ADirectoryTheCallerMayNotWriteIsAccessDenied) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to uid 65534";
  // Others may enter and list the directory but not write to it, so writing is the step that must
  // fail.
  ASSERT_EQ(::chmod(catalogs_->path().c_str(), 0755), 0);
  const std::string file = work_->Path("image.cat");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: after setuid the process no longer has the right to change it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    const std::size_t mark = locator_.tracer.lines().size();
    // A failed expectation in the child would not reach the parent's test result, so each check
    // has an exit code of its own. _exit ends the child without running the destructors and exit
    // handlers it shares with the parent.
    if (Register(file, u"image") != ResultCode(0x80000045)) ::_exit(11);
    const auto lines = locator_.tracer.lines();
    if (lines.size() != mark + 1 || lines.back().level != 300) ::_exit(12);
    if (lines.back().text.find("signed_catalog_tools_impl:31(") == std::string::npos) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // A value from 10 to 13 tells which step in the child failed.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Nothing may stay behind after the refusal, a partly written file included.
  EXPECT_TRUE(Listing(catalogs_->path()).empty());
}

}  // namespace
}  // namespace zun::filesystem_services::signed_catalog_tools
