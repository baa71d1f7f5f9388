// The registry file the module ships, read from its copy beside the built
// module: it loads without an error or warning line, every format sits in
// a category, and no category id is also a format id.
#include <gtest/gtest.h>

#include <set>

#include "data_storage/xml_storage/xml_storage_factory.h"
#include "format_recognizer/category_tree/category_tree.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::format_recognizer {
namespace {

TEST(FormatRegistryTest, TheShippedFileLoadsCleanly) {
  zun::testing::TestLocator services;
  {
    InterfacePtr<data_storage::XmlStorageFactory> xml;
    ASSERT_EQ(CreateObject(&services, xml.Out()), 0);
    const std::u16string path = [] {
      const std::string narrow = ZUN_FORMAT_REGISTRY;
      return std::u16string(narrow.begin(), narrow.end());
    }();
    InterfacePtr<data_storage::IStorageNode> root;
    ASSERT_EQ(xml->CreateFromFile(path.c_str(), true, root.Out()), 0) << ZUN_FORMAT_REGISTRY;
    CategoryTree* tree = nullptr;
    ASSERT_EQ(CategoryTree::CreateTree(root.get(), &services.tracer, &tree), 0)
        << services.tracer.Dump();
    for (const auto& line : services.tracer.lines())
      EXPECT_GT(line.level, 500u) << line.text;

    EXPECT_EQ(tree->formats().size(), 110u);
    std::set<std::uint32_t> category_ids;
    for (const CategoryEntry& category : tree->categories()) {
      category_ids.insert(category.id);
      EXPECT_FALSE(category.name.empty()) << category.id;
    }
    for (const FormatEntry& format : tree->formats()) {
      EXPECT_FALSE(format.categories.empty()) << std::hex << format.id;
      EXPECT_FALSE(format.name.empty()) << std::hex << format.id;
      EXPECT_FALSE(format.description.empty()) << std::hex << format.id;
      EXPECT_EQ(category_ids.count(format.id), 0u) << std::hex << format.id;
      EXPECT_GT(format.id, 999u) << "category ids stay below 1000";
    }
    CategoryInfo root_category;
    ASSERT_EQ(tree->GetRootCategory(&root_category), 0);
    EXPECT_FALSE(root_category.name.empty());
    tree->Release();
  }
  EXPECT_EQ(services.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::format_recognizer
