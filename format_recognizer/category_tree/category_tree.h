// CategoryTree: the categories and formats of the format registry, built once
// (from the base registry file, from a localized file over the base tree, or
// from a client's template over a loaded tree) and then only queried, by any
// number of threads at once.
//
// Categories and formats share one id space: the id map sends a category id
// to its index and a format id to its index with bit 31 set. Links are kept
// both ways (a category's format set and the format's category set).
//
// A build that fails traces one line (see the tables in category_tree.cc
// and category_tree_xml.cc) and leaves nothing behind: the creation
// operations write their out pointer only on success.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <new>
#include <set>
#include <vector>

#include "zun/data_storage/storage_node.h"
#include "zun/format_recognizer/categorizer.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/string.h"
#include "zun/rtl/trace.h"

namespace zun::format_recognizer {

struct CategoryEntry {
  std::uint32_t id = 0;
  wstring_t name;
  wstring_t description;
  std::uint32_t parent = 0;  // the category that was current at creation
  std::set<std::uint32_t> formats;
  std::set<std::uint32_t> subcategories;
};

struct FormatEntry {
  std::uint32_t id = 0;
  std::uint8_t reserved = 0;
  wstring_t name;
  wstring_t description;
  std::vector<wstring_t> extensions;
  std::vector<wstring_t> mimeTypes;
  std::set<std::uint32_t> categories;
};

// What LookupFullFormat hands out: the whole entry.
using FullFormatRecord = FormatEntry;

class CategoryTree {
 public:
  // Item codes of the registry's element and attribute names; they appear in
  // trace lines.
  enum ItemCode : std::int32_t {
    kUnknownItem = 0,
    kDataFormats = 1,
    kCategoriesTree = 2,
    kCategories = 3,
    kFormats = 4,
    kCategory = 5,
    kFormat = 6,
    kFormatRef = 7,
    kId = 8,
    kName = 9,
    kDescription = 10,
    kExtensions = 11,
    kMime = 12,
  };

  virtual std::uint32_t AddRef() noexcept;
  virtual std::uint32_t Release() noexcept;
  // A tree has no interfaces: always 0x80000043.
  virtual result_t QueryInterface(iid_t iid, void** out) noexcept;

  // The tree of a base registry file, from its root element.
  static result_t CreateTree(data_storage::IStorageNode* root, ITracer* tracer,
                             CategoryTree** tree) noexcept;
  // The tree of a localized registry file, with `base` for what it leaves out.
  static result_t CreateLocalizedTree(data_storage::IStorageNode* root, const CategoryTree* base,
                                      ITracer* tracer, CategoryTree** tree) noexcept;
  // The tree a client's template shapes out of `loaded`, which is only read.
  static result_t CreateTreeFromTemplate(const CategoryTemplate* root_template,
                                         const CategoryTree* loaded, ITracer* tracer,
                                         CategoryTree** tree) noexcept;

  // The queries (table in zun/format_recognizer/categorizer.h).
  result_t GetRootCategory(CategoryInfo* category) const noexcept;
  result_t GetSubcategories(std::uint32_t id, std::vector<CategoryInfo>* out) const noexcept;
  result_t GetFormats(std::uint32_t id, std::vector<FormatInfo>* out) const noexcept;
  result_t GetFormatCategories(std::uint32_t id, std::vector<CategoryInfo>* out) const noexcept;
  result_t GetParentCategory(std::uint32_t id, CategoryInfo* parent) const noexcept;
  result_t LookupCategory(std::uint32_t id, CategoryInfo* category) const noexcept;
  result_t LookupFormat(std::uint32_t id, FormatInfo* format) const noexcept;
  result_t LookupFullFormat(std::uint32_t id, FullFormatRecord* format) const noexcept;

  const std::vector<CategoryEntry>& categories() const noexcept { return categories_; }
  const std::vector<FormatEntry>& formats() const noexcept { return formats_; }

 protected:
  virtual ~CategoryTree() = default;

 private:
  static constexpr std::uint32_t kFormatBit = 0x80000000u;

  // Section flags of a load context.
  static constexpr std::uint32_t kInTree = 1, kInCategories = 2, kInFormats = 4,
                                 kBaseCopied = 8, kRootTaken = 0x8000;

  // The state of one build.
  struct LoadContext {
    std::uint32_t flags = 0;
    const CategoryTree* source = nullptr;
    std::vector<std::uint32_t> stack;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending;  // category index, format id
    std::uint32_t top() const { return stack.back(); }
  };

  using NodeHandler = result_t (CategoryTree::*)(LoadContext&, std::int32_t,
                                                 data_storage::IStorageNode*);
  using AttributeHandler = result_t (CategoryTree::*)(std::int32_t, std::uint32_t,
                                                      const wstring_t&);

  explicit CategoryTree(ITracer* tracer) noexcept : tracer_(tracer) {}
  CategoryTree(const CategoryTree&) = delete;
  CategoryTree& operator=(const CategoryTree&) = delete;

  // Allocates a tree, runs `build` on it and hands it out on success.
  template <class Build>
  static result_t Create(ITracer* tracer, CategoryTree** tree, Build&& build) noexcept;

  // ---- entries (category_tree.cc) ----
  void Reset();
  void CopyFrom(const CategoryTree& source);
  // The entry reference of `id`, or false.
  bool Find(std::uint32_t id, std::uint32_t* ref) const noexcept;
  std::uint32_t AddCategory(std::uint32_t id, std::uint32_t parent);
  std::uint32_t AddFormat(const FormatEntry& from);
  void Link(std::uint32_t category, std::uint32_t format);
  // The index of the category `id`, or 0x80000046 when it is absent or a format.
  result_t CategoryIndex(std::uint32_t id, std::uint32_t* index) const noexcept;
  result_t FormatIndex(std::uint32_t id, std::uint32_t* index) const noexcept;
  // "function: message, res=code" at level 300; answers `code`.
  result_t Fail(const char* function, const char* message, result_t code) const noexcept;

  // ---- the registry file (category_tree_xml.cc) ----
  result_t InternalCreateTree(data_storage::IStorageNode* root, LoadContext& context);
  std::int32_t AnalyzeXMLItemName(const char* name) const noexcept;
  result_t WalkSubnodes(LoadContext& context, data_storage::IStorageNode* node,
                        NodeHandler handler);
  result_t WalkAttributes(data_storage::IStorageNode* element, std::uint32_t index,
                          AttributeHandler handler);
  result_t XMLProcessDataFormats(LoadContext& context, std::int32_t code,
                                 data_storage::IStorageNode* node);
  result_t XMLProcessCategoriesTree(LoadContext& context, std::int32_t code,
                                    data_storage::IStorageNode* node);
  result_t XMLProcessCategories(LoadContext& context, std::int32_t code,
                                data_storage::IStorageNode* node);
  result_t XMLProcessFormats(LoadContext& context, std::int32_t code,
                             data_storage::IStorageNode* node);
  // 0x8000005d with the line "Malformed XML - <element> cannot contain
  // subnodes" when `node` has child elements.
  result_t CheckNoSubnodes(const char* function, const char* message,
                           data_storage::IStorageNode* node) const;
  result_t XMLSetupCategory(LoadContext& context, data_storage::IStorageNode* node,
                            std::uint32_t* index);
  result_t XMLSetupFormat(LoadContext& context, data_storage::IStorageNode* node);
  result_t XMLSetupFormatRef(LoadContext& context, data_storage::IStorageNode* node);
  result_t XMLProcessCategoryAttribute(std::int32_t code, std::uint32_t index,
                                       const wstring_t& value);
  result_t XMLProcessFormatAttribute(std::int32_t code, std::uint32_t index,
                                     const wstring_t& value);

  // ---- templates (category_tree_template.cc) ----
  result_t TmplProcessCategory(LoadContext& context, const CategoryTemplate& category);
  result_t TmplGetCategory(LoadContext& context, std::uint32_t id, std::uint32_t* index);
  result_t TmplCopySubtree(LoadContext& context, std::uint32_t target, std::uint32_t source);
  result_t TmplCopyCategoryFormats(LoadContext& context, std::uint32_t target);
  result_t TmplCollectSubtreeFormats(LoadContext& context, std::uint32_t target,
                                     std::uint32_t source);
  result_t TmplCopyFormat(LoadContext& context, std::uint32_t category, std::uint32_t id);
  result_t TmplCopyFormatByIndex(LoadContext& context, std::uint32_t category,
                                 std::uint32_t source_format);

  std::atomic<std::uint32_t> refs_{1};
  InterfacePtr<ITracer> tracer_;
  std::vector<FormatEntry> formats_;
  std::vector<CategoryEntry> categories_;
  std::map<std::uint32_t, std::uint32_t> ids_;
};

template <class Build>
result_t CategoryTree::Create(ITracer* tracer, CategoryTree** tree, Build&& build) noexcept {
  if (!tree) return results::kInvalidArgument;
  auto* made = new (std::nothrow) CategoryTree(tracer);
  if (!made) return results::kInsufficientResources;
  result_t r;
  try {
    made->Reset();
    r = build(*made);
  } catch (...) {
    r = ResultFromCaughtException();
  }
  if (Failed(r)) {
    made->Release();
    return r;
  }
  *tree = made;
  return results::kOk;
}

}  // namespace zun::format_recognizer
