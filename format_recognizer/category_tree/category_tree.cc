/*
 * Stores the entries of a tree and answers queries about them. Categories and formats are appended
 * to two vectors and refer to each other by index, so links stay valid when a vector grows.
 * Queries resolve an id through `Find`, check the format bit for the expected kind, then copy
 * records out through helpers that turn exceptions into result codes. `Reset` must run before
 * entries are added, because it puts the root at index 0.
 */
#include "format_recognizer/category_tree/category_tree.h"

#include "zun/rtl/trace_formatter.h"

namespace zun::format_recognizer {
namespace {

CategoryInfo InfoOf(const CategoryEntry& entry) {
  return CategoryInfo{entry.id, entry.name, entry.description};
}
FormatInfo InfoOf(const FormatEntry& entry) {
  return FormatInfo{entry.id, entry.reserved, entry.name, entry.description};
}

// Appends one record per index of `indices`; on failure the vector is as it
// was.
template <class Info, class Entries>
result_t AppendInfos(const std::set<std::uint32_t>& indices, const Entries& entries,
                     std::vector<Info>* out) noexcept {
  // With 2 records present and the third of three copies throwing, the vector holds 4 and is cut
  // back to 2.
  const std::size_t before = out->size();
  try {
    out->reserve(before + indices.size());
    // A set iterates in ascending order, so records come out in the order their entries were added
    // to the tree.
    for (std::uint32_t index : indices) out->push_back(InfoOf(entries[index]));
  } catch (...) {
    out->resize(before);
    return ResultFromCaughtException();
  }
  return results::kOk;
}

// Copies a record; the caller's stays as it was when a copy fails.
template <class Info, class Entry>
result_t CopyOut(const Entry& entry, Info* out) noexcept {
  try {
    *out = InfoOf(entry);
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

}  // namespace

std::uint32_t CategoryTree::AddRef() noexcept {
  // Relaxed: taking a reference orders nothing.
  return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t CategoryTree::Release() noexcept {
  // acq_rel: what other holders did happens before the destruction.
  const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  // `left` is a local, so returning it after `delete this` touches no member.
  return left;
}

result_t CategoryTree::QueryInterface(iid_t, void** out) noexcept {
  if (out) *out = nullptr;
  return results::kNotImplemented;
}

// Leaves just the root: index 0, id 1, and `parent` 0, which is its own index. The template build
// depends on this layout.
void CategoryTree::Reset() {
  formats_.clear();
  categories_.clear();
  ids_.clear();
  categories_.emplace_back();
  categories_[0].id = 1;
  ids_[1] = 0;
}

// The three containers must be copied together: the links and the id map are positions in the
// vectors. The reference count and tracer stay this tree's own.
void CategoryTree::CopyFrom(const CategoryTree& source) {
  formats_ = source.formats_;
  categories_ = source.categories_;
  ids_ = source.ids_;
}

// `*ref` is written only when the id is found.
bool CategoryTree::Find(std::uint32_t id, std::uint32_t* ref) const noexcept {
  const auto found = ids_.find(id);
  if (found == ids_.end()) return false;
  *ref = found->second;
  return true;
}

// Sets the new entry's `parent` but not the parent's `subcategories`; the caller adds that link.
// Look the id up first, since an id already in the map would be redirected to the new entry.
// References into `categories_` may dangle afterwards.
std::uint32_t CategoryTree::AddCategory(std::uint32_t id, std::uint32_t parent) {
  const auto index = static_cast<std::uint32_t>(categories_.size());
  CategoryEntry entry;
  entry.id = id;
  entry.parent = parent;
  categories_.push_back(std::move(entry));
  ids_[id] = index;
  return index;
}

// `categories` is not copied, because its indices belong to the tree `from` came from; `Link`
// fills it for this one.
std::uint32_t CategoryTree::AddFormat(const FormatEntry& from) {
  const auto index = static_cast<std::uint32_t>(formats_.size());
  FormatEntry entry;
  entry.id = from.id;
  entry.reserved = from.reserved;
  entry.name = from.name;
  entry.description = from.description;
  entry.extensions = from.extensions;
  entry.mimeTypes = from.mimeTypes;
  formats_.push_back(std::move(entry));
  // The second format gets index 1 and the reference 0x80000001.
  ids_[from.id] = index | kFormatBit;
  return index;
}

// Both sides are sets, so linking the same pair again changes nothing.
void CategoryTree::Link(std::uint32_t category, std::uint32_t format) {
  categories_[category].formats.insert(format);
  formats_[format].categories.insert(category);
}

result_t CategoryTree::CategoryIndex(std::uint32_t id, std::uint32_t* index) const noexcept {
  std::uint32_t ref;
  if (!Find(id, &ref) || (ref & kFormatBit)) return results::kInvalidArgument;
  *index = ref;
  return results::kOk;
}

result_t CategoryTree::FormatIndex(std::uint32_t id, std::uint32_t* index) const noexcept {
  std::uint32_t ref;
  if (!Find(id, &ref) || !(ref & kFormatBit)) return results::kInvalidArgument;
  *index = ref & ~kFormatBit;
  return results::kOk;
}

result_t CategoryTree::Fail(const char* function, const char* message,
                            result_t code) const noexcept {
  ZUN_TRACE_ERROR(tracer_.get()) << function << ": " << message << ", res=" << code;
  return code;
}

// ---- queries ----

result_t CategoryTree::GetRootCategory(CategoryInfo* category) const noexcept {
  if (!category) return results::kInvalidArgument;
  if (categories_.empty())
    return Fail("format_recognizer::CategoryTree::GetRootCategory", "Tree is empty",
                results::kUnspecified);
  return CopyOut(categories_[0], category);
}

// An absent id and a format's id both give `kInvalidArgument` here; `LookupCategory` tells the two
// apart.
result_t CategoryTree::GetSubcategories(std::uint32_t id,
                                        std::vector<CategoryInfo>* out) const noexcept {
  std::uint32_t index;
  if (!out || Failed(CategoryIndex(id, &index))) return results::kInvalidArgument;
  return AppendInfos(categories_[index].subcategories, categories_, out);
}

result_t CategoryTree::GetFormats(std::uint32_t id, std::vector<FormatInfo>* out) const noexcept {
  std::uint32_t index;
  if (!out || Failed(CategoryIndex(id, &index))) return results::kInvalidArgument;
  return AppendInfos(categories_[index].formats, formats_, out);
}

result_t CategoryTree::GetFormatCategories(std::uint32_t id,
                                           std::vector<CategoryInfo>* out) const noexcept {
  std::uint32_t index;
  if (!out || Failed(FormatIndex(id, &index))) return results::kInvalidArgument;
  return AppendInfos(formats_[index].categories, categories_, out);
}

result_t CategoryTree::GetParentCategory(std::uint32_t id, CategoryInfo* parent) const noexcept {
  if (!parent) return results::kInvalidArgument;
  // The root's `parent` is 0, so without this check it would be reported as its own parent.
  if (id == 1) return results::kNotFound;
  std::uint32_t index;
  if (Failed(CategoryIndex(id, &index))) return results::kInvalidArgument;
  return CopyOut(categories_[categories_[index].parent], parent);
}

result_t CategoryTree::LookupCategory(std::uint32_t id, CategoryInfo* category) const noexcept {
  if (!category) return results::kInvalidArgument;
  std::uint32_t ref;
  if (!Find(id, &ref)) return results::kNotFound;
  if (ref & kFormatBit) return results::kInvalidArgument;
  return CopyOut(categories_[ref], category);
}

result_t CategoryTree::LookupFormat(std::uint32_t id, FormatInfo* format) const noexcept {
  if (!format) return results::kInvalidArgument;
  std::uint32_t ref;
  if (!Find(id, &ref)) return results::kNotFound;
  if (!(ref & kFormatBit)) return results::kInvalidArgument;
  return CopyOut(formats_[ref & ~kFormatBit], format);
}

// The `categories` set in the copied record holds indices into this tree's `categories()`, not
// category ids.
result_t CategoryTree::LookupFullFormat(std::uint32_t id, FullFormatRecord* format) const noexcept {
  if (!format) return results::kInvalidArgument;
  std::uint32_t ref;
  if (!Find(id, &ref)) return results::kNotFound;
  if (!(ref & kFormatBit)) return results::kInvalidArgument;
  try {
    *format = formats_[ref & ~kFormatBit];
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

}  // namespace zun::format_recognizer
