// FormatCategorizer: IFormatCategorizer over a category tree. Init loads the
// format registry from the host's "%Data%" directory, "DataFormats-en.xml"
// and then, for another "%Localization%", "DataFormats-<language>.xml" over
// it, and answers from that tree or from the tree a client's template shapes
// out of it. A missing or unreadable localized file only warns; the base
// tree answers then.
//
// Services from the locator: the host's environment (IHostEnvironment) and
// the XML storage factory (IXmlStorageFactory).
#pragma once

#include <atomic>
#include <mutex>

#include "format_recognizer/category_tree/category_tree.h"
#include "zun/format_recognizer/categorizer.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

class FormatCategorizer final : public ServiceObject<FormatCategorizer, IFormatCategorizer> {
 public:
  explicit FormatCategorizer(IServiceLocator* locator) : ServiceObject(locator) {}
  ~FormatCategorizer();

  void* QueryOther(iid_t iid) noexcept {
    return iid == IFormatCategorizer::kOtherIid ? static_cast<IFormatCategorizer*>(this) : nullptr;
  }

  // Loads the registry (once per categorizer) and sets the tree the queries
  // answer from; `category_template` may be null. Called once, before the
  // interface is handed out.
  result_t Init(const CategoryTemplate* category_template) noexcept;

  result_t GetRootCategory(CategoryInfo* category) noexcept override;
  result_t GetSubcategories(std::uint32_t category_id,
                            std::vector<CategoryInfo>* categories) noexcept override;
  result_t GetFormats(std::uint32_t category_id, std::vector<FormatInfo>* formats) noexcept override;
  result_t GetFormatCategories(std::uint32_t format_id,
                               std::vector<CategoryInfo>* categories) noexcept override;
  result_t GetParentCategory(std::uint32_t category_id, CategoryInfo* parent) noexcept override;
  result_t LookupCategory(std::uint32_t category_id, CategoryInfo* category) noexcept override;
  result_t LookupFormat(std::uint32_t format_id, FormatInfo* format) noexcept override;
  result_t LookupFullFormat(std::uint32_t format_id, FullFormatInfo* format) noexcept override;

 private:
  // The registry tree, base or localized over base; 0 or the failing
  // step's code after its trace line.
  result_t LoadRegistry(InterfacePtr<CategoryTree>& loaded);

  // Set once Init succeeded; only read afterwards.
  InterfacePtr<CategoryTree> current_;
  std::mutex load_lock_;
  // Holds one reference once set; tested before and under the load lock.
  std::atomic<CategoryTree*> loaded_{nullptr};
};

}  // namespace zun::format_recognizer
