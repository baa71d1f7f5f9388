// A localized registry file over a base tree: flat lists override the base,
// a tree section arranges anew from the base's texts.
#include <gtest/gtest.h>

#include "format_recognizer/category_tree/tests/tree_testing.h"

namespace zun::format_recognizer::testing {
namespace {

// Only format 100 carries a description, an extension and a mime type, so a test can tell
// inherited details from those its own file supplies. Category 3 sits below 2, which lets a test
// see whether nesting is kept or arranged anew.
const char* const kBase =
    "<data_formats><categories_tree>"
    "<category id='1' name='All'/>"
    "<category id='2' name='Documents' description='Texts'>"
    "  <format id='100' name='Word' description='Word document' extensions='doc' mime='a/w'/>"
    "  <category id='3' name='Spreadsheets'><format id='101' name='Sheet'/></category>"
    "</category>"
    "</categories_tree></data_formats>";

class LocalizedTreeTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    base_ = Build(kBase);
  }
  // The base tree is released before the parent's TearDown, which expects nothing outstanding in
  // the services. Left to the fixture's destructor, it would go only after that check.
  void TearDown() override {
    base_.reset();
    TreeTest::TearDown();
  }
  TreePtr base_;
};

TEST_F(LocalizedTreeTest, FlatFormatsKeepTheBaseTreeAndOverrideNames) {
  // With no result pointer given, Build itself expects success and dumps the trace otherwise.
  TreePtr tree = Build("<data_formats><formats>"
                       "<format id='100' name='Wort'/>"
                       "<format id='200' name='Neu'/>"
                       "</formats></data_formats>",
                       nullptr, base_.get());
  EXPECT_EQ(Name(*tree, 1), "All");
  EXPECT_EQ(Name(*tree, 3), "Spreadsheets");
  EXPECT_EQ(Name(*tree, 100), "Wort");
  EXPECT_EQ(Name(*tree, 101), "Sheet");
  EXPECT_EQ(Subcategories(*tree, 2), "3");
  EXPECT_EQ(Categories(*tree, 100), "2");
  // The file gives 100 a name and nothing else, so the description and the extension read here
  // must come from the base.
  FullFormatRecord word;
  ASSERT_EQ(tree->LookupFullFormat(100, &word), 0);
  EXPECT_EQ(Narrow(word.description), "Word document");
  ASSERT_EQ(word.extensions.size(), 1u);
  EXPECT_EQ(Narrow(word.extensions[0]), "doc");
  EXPECT_EQ(Name(*tree, 200), "Neu");
  EXPECT_EQ(Categories(*tree, 200), "") << "a new format belongs to no category";
  EXPECT_EQ(Name(*base_, 100), "Word") << "the base is untouched";
}

TEST_F(LocalizedTreeTest, ATreeSectionStartsFromTheBaseNames) {
  TreePtr tree = Build("<data_formats><categories_tree>"
                       "<category id='3'><format id='100'/><format id='300' name='Eigen'/></category>"
                       "</categories_tree></data_formats>",
                       nullptr, base_.get());
  EXPECT_EQ(Name(*tree, 1), "") << "the root is named only by the file";
  EXPECT_EQ(Name(*tree, 3), "Spreadsheets");
  EXPECT_EQ(Name(*tree, 100), "Word");
  EXPECT_EQ(Name(*tree, 300), "Eigen");
  EXPECT_EQ(Name(*tree, 2), "<absent>") << "what the file leaves out is not in the tree";
  // The base keeps 3 below 2, but here the file places it at the top level, so it becomes a child
  // of the root.
  EXPECT_EQ(Subcategories(*tree, 1), "3");
  // Membership comes from the file alone: 101 is in category 3 of the base and is missing here,
  // while 100 has moved in from category 2.
  EXPECT_EQ(Formats(*tree, 3), "100 300");
  FullFormatRecord word;
  ASSERT_EQ(tree->LookupFullFormat(100, &word), 0);
  ASSERT_EQ(word.mimeTypes.size(), 1u);
  EXPECT_EQ(Narrow(word.mimeTypes[0]), "a/w");

  TreePtr named = Build("<data_formats><categories_tree><category id='1' name='Alle'/>"
                        "</categories_tree></data_formats>",
                        nullptr, base_.get());
  EXPECT_EQ(Name(*named, 1), "Alle");
}

TEST_F(LocalizedTreeTest, AFileWithoutSectionsGivesTheUnnamedRootAlone) {
  // Even with a base given, nothing of it is taken over without a section to ask for it: neither
  // its categories nor the root's name "All".
  TreePtr tree = Build("<data_formats/>", nullptr, base_.get());
  EXPECT_EQ(tree->categories().size(), 1u);
  EXPECT_TRUE(tree->formats().empty());
  EXPECT_EQ(Name(*tree, 1), "");
}

// An id may not change its kind between base and file. The rows use 100, a format of the base, as
// a category, and 2, a category of the base, as a format, once in a tree section and once in a
// flat list.
TEST_F(LocalizedTreeTest, IdsOfTheOtherKindInTheBaseFail) {
  const std::string f = "format_recognizer::CategoryTree::";
  struct Row {
    const char* xml;
    std::string line;
  } rows[] = {
      {"<data_formats><categories_tree><category id='100'/></categories_tree></data_formats>",
       f + "XMLSetupCategory: Category and format in parent tree share the same ID 100"},
      {"<data_formats><categories_tree><format id='2'/></categories_tree></data_formats>",
       f + "XMLSetupFormat: Format and category in parent tree share the same ID 2"},
      {"<data_formats><formats><format id='2'/></formats></data_formats>",
       f + "XMLSetupFormat: Format and category share the same ID 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.xml);
    result_t r = 0;
    // Passing &r makes Build hand back the failure instead of expecting success.
    TreePtr tree = Build(row.xml, &r, base_.get());
    EXPECT_EQ(r, results::kInvalidArgument);
    EXPECT_FALSE(tree);
    EXPECT_EQ(services.tracer.last(), row.line);
  }
}

}  // namespace
}  // namespace zun::format_recognizer::testing
