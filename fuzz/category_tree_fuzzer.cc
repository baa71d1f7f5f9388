// Arbitrary text as a format registry file: read by the XML storage, built
// as a base tree and as a localized tree over the shipped registry, shaped
// by two templates, and asked every query for every id it holds and a few
// it does not. Besides the sanitizers it checks that a refused build hands
// out no tree and that the queries answer by their table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data_storage/xml_storage/xml_storage_factory.h"
#include "format_recognizer/category_tree/category_tree.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"

namespace {

using namespace zun;
using namespace zun::format_recognizer;

// Each input is parsed once and its root is built two ways, first alone and then on top of the
// shipped tree. A tree that gets built goes through QueryAll and then serves as the source of two
// template trees, which are queried in the same way. The shipped registry is loaded on the first
// call and shared by all later inputs. Refusing an input is an ordinary outcome, while a broken
// expectation ends in abort, which the fuzzer reports as a crash.
void Require(bool condition) {
  if (!condition) std::abort();
}

void QueryAll(const CategoryTree& tree) {
  // The fixed ids cover the root (1) and the edges of the signed and unsigned ranges. The tree may
  // hold some of them too, and asking twice does no harm.
  std::vector<std::uint32_t> ids = {0, 1, 2, 0x7fffffff, 0x80000000, 0xffffffff};
  for (const auto& category : tree.categories()) ids.push_back(category.id);
  for (const auto& format : tree.formats()) ids.push_back(format.id);
  CategoryInfo category;
  Require(tree.GetRootCategory(&category) == 0 && category.id == 1);
  for (std::uint32_t id : ids) {
    std::vector<CategoryInfo> categories;
    std::vector<FormatInfo> formats;
    FormatInfo format;
    FullFormatRecord full;
    const result_t sub = tree.GetSubcategories(id, &categories);
    const result_t listed = tree.GetFormats(id, &formats);
    const result_t held = tree.GetFormatCategories(id, &categories);
    const result_t parent = tree.GetParentCategory(id, &category);
    const result_t looked = tree.LookupCategory(id, &category);
    const result_t format_looked = tree.LookupFormat(id, &format);
    Require(tree.LookupFullFormat(id, &full) == format_looked);
    Require(sub == listed);
    // A category must list its children and be refused as a format. The next check is the mirror
    // image, so together they also fail if one id is found as both kinds.
    Require(looked != 0 || (sub == 0 && held == results::kInvalidArgument));
    Require(format_looked != 0 || (held == 0 && sub == results::kInvalidArgument));
    Require(id != 1 || parent == results::kNotFound);
    Require(looked == 0 || format_looked == 0 ||
            (looked == results::kNotFound && format_looked == results::kNotFound));
  }
}

struct Shipped {
  zun::testing::TestLocator services;
  InterfacePtr<data_storage::XmlStorageFactory> xml;
  CategoryTree* tree = nullptr;
  Shipped() {
    services.tracer.set_max_level(0);
    Require(CreateObject(&services, xml.Out()) == 0);
    const std::string narrow = ZUN_FORMAT_REGISTRY;
    // Each char is widened to one char16_t, which gives the right path only for ASCII.
    const std::u16string path(narrow.begin(), narrow.end());
    InterfacePtr<data_storage::IStorageNode> root;
    Require(xml->CreateFromFile(path.c_str(), true, root.Out()) == 0);
    Require(CategoryTree::CreateTree(root.get(), nullptr, &tree) == 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Never deleted, so no destructor runs at exit, and the tree inside stays reachable through this
  // pointer.
  static Shipped* shipped = new Shipped;
  zun::testing::TestLocator services;
  const std::string text(reinterpret_cast<const char*>(data), size);
  InterfacePtr<data_storage::IStorageNode> root;
  // Only a pointer is passed, so the text ends at its first zero byte: "ab\0cd" is read as "ab".
  if (shipped->xml->CreateFromText(text.c_str(), root.Out()) != 0) return 0;

  for (const CategoryTree* base : {static_cast<const CategoryTree*>(nullptr),
                                   static_cast<const CategoryTree*>(shipped->tree)}) {
    // The value is neither null nor an object, so a refused build that stored even a null is
    // noticed. It is only compared, never dereferenced.
    auto* const sentinel = reinterpret_cast<CategoryTree*>(0x1);
    CategoryTree* tree = sentinel;
    const result_t r =
        base ? CategoryTree::CreateLocalizedTree(root.get(), base, &services.tracer, &tree)
             : CategoryTree::CreateTree(root.get(), &services.tracer, &tree);
    if (r != 0) {
      Require(tree == sentinel);
      continue;
    }
    QueryAll(*tree);
    CategoryTemplate whole;
    whole.id = 1;
    whole.kind = CategoryRefSubtree;
    CategoryTemplate gathered;
    gathered.id = 1;
    for (const auto& category : tree->categories()) {
      // Root 1 is already the template's own id. At most eight other categories become its direct
      // children, whatever their depth in the tree.
      if (category.id == 1 || gathered.children.size() == 8) continue;
      CategoryTemplate child;
      child.id = category.id;
      child.kind = CategoryRefSubtreeFormats;
      gathered.children.push_back(child);
    }
    for (const CategoryTemplate* shape : {&whole, &gathered}) {
      CategoryTree* shaped = nullptr;
      // A template may be refused without failing the run. A shaped tree is released before the
      // tree it was made from.
      if (CategoryTree::CreateTreeFromTemplate(shape, tree, &services.tracer, &shaped) == 0) {
        QueryAll(*shaped);
        shaped->Release();
      }
    }
    tree->Release();
  }
  return 0;
}
