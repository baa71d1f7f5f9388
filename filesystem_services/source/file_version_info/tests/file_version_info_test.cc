/*
 * Tests the loader from the factory down to the decoded values, on images linked with mingw,
 * images built byte by byte and damaged ones. The fixture writes each image to a scratch
 * directory, opens it as a stream and passes it to a loader created through the class factory.
 * Tests that depend on the language choice set the system language first, and TearDown resets it.
 * A recording stream checks how reads and seeks are ordered, and a last test covers the mapping of
 * locale names to language ids.
 */
#include "filesystem_services/source/file_version_info/file_version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/language/default_language.h"
#include "tools/version_image/version_image.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/file_io.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/text_conversion.h"

namespace zun::filesystem_services {
namespace {

using namespace zun::tools;
namespace fs = std::filesystem;

class FileVersionInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = fs::path(::testing::TempDir()) / ("fvi-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetFileVersionInfoFactory(&factory), results::kOk);
    ASSERT_EQ(factory->CreateInstance(&locator_, IFileVersionInfoLoader::kIid, loader_.OutVoid()),
              results::kOk);
  }
  void TearDown() override {
    // The override would otherwise carry over into the next test in this process.
    platform::SetSystemDefaultLangIdForTesting(std::nullopt);
    // Released before outstanding() is compared with zero below, so that the fixture itself holds
    // no loader when the count is taken.
    loader_ = nullptr;
    // With an error code remove_all reports a failure instead of throwing, and a leftover
    // directory does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    EXPECT_EQ(locator_.outstanding(), 0u);
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  result_t Load(const std::string& path, InterfacePtr<IFileVersionInfo>& info) {
    InterfacePtr<IIO> io;
    const std::u16string wide(Widen(path).view());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(CreateIOFromFile(wide, file_flags::ReadAccess | file_flags::ShareRead,
                               file_flags::OpenExisting, file_flags::Normal, io.Out()),
              results::kOk);
    // The fixture's hold on the stream ends with this return, so the getters the tests call later
    // have to work from the bytes FileVersionInfo copied.
    return loader_->Load(io.get(), info.Out());
  }

  result_t LoadBytes(const Bytes& bytes, InterfacePtr<IFileVersionInfo>& info) {
    return Load(Write("image.bin", bytes), info);
  }

  // Answers the word "failed" when GetStrings finds nothing, so that a comparison with the
  // expected name shows it. If other strings exist but no company name, the result is empty.
  static std::string CompanyOf(IFileVersionInfo* info, std::uint32_t translation) {
    FileVersionStrings strings;
    if (Failed(info->GetStrings(translation, &strings))) return "failed";
    return std::string(Narrow(strings.company_name.view()).view());
  }

  // Links a resource-only DLL with mingw's windres and ld; empty when the
  // tools are missing.
  std::string MingwImage(const char* triplet, const std::string& rc) {
    // The triplet names the files, so the 32-bit and the 64-bit build do not overwrite each other.
    const std::string base = (dir_ / triplet).string();
    std::ofstream(base + ".rc") << rc;
    const std::string command = std::string(triplet) + "-windres " + base + ".rc -O coff -o " +
                                base + ".o && " + triplet + "-gcc -shared -nostdlib -o " + base +
                                ".dll " + base + ".o >/dev/null 2>&1";
    // The two commands are joined with &&, so a missing or failing windres gives a nonzero status
    // just as a failing link does.
    if (std::system(command.c_str()) != 0) return {};
    return base + ".dll";
  }

  fs::path dir_;
  zun::testing::TestLocator locator_;
  InterfacePtr<IFileVersionInfoLoader> loader_;
};

// Writes one VERSIONINFO in resource script form. Code page 1200 is 0x04B0, which matches the 04b0
// in the block's name. The second translation pair, 0x0407 with 1252, is the same in each block
// and has no strings of its own.
std::string VersionBlock(const char* language, const char* lang_hex, const char* company,
                         int major) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "LANGUAGE %s\n1 VERSIONINFO\nFILEVERSION %d,2,3,4\nPRODUCTVERSION 5,6,7,8\n"
                "BEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"%s04b0\"\n  BEGIN\n"
                "   VALUE \"CompanyName\", \"%s\"\n   VALUE \"FileVersion\", \"%d.2.3.4\"\n"
                "  END\n END\n BLOCK \"VarFileInfo\"\n BEGIN\n"
                "  VALUE \"Translation\", 0x%s, 1200, 0x0407, 1252\n END\nEND\n",
                language, major, lang_hex, company, major, lang_hex);
  return text;
}

TEST_F(FileVersionInfoTest, MingwImagesInThreeLanguages) {
  // Languages as windres writes them: primary, sublanguage.
  const std::string rc = VersionBlock("0x07, 0x01", "0407", "German", 1) +
                         VersionBlock("0x09, 0x01", "0409", "American", 2) +
                         VersionBlock("0x09, 0x02", "0809", "British", 3);
  for (const char* triplet : {"i686-w64-mingw32", "x86_64-w64-mingw32"}) {
    SCOPED_TRACE(triplet);
    const std::string path = MingwImage(triplet, rc);
    // The skip leaves the whole test, so the second triplet is not tried either.
    if (path.empty()) GTEST_SKIP() << "mingw-w64 binutils are not installed";
    // 0x0407 and 0x0409 have blocks of their own. 0x0419 has none: the walk takes German first,
    // then American because it is English, then British for the same reason, and the last one
    // taken stays.
    struct Case {
      std::uint16_t system;
      std::uint32_t translation;
      const char* company;
      std::uint16_t major;
    } cases[] = {{0x0407, 0x040704b0, "German", 1},
                 {0x0419, 0x080904b0, "British", 3},
                 {0x0409, 0x040904b0, "American", 2}};
    for (const auto& c : cases) {
      platform::SetSystemDefaultLangIdForTesting(c.system);
      InterfacePtr<IFileVersionInfo> info;
      ASSERT_EQ(Load(path, info), results::kOk) << c.system;
      FileVersionNumbers n{};
      ASSERT_EQ(info->GetFixedVersion(&n), results::kOk);
      EXPECT_EQ(n.file_major, c.major);
      EXPECT_EQ(n.file_revision, 4);
      EXPECT_EQ(n.product_major, 5);
      EXPECT_EQ(n.product_revision, 8);
      EXPECT_EQ(CompanyOf(info.get(), c.translation), c.company) << c.system;
      PodVector<std::uint32_t> translations;
      // The number 7 shows that GetTranslations appends; three elements are expected below, this
      // one and the two pairs of the block.
      translations.push_back(7);  // what the vector held stays in front
      ASSERT_EQ(info->GetTranslations(&translations), results::kOk);
      ASSERT_EQ(translations.size(), 3u);
      EXPECT_EQ(translations[0], 7u);
      EXPECT_EQ(translations[1], c.translation);
      EXPECT_EQ(translations[2], 0x040704E4u);
      FileVersionStrings strings;
      // The script has no ProductName, so GetStrings must succeed through the other strings and
      // leave this text alone.
      strings.product_name = u"kept";
      ASSERT_EQ(info->GetStrings(c.translation, &strings), results::kOk);
      EXPECT_EQ(strings.product_name.view(), u"kept");
      // The block has no strings under this translation, which gives kNotFound although the same
      // call succeeded with another one.
      EXPECT_EQ(info->GetStrings(0x041904b0, &strings), results::kNotFound);
    }
  }
}

// Neither language is English or the system's 0x0419, so nothing replaces the first leaf the walk
// takes.
TEST_F(FileVersionInfoTest, WithOnlyGermanAndFrenchTheFirstIsTaken) {
  const std::string rc = VersionBlock("0x07, 0x01", "0407", "German", 1) +
                         VersionBlock("0x0c, 0x01", "040c", "French", 2);
  const std::string path = MingwImage("x86_64-w64-mingw32", rc);
  if (path.empty()) GTEST_SKIP() << "mingw-w64 binutils are not installed";
  platform::SetSystemDefaultLangIdForTesting(0x0419);
  InterfacePtr<IFileVersionInfo> info;
  ASSERT_EQ(Load(path, info), results::kOk);
  EXPECT_EQ(CompanyOf(info.get(), 0x040704b0), "German");
}

// No system language is set here because ReadNe does not look at languages: it takes the first
// version resource that has a length.
TEST_F(FileVersionInfoTest, NeImagesGiveTheirSixteenBitBlock) {
  InterfacePtr<IFileVersionInfo> info;
  ASSERT_EQ(LoadBytes(NeImage(NeBlock()), info), results::kOk);
  FileVersionNumbers n{};
  ASSERT_EQ(info->GetFixedVersion(&n), results::kOk);
  EXPECT_EQ(n.file_major, 3);
  EXPECT_EQ(n.file_minor, 1);
  EXPECT_EQ(n.file_revision, 103);
  PodVector<std::uint32_t> translations;
  ASSERT_EQ(info->GetTranslations(&translations), results::kOk);
  ASSERT_EQ(translations.size(), 1u);
  EXPECT_EQ(translations[0], 0x040904E4u);
  FileVersionStrings strings;
  ASSERT_EQ(info->GetStrings(0x040904E4, &strings), results::kOk);
  EXPECT_EQ(strings.company_name.view(), u"Old Soft");
  EXPECT_EQ(strings.file_version.view(), u"3.10.103");
  // A key the block lacks leaves the fresh structure's member empty.
  EXPECT_TRUE(strings.product_name.empty());
}

// Builds the image without outside tools, so the PE path is tested even where the mingw tests are
// skipped.
TEST_F(FileVersionInfoTest, AHandMadePeImageGivesItsThirtyTwoBitBlock) {
  platform::SetSystemDefaultLangIdForTesting(0x0409);
  InterfacePtr<IFileVersionInfo> info;
  ASSERT_EQ(LoadBytes(PeVersionImage(PeBlock()), info), results::kOk);
  FileVersionNumbers n{};
  ASSERT_EQ(info->GetFixedVersion(&n), results::kOk);
  EXPECT_EQ(n.file_major, 2);
  EXPECT_EQ(n.file_minor, 5);
  EXPECT_EQ(n.file_revision, 7);
  EXPECT_EQ(CompanyOf(info.get(), 0x040904B0), "Wide Soft");
}

// Each case damages one thing, and the expected code shows which check stopped the load. Several
// checks share a code, so the case name is printed with a failure.
TEST_F(FileVersionInfoTest, MalformedImagesEndWithTheirCodes) {
  Bytes not_mz(128, 0);
  Bytes low_offset(128, 0);
  Set16(low_offset, 0, 0x5A4D);
  // 63 is the largest header offset refused; anything below 64 would lie inside the DOS header
  // itself.
  Set32(low_offset, 60, 63);
  Bytes dos_only = low_offset;
  // Offset 64 is allowed but leads to zero bytes, which are neither signature.
  Set32(dos_only, 60, 64);
  Bytes no_resources = PeImage({});
  // The new header starts at 64, and 136 bytes into it a 32-bit image keeps the address of its
  // resource directory. Zero there means no resources.
  Set32(no_resources, 64 + 136, 0);
  Bytes off_section = PeImage(Bytes(16, 0));
  // 0x1010 is not the start of a section, so ReadPe succeeds with an empty block and Load turns
  // that into kNotFound.
  Set32(off_section, 64 + 136, 0x1010);
  // A type directory whose version entry points back at itself.
  Bytes self = PeImage(Directory(16, 0x80000000u));
  // Type, name and language directories down to data claiming 4 GiB.
  Bytes huge;
  {
    // A directory with one entry takes 16 + 8 = 24 bytes, so the three levels lie at 0, 24 and 48
    // and the data entry at 72. The high bit marks an offset that leads to another directory.
    Bytes r = Directory(16, 0x80000000u | 24);
    const Bytes name = Directory(1, 0x80000000u | 48);
    r.insert(r.end(), name.begin(), name.end());
    const Bytes language = Directory(0x0409, 72);
    r.insert(r.end(), language.begin(), language.end());
    // The data entry: address, size and two further words to fill its 16 bytes. SizeBlock refuses
    // the size before a buffer is made.
    Put32(r, 0x1100), Put32(r, 0xFFFFFFFFu), Put32(r, 0), Put32(r, 0);
    huge = PeImage(r);
  }
  Bytes deep;  // a fourth level where data should be
  {
    Bytes r = Directory(16, 0x80000000u | 24);
    // Directories at 24, 48 and 72 point to 48, 72 and 96. The one at 72 would be level 3, which
    // Walk refuses before reading it.
    for (std::uint32_t at : {48u, 72u, 96u}) {
      const Bytes d = Directory(1, 0x80000000u | at);
      r.insert(r.end(), d.begin(), d.end());
    }
    deep = PeImage(r);
  }
  // A shift of 30 is above the 24 that ReadNe accepts.
  Bytes ne_shift = NeImage(NeBlock(), 30);
  Bytes short_file = NeImage(NeBlock());
  // The headers and the resource table are still whole, so only the last read, that of the data,
  // comes up short.
  short_file.resize(600);  // the version data is cut
  const struct {
    const char* name;
    Bytes bytes;
    result_t expected;
  } cases[] = {
      {"no MZ", not_mz, results::kInvalidSignature},
      {"header offset 63", low_offset, results::kInvalidVersion},
      {"a DOS program", dos_only, results::kInvalidSignature},
      {"PE without resources", no_resources, results::kInvalidSignature},
      {"resource directory not at a section's start", off_section, results::kNotFound},
      {"self-referring directory", self, results::kInvalidSize},
      {"data size 0xFFFFFFFF", huge, results::kInvalidSize},
      {"a tree deeper than three levels", deep, results::kInvalidSize},
      {"NE lengths shifted past any bound", ne_shift, results::kInvalidSize},
      {"NE version data cut short", short_file, results::kInvalidSignature},
      {"shorter than the DOS header", Bytes(10, 'M'), results::kInvalidSize},
  };
  for (const auto& c : cases) {
    InterfacePtr<IFileVersionInfo> info;
    EXPECT_EQ(LoadBytes(c.bytes, info), c.expected) << c.name;
    // A failed load must not hand out an object.
    EXPECT_FALSE(info) << c.name;
  }
  EXPECT_EQ(loader_->Load(nullptr, nullptr), results::kInvalidArgument);
}

TEST_F(FileVersionInfoTest, BlocksWithoutFixedInformationOrTooLongAClaim) {
  // The root node has no value and VarFileInfo has no children. Load still succeeds, because it
  // checks only the length; each getter then reports what is missing.
  const Bytes no_fixed = NarrowNode("VS_VERSION_INFO", {}, {NarrowNode("VarFileInfo", {}, {})});
  InterfacePtr<IFileVersionInfo> info;
  ASSERT_EQ(LoadBytes(NeImage(no_fixed), info), results::kOk);
  FileVersionNumbers n{};
  EXPECT_EQ(info->GetFixedVersion(&n), results::kNotFound);
  PodVector<std::uint32_t> translations;
  EXPECT_EQ(info->GetTranslations(&translations), results::kNotFound);

  // The block's first word is its length, which Load compares with the size of the zero-filled
  // buffer, not with the bytes really read.
  Bytes claims = NeBlock();
  Set16(claims, 0, 1100);  // 2 * 1100 + 4 > 2048
  info = nullptr;
  EXPECT_EQ(LoadBytes(NeImage(claims), info), results::kNotFound);
}

// Records the stream calls the loader makes, and reads from bytes.
class RecordingStream final : public HeapObject<RecordingStream, IIO> {
 public:
  explicit RecordingStream(Bytes bytes) : bytes_(std::move(bytes)) {}
  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) override {
    calls += 'R';
    // A read over the end is cut short and still answers kOk, so the loader has to notice it from
    // the count.
    const std::size_t n = pos_ < bytes_.size() ? std::min<std::size_t>(count, bytes_.size() - pos_) : 0;
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    *done = static_cast<std::uint32_t>(n);
    return results::kOk;
  }
  result_t Write(const void*, std::uint32_t, std::uint32_t*) override { return results::kNotSupported; }
  // The origin is ignored because ResourceReader seeks only from the beginning, and it passes null
  // for the new position.
  result_t Seek(std::uint32_t, std::int64_t distance, std::uint64_t*) override {
    calls += 'S';
    pos_ = static_cast<std::size_t>(distance);
    return results::kOk;
  }
  result_t GetPosition(std::uint64_t* p) override { return *p = pos_, results::kOk; }
  result_t GetSize(std::uint64_t* size) override { return *size = bytes_.size(), results::kOk; }
  result_t SetSize(std::uint64_t) override { return results::kNotSupported; }
  result_t Flush() override { return results::kNotSupported; }
  std::string calls;

 private:
  Bytes bytes_;
  std::size_t pos_ = 0;
};

TEST_F(FileVersionInfoTest, AReadThatContinuesTheLastMakesNoSeek) {
  auto* stream = new RecordingStream(NeImage(NeBlock()));
  InterfacePtr<IFileVersionInfo> info;
  const result_t r = loader_->Load(stream, info.Out());
  // Copied before Release, which may destroy the stream together with its log.
  const std::string calls = stream->calls;
  stream->Release();
  ASSERT_EQ(r, results::kOk);
  // The DOS header at 0, then the signature at 64 right behind it.
  EXPECT_EQ(calls.substr(0, 4), "SRRS") << calls;
  // The fourth call is a seek because ReadNe reads its header from 64 again while the stream
  // stands at 68 after the signature.
  EXPECT_LT(std::count(calls.begin(), calls.end(), 'S'), std::count(calls.begin(), calls.end(), 'R'));
}

// The encoding and the @ modifier do not count. A country that is not known falls back on its
// language, as de_LU does, and an unknown language gives 0x0409.
TEST(DefaultLanguageTest, LocaleNamesGiveTheirLanguage) {
  const struct {
    const char* locale;
    std::uint16_t id;
  } cases[] = {{"C", 0x0409},          {"POSIX", 0x0409},       {"de_DE.UTF-8", 0x0407},
               {"en_GB.UTF-8", 0x0809}, {"fr_CA@euro", 0x0C0C}, {"de", 0x0407},
               {"de_LU", 0x0407},       {"xx_YY", 0x0409},      {"", 0x0409}};
  for (const auto& c : cases) EXPECT_EQ(platform::LanguageIdOfLocale(c.locale), c.id) << c.locale;
}

}  // namespace
}  // namespace zun::filesystem_services
