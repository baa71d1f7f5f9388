// Trees shaped by a template out of a loaded tree: the four reference kinds,
// the duplicate-id rule, and a loaded tree whose categories form a cycle.
#include <gtest/gtest.h>

#include "format_recognizer/category_tree/tests/tree_testing.h"

namespace zun::format_recognizer::testing {
namespace {

// 2 Documents {100, 101; 3 Office {102; 4 Old {103}}}; 5 Pictures {100}.
const char* const kLoaded =
    "<data_formats><categories_tree>"
    "<category id='1' name='All'/>"
    "<category id='2' name='Documents' description='Texts'>"
    "  <format id='100' name='Word' extensions='doc'/><format id='101' name='Rtf'/>"
    "  <category id='3' name='Office'><format id='102' name='Sheet'/>"
    "    <category id='4' name='Old'><format id='103' name='Wri'/></category>"
    "  </category>"
    "</category>"
    "<category id='5' name='Pictures'><format_ref id='100'/></category>"
    "</categories_tree>"
    "</data_formats>";

// Makes one template node. Children are passed by value, so nested calls spell out a whole
// template in one expression, and the kind is a plain number so that a test can pass one outside
// the known four.
CategoryTemplate T(std::uint32_t id, std::uint32_t kind, std::vector<CategoryTemplate> children = {},
                   std::vector<std::uint32_t> formats = {}, const char16_t* name = u"") {
  CategoryTemplate t;
  t.id = id;
  t.kind = kind;
  t.children = std::move(children);
  t.formats = std::move(formats);
  t.name = name;
  return t;
}

class TemplateTreeTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    loaded_ = Build(kLoaded);
  }
  void TearDown() override {
    loaded_.reset();
    TreeTest::TearDown();
  }
  // Builds a tree from the template and checks the result code. A null `loaded` stands for the
  // fixture's own tree. On an expected failure the output must still be null, so the returned
  // pointer is empty and the caller may drop it.
  TreePtr FromTemplate(const CategoryTemplate& t, result_t expected = 0,
                       const CategoryTree* loaded = nullptr) {
    CategoryTree* tree = nullptr;
    EXPECT_EQ(CategoryTree::CreateTreeFromTemplate(&t, loaded ? loaded : loaded_.get(),
                                                   &services.tracer, &tree),
              expected)
        << services.tracer.Dump();
    if (expected != 0) EXPECT_EQ(tree, nullptr);
    return TreePtr(tree);
  }
  TreePtr loaded_;
};

TEST_F(TemplateTreeTest, TheFourKinds) {
  // One root with a child for each remaining kind. Categories 9 and 8 are template children put
  // below a kind that keeps them and a kind that ignores them, and 77 is an id the loaded tree
  // does not hold.
  TreePtr tree = FromTemplate(T(1, CategoryRefNone,
                                {T(2, CategoryRefFormats, {T(9, CategoryRefNone)}),
                                 T(3, CategoryRefSubtree, {T(8, CategoryRefNone)}),
                                 T(6, CategoryRefSubtreeFormats, {}, {103, 77}, u"Mine")},
                                {100}));
  // None: an unnamed root with its listed format.
  EXPECT_EQ(Name(*tree, 1), "");
  EXPECT_EQ(Formats(*tree, 1), "100");
  // Formats: the own formats only, no texts, children from the template.
  EXPECT_EQ(Name(*tree, 2), "");
  // Formats 102 and 103 lie in the nested categories 3 and 4 of the loaded tree, so they stay out.
  EXPECT_EQ(Formats(*tree, 2), "100 101");
  // The loaded subcategory 3 is not brought along; 9 comes from the template.
  EXPECT_EQ(Subcategories(*tree, 2), "9");
  // Subtree: the whole subtree under its own ids; the children are ignored.
  EXPECT_EQ(Name(*tree, 3), "Office");
  EXPECT_EQ(Subcategories(*tree, 3), "4");
  EXPECT_EQ(Formats(*tree, 4), "103");
  EXPECT_EQ(Name(*tree, 8), "<absent>");
  // Collected formats of an id the loaded tree lacks: only the listed ones
  // it holds.
  EXPECT_EQ(Name(*tree, 6), "Mine");
  EXPECT_EQ(Formats(*tree, 6), "103");
  EXPECT_EQ(Name(*tree, 77), "<absent>");
  // The same format in two categories is one entry linked twice.
  EXPECT_EQ(Categories(*tree, 100), "1 2");
  EXPECT_EQ(Subcategories(*tree, 1), "2 3 6");

  TreePtr gathered = FromTemplate(T(1, CategoryRefNone, {T(2, CategoryRefSubtreeFormats)}));
  // The formats of 2, 3 and 4 are gathered into one flat category, which is why it has no
  // subcategories.
  EXPECT_EQ(Formats(*gathered, 2), "100 101 102 103");
  EXPECT_EQ(Subcategories(*gathered, 2), "");

  TreePtr whole = FromTemplate(T(1, CategoryRefSubtree));
  EXPECT_EQ(Name(*whole, 1), "All");
  EXPECT_EQ(Subcategories(*whole, 1), "2 5");
  EXPECT_EQ(Categories(*whole, 100), "2 5");
  // Format 100 lies in both 2 and 5 but counts once, so 100 to 103 make four.
  EXPECT_EQ(whole->formats().size(), 4u);
}

// The order inside a template matters for the clashes. The copy of subtree 2 already brings in
// category 3, so the sibling 3 after it is the duplicate. In the last row the loaded tree has no
// format 6, yet the id is refused and not skipped, because category 6 already exists in the new
// tree.
TEST_F(TemplateTreeTest, RefusedTemplatesTraceTheirLine) {
  const std::string f = "format_recognizer::CategoryTree::";
  struct Row {
    const char* what;
    CategoryTemplate root;
    std::string line;
  } rows[] = {
      {"root id 2", T(2, CategoryRefNone),
       f + "CreateTreeFromTemplate: Root category has wrong ID, res=-2147483578"},
      {"kind 4", T(1, CategoryRefNone, {T(7, 4)}),
       f + "TmplProcessCategory: Unknown category reference type 4"},
      {"an id twice", T(1, CategoryRefNone, {T(5, CategoryRefNone), T(5, CategoryRefNone)}),
       f + "TmplGetCategory: Category with duplicated ID found 5"},
      {"the root twice", T(1, CategoryRefNone, {T(1, CategoryRefNone)}),
       f + "TmplGetCategory: Category with duplicated ID found 1"},
      {"an id a subtree copy made", T(1, CategoryRefNone, {T(2, CategoryRefSubtree), T(3, 0)}),
       f + "TmplGetCategory: Category with duplicated ID found 3"},
      {"a listed format that is a category here", T(1, CategoryRefNone, {T(6, 0, {}, {6})}),
       f + "TmplCopyFormat: Category and format share the same ID 6"},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    FromTemplate(row.root, results::kInvalidArgument);
    EXPECT_EQ(services.tracer.last(), row.line);
  }
}

TEST_F(TemplateTreeTest, ACategoryBelowItsOwnDescendant) {
  // 2 holds 3, and 3 lists 2 again: a cycle of subcategory sets.
  TreePtr cyclic = Build(
      "<data_formats><categories_tree>"
      "<category id='2'><format id='100'/><category id='3'><format id='101'/>"
      "  <category id='2'/></category></category>"
      "<category id='5'><format id='102'/></category>"
      "</categories_tree></data_formats>");
  // Confirms that the cycle was really built, since the two cases below mean nothing without it.
  EXPECT_EQ(Subcategories(*cyclic, 3), "2");
  TreePtr gathered =
      FromTemplate(T(1, CategoryRefNone, {T(2, CategoryRefSubtreeFormats)}), 0, cyclic.get());
  // Gathering goes from 2 to 3 and meets 2 again. It must end there and give each format once, and
  // 102 stays out because category 5 is not below 2.
  EXPECT_EQ(Formats(*gathered, 2), "100 101");
  // A subtree copy makes a category for each one it meets: 2, then 3, then 2 again. The
  // duplicate-id rule refuses the second 2, so the cycle ends in an error and not in endless
  // recursion.
  FromTemplate(T(1, CategoryRefNone, {T(2, CategoryRefSubtree)}), results::kInvalidArgument,
               cyclic.get());
  EXPECT_EQ(services.tracer.last(),
            "format_recognizer::CategoryTree::TmplGetCategory: Category with duplicated ID found 2");
}

TEST_F(TemplateTreeTest, ACopiedFormatWhoseIdIsACategoryOfTheNewTree) {
  TreePtr loaded = Build(
      "<data_formats><categories_tree>"
      "<category id='2'><format id='100'/></category>"
      "</categories_tree></data_formats>");
  // The template names a category 100 first, then copies 2's formats.
  FromTemplate(T(1, CategoryRefNone, {T(100, CategoryRefNone), T(2, CategoryRefFormats)}),
               results::kInvalidArgument, loaded.get());
  // The traced method differs from the one for a format listed in the template, so formats copied
  // from a loaded category have a clash check of their own.
  EXPECT_EQ(services.tracer.last(),
            "format_recognizer::CategoryTree::TmplCopyFormatByIndex: Category and format share "
            "the same ID 100");
}

TEST_F(TemplateTreeTest, NullArgumentsAreRefusedWithoutALine) {
  CategoryTree* tree = nullptr;
  CategoryTemplate root = T(1, 0);
  // Each of the three calls passes a single null, for the template, the loaded tree and the output
  // in turn, so every check is met alone.
  EXPECT_EQ(CategoryTree::CreateTreeFromTemplate(nullptr, loaded_.get(), &services.tracer, &tree),
            results::kInvalidArgument);
  EXPECT_EQ(CategoryTree::CreateTreeFromTemplate(&root, nullptr, &services.tracer, &tree),
            results::kInvalidArgument);
  EXPECT_EQ(CategoryTree::CreateTreeFromTemplate(&root, loaded_.get(), &services.tracer, nullptr),
            results::kInvalidArgument);
  EXPECT_EQ(tree, nullptr);
}

}  // namespace
}  // namespace zun::format_recognizer::testing
