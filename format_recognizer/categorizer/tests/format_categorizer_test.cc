// The categorizer's loading of the registry files through the host's
// environment (host/environment, with LC_ALL set by the test) and the real
// XML storage factory, its fallbacks and failures, and its interface.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <variant>
#include <string>
#include <vector>

#include "data_storage/xml_storage/xml_storage_factory.h"
#include "format_recognizer/categorizer/format_categorizer.h"
#include "host/environment/host_environment.h"
#include "zun/rtl/fs/tests/fs_test_support.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/system/host_environment.h"

namespace zun::format_recognizer {
namespace {

using data_storage::IStorageNode;
using data_storage::IXmlStorageFactory;

// Category 2 stands beside category 1 in the text, yet the tests below find it as a subcategory of
// 1, the root. Format 100 carries two extensions in one attribute, separated by a semicolon.
const char* const kBase =
    "<data_formats><categories_tree>"
    "<category id='1' name='All'/>"
    "<category id='2' name='Documents'>"
    "  <format id='100' name='Word' extensions='doc;dot' mime='application/msword'/>"
    "</category>"
    "</categories_tree></data_formats>";
// Has no category tree of its own and changes only the name of format 100, so it is of use only
// over the base file.
const char* const kGerman =
    "<data_formats><formats><format id='100' name='Wort'/></formats></data_formats>";

// Cuts each character to a `char`, which is right for the ASCII texts used here and nothing wider.
std::string Narrow(const wstring_t& text) { return std::string(text.begin(), text.end()); }

// The real XML storage factory, recording which files it is asked to open.
class RecordingXmlFactory final : public zun::testing::StackObject<IXmlStorageFactory> {
 public:
  // The real factory is not owned and has to outlive this object; the fixture's TearDown resets
  // the recorder first.
  explicit RecordingXmlFactory(IXmlStorageFactory* real) : real_(real) {}
  result_t CreateFromText(const char* text, IStorageNode** storage) override {
    return real_->CreateFromText(text, storage);
  }
  result_t CreateFromFile(const char16_t* path, bool read_only, IStorageNode** storage) override {
    // Recorded before the file is opened, so attempts that fail are listed too. Only the file name
    // is kept, as the directory differs from run to run.
    opened.push_back(std::filesystem::path(std::u16string(path)).filename().string());
    EXPECT_TRUE(read_only);
    return real_->CreateFromFile(path, read_only, storage);
  }
  result_t CreateFromString(wstring_t* text, bool read_only, IStorageNode** storage) override {
    return real_->CreateFromString(text, read_only, storage);
  }
  result_t CreateFromStream(IIO* io, bool read_only, IStorageNode** storage) override {
    return real_->CreateFromStream(io, read_only, storage);
  }
  std::vector<std::string> opened;

 private:
  IXmlStorageFactory* real_;
};

// An environment whose answers the test sets: a text per variable, or a
// failure code.
class EnvironmentDouble final : public zun::testing::StackObject<IHostEnvironment> {
 public:
  // Knows just the two texts that LoadRegistry asks for; a changed request there would show up as
  // kNotFound.
  result_t ExpandString(const char16_t* text, wstring_t* expanded) override {
    const std::u16string_view asked(text);
    if (asked == u"%Data%") return Answer(data, expanded, u"");
    if (asked == u"DataFormats-%Localization%.xml")
      return Answer(localization, expanded, u"DataFormats-", u".xml");
    return results::kNotFound;
  }
  std::variant<std::u16string, result_t> data = std::u16string();
  std::variant<std::u16string, result_t> localization = std::u16string(u"en");

 private:
  // A stored code is returned with `out` untouched. A stored text goes between `before` and
  // `after`, so "../x" becomes "DataFormats-../x.xml".
  static result_t Answer(const std::variant<std::u16string, result_t>& value, wstring_t* out,
                         std::u16string_view before, std::u16string_view after = u"") {
    if (const result_t* code = std::get_if<result_t>(&value)) return *code;
    *out = wstring_t(std::u16string(before) + std::get<std::u16string>(value) + std::u16string(after));
    return results::kOk;
  }
};

// Serves the environment and the XML factory, either of which may be left out.
class ServicesLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  // A null member makes its interface missing, which is how the tests take a service away. The
  // double comes before the host's environment, so it would win if both were set.
  result_t GetInterface(iid_t iid, std::uint32_t reserved, void** out) override {
    if (iid == IXmlStorageFactory::kIid && xml) return xml->QueryInterface(iid, out);
    if (iid == IHostEnvironment::kIid && environment) return environment->QueryInterface(iid, out);
    if (iid == IHostEnvironment::kIid && host_environment)
      return host_environment->GetInterface(iid, reserved, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  IXmlStorageFactory* xml = nullptr;
  IHostEnvironment* environment = nullptr;
  IServiceLocator* host_environment = nullptr;
};

class FormatCategorizerTest : public zun::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // LC_ALL belongs to the whole process. Its value is copied because a later setenv may
    // invalidate the pointer that getenv returned.
    const char* lc_all = getenv("LC_ALL");
    if (lc_all) saved_lc_all_ = lc_all;
    ASSERT_EQ(CreateObject(&services, real_xml_.Out()), 0);
    // The recorder takes the raw pointer, so the real factory has to exist by now.
    xml_.emplace(real_xml_.get());
    locator_.xml = &*xml_;
    services.more = &locator_;
    environment_.data = Wide("");
  }
  void TearDown() override {
    // Puts LC_ALL back, or unsets it if it was not set before, so that later tests do not inherit
    // a language.
    if (saved_lc_all_)
      setenv("LC_ALL", saved_lc_all_->c_str(), 1);
    else
      unsetenv("LC_ALL");
    // Everything the fixture holds is released before the counts below are checked. The
    // categorizers are locals of the test bodies and are gone by now, so anything still
    // outstanding is a leaked reference.
    if (host_environment_) host_environment_->Release();
    services.more = nullptr;
    xml_.reset();
    real_xml_ = nullptr;
    EXPECT_EQ(services.outstanding(), 0u) << services.tracer.Dump();
    EXPECT_EQ(services.allocator.live_blocks(), 0);
    TempDirTest::TearDown();
  }

  // The host's own environment with "%Data%" in the test's directory and
  // the language of `lc_all`.
  void UseHostEnvironment(const char* lc_all) {
    // Set before the environment is created, so it makes no difference whether the variable is
    // read at creation or at expansion.
    setenv("LC_ALL", lc_all, 1);
    ASSERT_EQ(zunhost::CreateHostEnvironment(Path("").parent_path().c_str(), &host_environment_), 0);
    locator_.host_environment = host_environment_;
  }
  void UseDouble() { locator_.environment = &environment_; }

  // A categorizer after Init; `*r` receives Init's result.
  InterfacePtr<FormatCategorizer> Make(result_t* r, const CategoryTemplate* t = nullptr) {
    InterfacePtr<FormatCategorizer> made;
    // The object is returned even when Init fails, which lets tests query a categorizer that has
    // no tree.
    EXPECT_EQ(CreateObject(&services, made.Out()), 0);
    *r = made->Init(t);
    return made;
  }
  InterfacePtr<FormatCategorizer> MakeOk(const CategoryTemplate* t = nullptr) {
    result_t r = -1;
    auto made = Make(&r, t);
    // The trace is printed on failure, since Init leaves a line there for the step that stopped
    // it.
    EXPECT_EQ(r, 0) << services.tracer.Dump();
    return made;
  }
  std::string FormatName(FormatCategorizer* categorizer, std::uint32_t id) {
    FormatInfo format;
    EXPECT_EQ(categorizer->LookupFormat(id, &format), 0);
    return Narrow(format.name);
  }
  // Whether no line at level 300 or 500 was written.
  bool Quiet() const {
    for (const auto& line : services.tracer.lines())
      if (line.level <= 500) return false;
    return true;
  }

  // Declared ahead of the factories below: members are destroyed in reverse order, so it outlives
  // objects created with it.
  zun::testing::TestLocator services;
  RecordingXmlFactory& xml() { return *xml_; }
  EnvironmentDouble environment_;
  ServicesLocator locator_;

 private:
  InterfacePtr<data_storage::XmlStorageFactory> real_xml_;
  std::optional<RecordingXmlFactory> xml_;
  IServiceLocator* host_environment_ = nullptr;
  std::optional<std::string> saved_lc_all_;
};

// The region and encoding of "en_GB.UTF-8" drop out, the localized name equals the base name, and
// LoadRegistry returns before a second open.
TEST_F(FormatCategorizerTest, EnglishOpensOnlyTheBaseFile) {
  WriteFile("DataFormats-en.xml", kBase);
  UseHostEnvironment("en_GB.UTF-8");
  auto categorizer = MakeOk();
  EXPECT_EQ(xml().opened, std::vector<std::string>{"DataFormats-en.xml"});
  EXPECT_EQ(FormatName(categorizer.get(), 100), "Word");
  EXPECT_TRUE(Quiet()) << services.tracer.Dump();
}

TEST_F(FormatCategorizerTest, ALocalizedFileOverridesTheBase) {
  WriteFile("DataFormats-en.xml", kBase);
  WriteFile("DataFormats-de.xml", kGerman);
  UseHostEnvironment("de_DE.UTF-8");
  auto categorizer = MakeOk();
  // The order matters: the base file is opened first even when a localized one exists.
  EXPECT_EQ(xml().opened, (std::vector<std::string>{"DataFormats-en.xml", "DataFormats-de.xml"}));
  EXPECT_EQ(FormatName(categorizer.get(), 100), "Wort");
  EXPECT_TRUE(Quiet()) << services.tracer.Dump();
}

// The first two rows fail while the file is opened or parsed, the third while the tree is built
// from a well-formed document. Hence the two different messages. Init succeeds in each case.
TEST_F(FormatCategorizerTest, ALocalizedFileThatFailsFallsBackWithItsWarning) {
  struct Row {
    const char* what;
    const char* content;  // null: no file
    std::string warning;
  } rows[] = {
      {"missing", nullptr,
       "Cannot open localized format registry file - use base one, res=-2147483573"},
      {"unparsable", "<data_formats><formats>",
       "Cannot open localized format registry file - use base one, res=-2147483559"},
      {"refused by the tree", "<formats/>",
       "Cannot load localized format registry - use base one, res=-2147483578"},
  };
  WriteFile("DataFormats-en.xml", kBase);
  UseHostEnvironment("fr_FR.UTF-8");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Clears away the file of the row before. Removing one that does not exist is no error, so the
    // first row passes here too.
    std::filesystem::remove(Path("DataFormats-fr.xml"));
    if (row.content) WriteFile("DataFormats-fr.xml", row.content);
    auto categorizer = MakeOk();
    EXPECT_EQ(FormatName(categorizer.get(), 100), "Word");
    // Level 500 is the notice; a step that ends Init writes level 300.
    EXPECT_EQ(services.tracer.lines().back().level, 500u);
    EXPECT_EQ(services.tracer.last(), row.warning);
  }
}

TEST_F(FormatCategorizerTest, ALocalizationHoldingASeparatorIsNoFileName) {
  // Files where a pasted path would lead; neither may be read.
  WriteFile("DataFormats-en.xml", kBase);
  // Without these directories the paths would not resolve, and the test would pass merely because
  // nothing was there to open.
  std::filesystem::create_directories(Path("DataFormats-.."));
  std::filesystem::create_directories(Path("DataFormats-a"));
  WriteFile("DataFormats-../x.xml", kGerman);
  WriteFile("DataFormats-a/b.xml", kGerman);
  UseDouble();
  environment_.data = Wide("");
  // A backslash is refused as well, although it is an ordinary character in file names on POSIX
  // systems.
  for (const char16_t* language : {u"../x", u"a/b", u"a\\b"}) {
    environment_.localization = std::u16string(language);
    // The recorder lives as long as the fixture, so the names from the previous round have to go.
    xml().opened.clear();
    auto categorizer = MakeOk();
    // The list shows that the refused name never reached the factory, which a fallback after a
    // failed open would not show.
    EXPECT_EQ(xml().opened, std::vector<std::string>{"DataFormats-en.xml"});
    EXPECT_EQ(FormatName(categorizer.get(), 100), "Word");
    EXPECT_EQ(services.tracer.last(),
              "Cannot open localized format registry file - use base one, res=-2147483578");
  }
}

TEST_F(FormatCategorizerTest, FailuresEndInitWithTheirLine) {
  struct Row {
    const char* what;
    bool serve_environment;
    bool serve_xml;
    const char* base;  // null: no file
    std::variant<std::u16string, result_t> data;
    std::variant<std::u16string, result_t> localization;
    result_t result;
    std::string line;
  };
  const std::string dir = Path("").parent_path().string();
  const std::u16string wide_dir = Wide("");
  const std::string f = "format_recognizer::FormatCategorizer::Init: ";
  // One row for each step of LoadRegistry that can end Init, in the order the steps run.
  // Everything a row does not break is valid, so the expected line can come only from the step it
  // names.
  const Row rows[] = {
      {"no environment", false, true, kBase, wide_dir, u"en", results::kNoInterface,
       f + "Cannot get environment, res=-2147483647"},
      {"no data path", true, true, kBase, results::kNotFound, u"en", results::kNotFound,
       f + "Cannot find data path, res=-2147483572"},
      {"no XML storage factory", true, false, kBase, wide_dir, u"en", results::kNoInterface,
       f + "Cannot get XML storage factory, res=-2147483647"},
      {"no base file", true, true, nullptr, wide_dir, u"en", results::kUnspecified,
       f + "Cannot open format registry file, res=-2147483573"},
      {"a base file the tree refuses", true, true, "<formats/>", wide_dir, u"en",
       results::kInvalidArgument, f + "Cannot load format registry, res=-2147483578"},
      {"no localization", true, true, kBase, wide_dir, results::kNotFound, results::kNotFound,
       f + "Cannot get current localization, res=-2147483572"},
  };
  UseDouble();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A base file left by an earlier row would hide the failure of the row that has none.
    std::filesystem::remove(Path("DataFormats-en.xml"));
    if (row.base) WriteFile("DataFormats-en.xml", row.base);
    // Both pointers are set afresh in each round, so a service withheld in one row is back in the
    // next.
    locator_.environment = row.serve_environment ? &environment_ : nullptr;
    locator_.xml = row.serve_xml ? &xml() : nullptr;
    environment_.data = row.data;
    environment_.localization = row.localization;
    result_t r = 0;
    auto categorizer = Make(&r);
    EXPECT_EQ(r, row.result);
    EXPECT_EQ(services.tracer.lines().back().level, 300u);
    EXPECT_EQ(services.tracer.last(), row.line);
    CategoryInfo root;
    // A failed load returns before `current_` is set, so the query finds no tree.
    EXPECT_NE(categorizer->GetRootCategory(&root), 0) << "no tree after a failed Init";
  }
}

TEST_F(FormatCategorizerTest, TheInterfaceForwardsToTheTree) {
  WriteFile("DataFormats-en.xml", kBase);
  // Only the base file exists here, so the answers below are those of the base tree.
  UseHostEnvironment("C");
  auto categorizer = MakeOk();
  // The second identifier is answered by QueryOther; both have to lead to the same interface
  // pointer.
  for (iid_t iid : {IFormatCategorizer::kIid, IFormatCategorizer::kOtherIid}) {
    InterfacePtr<IFormatCategorizer> asked;
    EXPECT_EQ(categorizer->QueryInterface(iid, asked.OutVoid()), 0);
    EXPECT_EQ(asked.get(), static_cast<IFormatCategorizer*>(categorizer.get()));
  }
  CategoryInfo category;
  // Category 1 is the root and has no parent.
  EXPECT_EQ(categorizer->GetParentCategory(1, &category), results::kNotFound);
  FormatInfo format;
  // 2 is the identifier of a category, so looking it up as a format is refused as an invalid
  // argument and not reported as missing.
  EXPECT_EQ(categorizer->LookupFormat(2, &format), results::kInvalidArgument);
  // The entry with identifier 77 shows that results are appended: it stays in front and category 2
  // comes after it.
  std::vector<CategoryInfo> subcategories(1);
  subcategories[0].id = 77;
  ASSERT_EQ(categorizer->GetSubcategories(1, &subcategories), 0);
  ASSERT_EQ(subcategories.size(), 2u);
  EXPECT_EQ(subcategories[0].id, 77u);
  EXPECT_EQ(subcategories[1].id, 2u);

  FullFormatInfo full;
  // Old contents, put there to tell replacing from appending: one stale MIME type and three empty
  // extensions.
  full.mimeTypes.emplace_back(u"old/old");
  full.extensions.resize(3);
  // The lookup fails before any field is assigned, so the three extensions are still there.
  EXPECT_EQ(categorizer->LookupFullFormat(2, &full), results::kInvalidArgument);
  EXPECT_EQ(full.extensions.size(), 3u) << "a failure leaves the record";
  ASSERT_EQ(categorizer->LookupFullFormat(100, &full), 0);
  EXPECT_EQ(full.id, 100u);
  EXPECT_EQ(Narrow(full.name), "Word");
  ASSERT_EQ(full.mimeTypes.size(), 1u);
  EXPECT_EQ(Narrow(full.mimeTypes[0]), "application/msword");
  // "doc;dot" is split at the semicolon into two entries, and the three old ones are gone.
  ASSERT_EQ(full.extensions.size(), 2u);
  EXPECT_EQ(Narrow(full.extensions[1]), "dot");
}

TEST_F(FormatCategorizerTest, ATemplateShapesTheTreeOrFailsInit) {
  WriteFile("DataFormats-en.xml", kBase);
  UseHostEnvironment("en");
  // The template keeps the root's identifier, gives it a new name and puts format 100 directly
  // under it.
  CategoryTemplate root;
  root.id = 1;
  root.name = u"Mine";
  root.formats = {100};
  auto categorizer = MakeOk(&root);
  CategoryInfo category;
  ASSERT_EQ(categorizer->GetRootCategory(&category), 0);
  EXPECT_EQ(Narrow(category.name), "Mine");
  std::vector<FormatInfo> formats;
  ASSERT_EQ(categorizer->GetFormats(1, &formats), 0);
  ASSERT_EQ(formats.size(), 1u);
  // The registry has category 2, but the template does not list it, so the shaped tree does not
  // know it.
  EXPECT_EQ(categorizer->LookupCategory(2, &category), results::kNotFound);

  // The same template with only the identifier changed, so the refusal can come from nothing else.
  root.id = 2;
  result_t r = 0;
  // A fresh categorizer, because one initialised earlier would keep its old tree and still answer.
  auto refused = Make(&r, &root);
  EXPECT_EQ(r, results::kInvalidArgument);
  EXPECT_EQ(services.tracer.last(),
            "format_recognizer::CategoryTree::CreateTreeFromTemplate: Root category has wrong ID, "
            "res=-2147483578");
  // The registry did load, but `current_` is set only after the template has been accepted.
  EXPECT_NE(refused->GetRootCategory(&category), 0);
}

}  // namespace
}  // namespace zun::format_recognizer
