// Test helpers of the category tree: registry text parsed by the real XML
// storage over the test services, trees built from it, and records read
// back as plain text for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_storage/xml_storage/xml_storage_factory.h"
#include "format_recognizer/category_tree/category_tree.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include <memory>

namespace zun::format_recognizer::testing {

// Releases a tree once.
struct TreeRelease {
  void operator()(CategoryTree* tree) const {
    if (tree) tree->Release();
  }
};
using TreePtr = std::unique_ptr<CategoryTree, TreeRelease>;

inline std::string Narrow(const wstring_t& text) {
  return std::string(text.view().begin(), text.view().end());
}

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateObject(&services, xml_.Out()), 0);
  }
  void TearDown() override {
    xml_ = nullptr;
    EXPECT_EQ(services.outstanding(), 0u);
  }

  InterfacePtr<data_storage::IStorageNode> Parse(const std::string& text) {
    InterfacePtr<data_storage::IStorageNode> node;
    EXPECT_EQ(xml_->CreateFromText(text.c_str(), node.Out()), 0) << text;
    return node;
  }
  // Builds a base tree of `text` (a localized one over `base` when given);
  // `*r` receives the result.
  TreePtr Build(const std::string& text, result_t* r = nullptr,
                const CategoryTree* base = nullptr) {
    auto node = Parse(text);
    CategoryTree* tree = nullptr;
    const result_t made =
        base ? CategoryTree::CreateLocalizedTree(node.get(), base, &services.tracer, &tree)
             : CategoryTree::CreateTree(node.get(), &services.tracer, &tree);
    if (r)
      *r = made;
    else
      EXPECT_EQ(made, 0) << services.tracer.Dump();
    return TreePtr(tree);
  }
  static std::string Name(const CategoryTree& tree, std::uint32_t id) {
    CategoryInfo category;
    if (tree.LookupCategory(id, &category) == 0) return Narrow(category.name);
    FormatInfo format;
    if (tree.LookupFormat(id, &format) == 0) return Narrow(format.name);
    return "<absent>";
  }
  // The ids of the records, in order, joined by blanks.
  template <class Info>
  static std::string Ids(const std::vector<Info>& records) {
    std::string ids;
    for (const Info& record : records) ids += (ids.empty() ? "" : " ") + std::to_string(record.id);
    return ids;
  }
  static std::string Subcategories(const CategoryTree& tree, std::uint32_t id) {
    std::vector<CategoryInfo> out;
    EXPECT_EQ(tree.GetSubcategories(id, &out), 0);
    return Ids(out);
  }
  static std::string Formats(const CategoryTree& tree, std::uint32_t id) {
    std::vector<FormatInfo> out;
    EXPECT_EQ(tree.GetFormats(id, &out), 0);
    return Ids(out);
  }
  static std::string Categories(const CategoryTree& tree, std::uint32_t format_id) {
    std::vector<CategoryInfo> out;
    EXPECT_EQ(tree.GetFormatCategories(format_id, &out), 0);
    return Ids(out);
  }

  zun::testing::TestLocator services;

 private:
  InterfacePtr<data_storage::XmlStorageFactory> xml_;
};

}  // namespace zun::format_recognizer::testing
