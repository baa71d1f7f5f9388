// The format categorizer: the data formats the recognizer knows, filed into a
// tree of categories read from the format registry file
// ("DataFormats-en.xml" in the host's "%Data%" directory, with a localized
// variant "DataFormats-<language>.xml" beside it; docs/formats/format_registry.md).
//
// Categories and formats share one 32-bit id space fixed by the registry;
// the root category has id 1. Lists are appended to, never cleared first.
//
//   query                 success  id absent                       id of the other kind
//   GetRootCategory       0        (empty tree) 0x8000004b         -
//   GetSubcategories      0        0x80000046                      0x80000046
//   GetFormats            0        0x80000046                      0x80000046
//   GetFormatCategories   0        0x80000046                      0x80000046
//   GetParentCategory     0        0x80000046 (id 1: 0x8000004c)   0x80000046
//   LookupCategory        0        0x8000004c                      0x80000046
//   LookupFormat          0        0x8000004c                      0x80000046
//   LookupFullFormat      0        0x8000004c                      0x80000046
//
// On failure nothing is written or appended.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun::format_recognizer {

struct CategoryInfo {
  std::uint32_t id = 0;
  wstring_t name;
  wstring_t description;
};

struct FormatInfo {
  std::uint32_t id = 0;
  std::uint8_t reserved = 0;  // always 0
  wstring_t name;
  wstring_t description;
};

struct FullFormatInfo {
  std::uint32_t id = 0;
  std::uint8_t reserved = 0;
  wstring_t name;
  wstring_t description;
  std::vector<wstring_t> mimeTypes;
  std::vector<wstring_t> extensions;  // without the dot
};

// What a template category takes from the registry's category of the same id.
enum CategoryRefKind : std::uint32_t {
  CategoryRefNone = 0,            // nothing: only what the template gives
  CategoryRefSubtree = 1,         // the whole subtree; the child templates are ignored
  CategoryRefFormats = 2,         // the category's own formats
  CategoryRefSubtreeFormats = 3,  // the formats of the whole subtree, gathered here
};

// One category of a client's template. The outermost one has id 1. A
// non-empty name or description replaces the category's; the listed formats
// are added after what the kind takes. Every category id may occur once in
// the resulting tree (copied subtrees included).
struct CategoryTemplate {
  std::uint32_t id = 0;
  wstring_t name;
  wstring_t description;
  std::uint32_t kind = CategoryRefNone;
  std::vector<CategoryTemplate> children;
  std::vector<std::uint32_t> formats;
};

// Also answered under the id 0x8298e554.
struct IFormatCategorizer : IObject {
  static constexpr iid_t kIid = 0x7651b305;
  static constexpr iid_t kOtherIid = 0x8298e554;

  virtual result_t GetRootCategory(CategoryInfo* category) = 0;
  virtual result_t GetSubcategories(std::uint32_t category_id,
                                    std::vector<CategoryInfo>* categories) = 0;
  virtual result_t GetFormats(std::uint32_t category_id, std::vector<FormatInfo>* formats) = 0;
  virtual result_t GetFormatCategories(std::uint32_t format_id,
                                       std::vector<CategoryInfo>* categories) = 0;
  virtual result_t GetParentCategory(std::uint32_t category_id, CategoryInfo* parent) = 0;
  virtual result_t LookupCategory(std::uint32_t category_id, CategoryInfo* category) = 0;
  virtual result_t LookupFormat(std::uint32_t format_id, FormatInfo* format) = 0;
  // The lists replace what the caller's lists held.
  virtual result_t LookupFullFormat(std::uint32_t format_id, FullFormatInfo* format) = 0;

 protected:
  ~IFormatCategorizer() = default;
};

}  // namespace zun::format_recognizer
