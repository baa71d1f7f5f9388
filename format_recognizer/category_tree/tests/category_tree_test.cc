// The registry file's failure table, one small file per row, and what a
// good file builds: lists, ids, references, nesting and the queries' codes.
#include <gtest/gtest.h>

#include <string>

#include "format_recognizer/category_tree/tests/tree_testing.h"

namespace zun::format_recognizer::testing {
namespace {

// The body goes in as it is, so a row can hold any sections, or broken ones, without repeating the
// root element.
std::string Doc(const std::string& body) { return "<data_formats>" + body + "</data_formats>"; }
std::string InTree(const std::string& body) { return Doc("<categories_tree>" + body + "</categories_tree>"); }

// Serves both tables below. The line is the complete text expected from the tracer, and the level
// tells errors, 300, from notices, 500.
struct FailureRow {
  const char* what;
  std::string xml;
  result_t result;
  std::uint32_t level;
  std::string line;
};

class CategoryTreeTest : public TreeTest {};

// Runs one broken file per row and checks three things: the returned code, the exact trace line at
// its level, and that the output pointer is untouched.
TEST_F(CategoryTreeTest, EachRowOfTheFailureTableGivesItsCodeAndLine) {
  const std::string f = "format_recognizer::CategoryTree::";
  // The number after "res=" is the code printed as a signed 32-bit value: 0x80010102 appears as
  // -2147417854. The number after "Wrong node - " is the item code, 0 for a name outside the
  // table. Rows may share a file when one build writes two lines, as the sections rows do.
  const FailureRow rows[] = {
      {"root is not data_formats", "<formats/>", results::kInvalidArgument, 300,
       f + "InternalCreateTree: Root node must be <data_formats>, res=-2147483578"},
      {"unknown section", Doc("<sections/>"), results::kInvalidArgument, 300,
       f + "XMLProcessDataFormats: Wrong node - 0"},
      {"unknown name is traced", Doc("<sections/>"), results::kInvalidArgument, 300,
       f + "AnalyzeXMLItemName: Unknown xml name - sections"},
      {"names cut to 23 characters", Doc("<abcdefghijklmnopqrstuvwxyz/>"),
       results::kInvalidArgument, 300,
       f + "AnalyzeXMLItemName: Unknown xml name - abcdefghijklmnopqrstuvw"},
      {"categories_tree after categories", Doc("<categories/><categories_tree/>"),
       results::kInvalidType, 300,
       f + "XMLProcessDataFormats: Malformed XML - <categories_tree> is mixed with <categories> "
           "or <formats>, res=-2147483555"},
      {"categories_tree after formats", Doc("<formats/><categories_tree/>"),
       results::kInvalidType, 300,
       f + "XMLProcessDataFormats: Malformed XML - <categories_tree> is mixed with <categories> "
           "or <formats>, res=-2147483555"},
      {"categories after categories_tree", Doc("<categories_tree/><categories/>"),
       results::kInvalidType, 300,
       f + "XMLProcessDataFormats: Malformed XML - <categories> is mixed with <categories_tree>, "
           "res=-2147483555"},
      {"formats after categories_tree", Doc("<categories_tree/><formats/>"),
       results::kInvalidType, 300,
       f + "XMLProcessDataFormats: Malformed XML - <formats> is mixed with <categories_tree>, "
           "res=-2147483555"},
      {"wrong node in the tree", InTree("<formats/>"), results::kInvalidArgument, 300,
       f + "XMLProcessCategoriesTree: Wrong node - 4"},
      {"wrong node in categories", Doc("<categories><format id='9'/></categories>"),
       results::kInvalidArgument, 300, f + "XMLProcessCategories: Wrong node - 6"},
      {"unknown node in formats", Doc("<formats><frmat id='9'/></formats>"),
       results::kInvalidArgument, 300, f + "XMLProcessFormats: Wrong node - 0"},
      {"format with subnodes in the tree", InTree("<format id='9'><format id='10'/></format>"),
       results::kInvalidType, 300,
       f + "XMLProcessCategoriesTree: Malformed XML - <format> cannot contain subnodes, "
           "res=-2147483555"},
      {"format_ref with subnodes", InTree("<format id='9'/><format_ref id='9'><x/></format_ref>"),
       results::kInvalidType, 300,
       f + "XMLProcessCategoriesTree: Malformed XML - <format_ref> cannot contain subnodes, "
           "res=-2147483555"},
      {"format with subnodes in formats", Doc("<formats><format id='9'><a/></format></formats>"),
       results::kInvalidType, 300,
       f + "XMLProcessFormats: Malformed XML - <format> cannot contain subnodes, res=-2147483555"},
      {"category with subnodes in categories",
       Doc("<categories><category id='9'><category id='10'/></category></categories>"),
       results::kInvalidType, 300,
       f + "XMLProcessCategories: Malformed XML - <category> cannot contain subnodes, "
           "res=-2147483555"},
      {"category without id", InTree("<category name='x'/>"), ResultCode(0x80010102), 300,
       f + "XMLSetupCategory: Cannot retrieve category Id, res=-2147417854"},
      {"category id no number", InTree("<category id='seven'/>"), results::kInvalidType, 300,
       f + "XMLSetupCategory: Cannot retrieve category Id, res=-2147483555"},
      {"format without id", InTree("<format name='x'/>"), ResultCode(0x80010102), 300,
       f + "XMLSetupFormat: Cannot retrieve format Id, res=-2147417854"},
      {"format_ref id no number", InTree("<format_ref id='x9'/>"), results::kInvalidType, 300,
       f + "XMLSetupFormatRef: Cannot retrieve format Id, res=-2147483555"},
      {"category id names a format", InTree("<format id='5'/><category id='5'/>"),
       results::kInvalidArgument, 300,
       f + "XMLSetupCategory: Category and format share the same ID 5"},
      {"format id names a category", InTree("<category id='5'/><format id='5'/>"),
       results::kInvalidArgument, 300,
       f + "XMLSetupFormat: Format and category share the same ID 5"},
      {"format id names the root", InTree("<format id='1'/>"), results::kInvalidArgument, 300,
       f + "XMLSetupFormat: Format and category share the same ID 1"},
      {"format_ref to a category", InTree("<category id='5'/><format_ref id='5'/>"),
       results::kInvalidArgument, 300, f + "XMLSetupFormatRef: <format_ref> references category 5"},
      {"pending format_ref to a category",
       InTree("<category id='3'><format_ref id='7'/></category><category id='7'/>"),
       results::kInvalidArgument, 300,
       f + "InternalCreateTree: <format_ref> references category 7 from category 3"},
      {"hexadecimal id after blanks names a category",
       InTree("<category id='26'/><format id=' \t0x1a'/>"), results::kInvalidArgument, 300,
       f + "XMLSetupFormat: Format and category share the same ID 26"},
      {"id above 32 bits is cut", InTree("<category id='5'/><format id='0x100000005'/>"),
       results::kInvalidArgument, 300,
       f + "XMLSetupFormat: Format and category share the same ID 5"},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.what);
    // High enough to let through both levels used in this file, 300 and 500.
    services.tracer.set_max_level(1000);
    // All rows write to the same tracer, so only lines from this position on count. Without the
    // mark, a line left by an earlier row could satisfy a later one.
    const std::size_t before = services.tracer.lines().size();
    auto node = Parse(row.xml);
    // A marker that is compared but never dereferenced. Starting from null would hide a build that
    // fails and still writes null to the output.
    auto* sentinel = reinterpret_cast<CategoryTree*>(0x1);
    CategoryTree* tree = sentinel;
    EXPECT_EQ(CategoryTree::CreateTree(node.get(), &services.tracer, &tree), row.result);
    EXPECT_EQ(tree, sentinel) << "a failed build writes no tree";
    // The expected line may stand anywhere among the new ones, because a failing build can trace
    // several. The row with the unknown section also writes the line about its unknown name.
    bool found = false;
    const auto lines = services.tracer.lines();
    for (std::size_t i = before; i < lines.size(); ++i)
      found |= lines[i].level == row.level && lines[i].text == row.line;
    EXPECT_TRUE(found) << "expected " << row.level << " " << row.line << "\ngot:\n"
                       << services.tracer.Dump();
  }
}

// The counterpart of the failure table: these files are odd, yet the build returns 0 and gives a
// tree. The colour attribute shows that an error line at level 300 does not have to mean a failed
// build: the name lookup traces it, and the attribute handler then skips it.
TEST_F(CategoryTreeTest, WarningsLeaveTheLoadGoingOn) {
  const std::string f = "format_recognizer::CategoryTree::";
  const FailureRow rows[] = {
      {"mime on a category", InTree("<category id='5' mime='a/b'/>"), 0, 500,
       f + "XMLProcessCategoryAttribute: Unknown attribute - skip, 12"},
      {"attribute outside the table", InTree("<format id='9' colour='red'/>"), 0, 500,
       f + "XMLProcessFormatAttribute: Unknown attribute - skip, 0"},
      {"attribute outside the table is named", InTree("<format id='9' colour='red'/>"), 0, 300,
       f + "AnalyzeXMLItemName: Unknown xml name - colour"},
      {"format_ref to nothing", InTree("<category id='3'><format_ref id='99'/></category>"), 0,
       500, f + "InternalCreateTree: Cannot resolve reference to format 99 from category 3"},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.what);
    // Starts as a value no row expects, so the check for 0 passes only if Build stores the result.
    result_t r = -1;
    TreePtr tree = Build(row.xml, &r);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(tree);
    bool found = false;
    for (const auto& line : services.tracer.lines())
      found |= line.level == row.level && line.text == row.line;
    EXPECT_TRUE(found) << row.line << "\n" << services.tracer.Dump();
  }
}

// Pins down how ";" lists are cut: a trailing separator adds an empty piece, blanks around a piece
// stay, and an empty attribute is a list with one empty string.
TEST_F(CategoryTreeTest, ListsKeepEveryPieceUntrimmed) {
  struct Row {
    const char* value;
    std::vector<std::string> pieces;
  } rows[] = {
      {"doc;rtf", {"doc", "rtf"}},
      {"doc;;rtf", {"doc", "", "rtf"}},
      {"", {""}},
      {"doc;", {"doc", ""}},
      {" doc ; rtf", {" doc ", " rtf"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // The same value goes into both attributes, so both are held to one rule. It is placed between
    // single quotes, so a new row must not contain that character or others that XML reserves.
    TreePtr tree = Build(InTree(std::string("<format id='9' extensions='") + row.value +
                                "' mime='" + row.value + "'/>"));
    FullFormatRecord full;
    // Stops the test when the lookup fails, as the comparisons below would then say nothing about
    // the lists.
    ASSERT_EQ(tree->LookupFullFormat(9, &full), 0);
    std::vector<std::string> extensions, mimes;
    for (const auto& e : full.extensions) extensions.push_back(Narrow(e));
    for (const auto& m : full.mimeTypes) mimes.push_back(Narrow(m));
    EXPECT_EQ(extensions, row.pieces);
    EXPECT_EQ(mimes, row.pieces);
  }
}

// The names let each format be found by the number its id should become. 4294967301 is 2 to the
// 32nd plus 5 and is cut to 5; 0x1ffff0000 loses its top digit and becomes 0xffff0000; the prefix
// may be 0x or 0X.
TEST_F(CategoryTreeTest, IdsReadHexadecimalAfterBlanksAndCutTo32Bits) {
  TreePtr tree = Build(InTree("<format id=' \t0x1A2B' name='hex'/>"
                              "<format id='0X10' name='upper'/>"
                              "<format id='4294967301' name='cut'/>"
                              "<format id='0x1ffff0000' name='cut hex'/>"));
  EXPECT_EQ(Name(*tree, 0x1A2B), "hex");
  EXPECT_EQ(Name(*tree, 16), "upper");
  EXPECT_EQ(Name(*tree, 5), "cut");
  EXPECT_EQ(Name(*tree, 0xffff0000), "cut hex");
}

// One file covers the cases that depend on order: a reference ahead of its format, a category
// placed twice, and an element that names the root. Format 100 is unknown when category 2 refers
// to it, so that link waits, while category 3 gets its link at once.
TEST_F(CategoryTreeTest, NestingReferencesAndRoot) {
  TreePtr tree = Build(InTree(
      "<category id='1' name='All' description='every format'/>"
      "<category id='2' name='Documents'>"
      "  <format_ref id='100'/>"
      "  <category id='4' name='Office'/>"
      "</category>"
      "<category id='3' name='Archives'>"
      "  <format id='100' name='Word' extensions='doc'/>"
      "  <category id='4' description='second place'/>"
      "</category>"));
  // The category element with id 1 adds no entry. It finds the existing root and sets its name and
  // description.
  CategoryInfo root;
  ASSERT_EQ(tree->GetRootCategory(&root), 0);
  EXPECT_EQ(root.id, 1u);
  EXPECT_EQ(Narrow(root.name), "All");
  EXPECT_EQ(Narrow(root.description), "every format");
  EXPECT_EQ(Subcategories(*tree, 1), "2 3") << "id 1 names the root, not a subcategory";
  // The reference before its format is linked after the walk.
  EXPECT_EQ(Categories(*tree, 100), "2 3");
  // Category 2 holds only the reference, so this proves that the late link also works from the
  // category to its formats.
  EXPECT_EQ(Formats(*tree, 2), "100");
  // Under two parents: listed by both, the first is its parent, the later
  // attributes add to the earlier ones.
  EXPECT_EQ(Subcategories(*tree, 2), "4");
  EXPECT_EQ(Subcategories(*tree, 3), "4");
  // The parent of 4 was fixed when it first appeared under 2. Its second appearance under 3 adds a
  // child link there and leaves the parent alone.
  CategoryInfo parent;
  ASSERT_EQ(tree->GetParentCategory(4, &parent), 0);
  EXPECT_EQ(parent.id, 2u);
  // The second element has no name, so "Office" stays, and the description it brings is added to
  // the same entry.
  CategoryInfo office;
  ASSERT_EQ(tree->LookupCategory(4, &office), 0);
  EXPECT_EQ(Narrow(office.name), "Office");
  EXPECT_EQ(Narrow(office.description), "second place");
}

// Covers both layouts with two sections each. Repeated tree sections start at the root again, so
// format 10 and category 2 both end up directly below it.
TEST_F(CategoryTreeTest, TwoTreeSectionsPlaceIntoTheRootAndFlatListsMayMix) {
  TreePtr tree = Build(Doc("<categories_tree><format id='10'/></categories_tree>"
                           "<categories_tree><category id='2'/></categories_tree>"));
  EXPECT_EQ(Formats(*tree, 1), "10");
  EXPECT_EQ(Subcategories(*tree, 1), "2");

  // The flat layout accepts its two kinds of section together and keeps the texts from both.
  TreePtr flat = Build(Doc("<categories><category id='2' name='c'/></categories>"
                           "<formats><format id='10' name='f'/></formats>"));
  EXPECT_EQ(Name(*flat, 2), "c");
  EXPECT_EQ(Name(*flat, 10), "f");
  EXPECT_EQ(Subcategories(*flat, 1), "") << "flat lists link nothing";
  EXPECT_EQ(Categories(*flat, 10), "");
  // Even without a link the category has a parent: a flat section has the root on top of its
  // stack, and that is what a new category receives. The root therefore does not list 2 as a
  // child, although 2 names it as parent.
  CategoryInfo parent;
  ASSERT_EQ(flat->GetParentCategory(2, &parent), 0);
  EXPECT_EQ(parent.id, 1u);
}

// The tree holds the root 1, category 2 and format 100, while 77 is used by nothing. Each query
// can thus be tried with an id of the wrong kind and with one that is absent.
TEST_F(CategoryTreeTest, QueriesAnswerByTheirTable) {
  TreePtr tree = Build(InTree("<category id='2'><format id='100'/></category>"));
  CategoryInfo category;
  FormatInfo format;
  FullFormatRecord full;
  std::vector<CategoryInfo> categories;
  std::vector<FormatInfo> formats;
  // The root is a valid category without a parent, hence kNotFound; a format or an unused id is a
  // wrong argument.
  EXPECT_EQ(tree->GetParentCategory(1, &category), results::kNotFound);
  EXPECT_EQ(tree->GetParentCategory(100, &category), results::kInvalidArgument);
  EXPECT_EQ(tree->GetParentCategory(77, &category), results::kInvalidArgument);
  // The lookups tell two cases apart: kInvalidArgument for an id of the other kind, and kNotFound
  // for an id that does not exist.
  EXPECT_EQ(tree->LookupFormat(2, &format), results::kInvalidArgument);
  EXPECT_EQ(tree->LookupFormat(77, &format), results::kNotFound);
  EXPECT_EQ(tree->LookupFullFormat(2, &full), results::kInvalidArgument);
  EXPECT_EQ(tree->LookupFullFormat(77, &full), results::kNotFound);
  EXPECT_EQ(tree->LookupCategory(100, &category), results::kInvalidArgument);
  EXPECT_EQ(tree->LookupCategory(77, &category), results::kNotFound);
  // The list queries checked with both ids make no such difference and answer kInvalidArgument for
  // a wrong kind and for an unused id alike.
  EXPECT_EQ(tree->GetSubcategories(100, &categories), results::kInvalidArgument);
  EXPECT_EQ(tree->GetSubcategories(77, &categories), results::kInvalidArgument);
  EXPECT_EQ(tree->GetFormats(100, &formats), results::kInvalidArgument);
  EXPECT_EQ(tree->GetFormatCategories(2, &categories), results::kInvalidArgument);
  EXPECT_EQ(tree->GetFormatCategories(77, &categories), results::kInvalidArgument);
  // The refused queries above shared these vectors, so this shows that none of them left a partial
  // result.
  EXPECT_TRUE(categories.empty());
  EXPECT_TRUE(formats.empty());

  // A record put in beforehand shows whether a query clears its output. The result "42 2" means
  // that it does not, so a caller reusing a vector has to clear it.
  categories.push_back(CategoryInfo{42, wstring_t(u"kept"), {}});
  ASSERT_EQ(tree->GetSubcategories(1, &categories), 0);
  EXPECT_EQ(Ids(categories), "42 2") << "records are appended";
  ASSERT_EQ(tree->GetParentCategory(2, &category), 0);
  EXPECT_EQ(category.id, 1u);
  // The same id 100 that the category queries refused is accepted here, which shows that the
  // refusals came from its kind.
  ASSERT_EQ(tree->LookupFormat(100, &format), 0);
  EXPECT_EQ(format.id, 100u);
  EXPECT_EQ(format.reserved, 0);
}

// Covers a null output with a good node, then a null node with a good output. Both are caller
// errors, answered by the code alone, so the tracer has to stay empty after the two calls.
TEST_F(CategoryTreeTest, NullArgumentsAreRefused) {
  auto node = Parse(InTree(""));
  EXPECT_EQ(CategoryTree::CreateTree(node.get(), &services.tracer, nullptr),
            results::kInvalidArgument);
  CategoryTree* tree = nullptr;
  EXPECT_EQ(CategoryTree::CreateTree(nullptr, &services.tracer, &tree), results::kInvalidArgument);
  EXPECT_TRUE(services.tracer.lines().empty());
}

}  // namespace
}  // namespace zun::format_recognizer::testing
