/*
 * Loads the format registry and answers category and format queries from the resulting tree. Init
 * keeps the loaded registry in `loaded_` and points `current_` at that tree or at one shaped from
 * it by a template; the query methods forward to `current_` and return kInvalidState while it is
 * null. LoadRegistry reads the base file first because the localized tree is built over it. Init
 * has to finish before queries start, since they read `current_` without a lock.
 */
#include "format_recognizer/categorizer/format_categorizer.h"

#include "zun/data_storage/xml_storage.h"
#include "zun/rtl/path.h"
#include "zun/system/host_environment.h"

namespace zun::format_recognizer {
namespace {

constexpr const char16_t* kBaseFile = u"DataFormats-en.xml";

// A step that ends the initialisation: one line, the step's code.
result_t InitError(ITracer* tracer, const char* message, result_t code) {
  // Hands the code back so that a failing step can trace and return in one statement.
  ZUN_TRACE_ERROR(tracer) << "format_recognizer::FormatCategorizer::Init: " << message
                          << ", res=" << code;
  return code;
}

// The localized file is given up for the base one.
void Warning(ITracer* tracer, const char* message, result_t code) {
  // The messages passed in end in "res=", so the code follows directly.
  ZUN_TRACE_NOTICE(tracer) << message << code;
}

// The localization comes from the process's environment: a name that would
// leave the data directory (or go below it) is no registry file.
bool IsPlainFileName(std::u16string_view name) {
  // Dots alone are accepted: without a separator the name remains a single path component.
  for (char16_t c : name)
    if (IsPathSeparator(c)) return false;
  return true;
}

}  // namespace

FormatCategorizer::~FormatCategorizer() {
  // Gives back the reference Init took for `loaded_`. Relaxed order is enough, as no other thread
  // may still use an object under destruction.
  if (CategoryTree* loaded = loaded_.load(std::memory_order_relaxed)) loaded->Release();
}

result_t FormatCategorizer::Init(const CategoryTemplate* category_template) noexcept {
  return Guarded(tracer(), "format_recognizer::FormatCategorizer::Init: ", [&]() -> result_t {
    // Pairs with the release store below, so a thread that sees the pointer also sees the finished
    // tree, and skips the lock.
    CategoryTree* loaded = loaded_.load(std::memory_order_acquire);
    if (!loaded) {
      std::lock_guard guard(load_lock_);
      // Tested again because another caller may have stored its tree while this one waited for the
      // lock.
      loaded = loaded_.load(std::memory_order_acquire);
      if (!loaded) {
        InterfacePtr<CategoryTree> made;
        // A failed load leaves `loaded_` null, so a later Init would try again.
        if (result_t r = LoadRegistry(made); Failed(r)) return r;
        loaded = made.get();
        // The reference that `loaded_` holds. `made` drops its own at the end of this block, which
        // would otherwise leave a dangling pointer.
        loaded->AddRef();
        loaded_.store(loaded, std::memory_order_release);
      }
    }
    if (!category_template) {
      // Without a template, `current_` and `loaded_` refer to the same tree.
      current_.Assign(loaded);
      return results::kOk;
    }
    CategoryTree* shaped = nullptr;
    const result_t r =
        CategoryTree::CreateTreeFromTemplate(category_template, loaded, tracer(), &shaped);
    // Replaced only on success. When a template is refused on the first Init, `current_` stays
    // null and the queries return kInvalidState.
    if (Succeeded(r)) current_ = InterfacePtr<CategoryTree>::Adopt(shaped);
    return r;
  });
}

result_t FormatCategorizer::LoadRegistry(InterfacePtr<CategoryTree>& loaded) {
  InterfacePtr<IHostEnvironment> environment;
  if (result_t r = locator()->GetInterface(IHostEnvironment::kIid, 0, environment.OutVoid());
      Failed(r))
    return InitError(tracer(), "Cannot get environment", r);
  wstring_t data_path;
  if (result_t r = environment->ExpandString(u"%Data%", &data_path); Failed(r))
    return InitError(tracer(), "Cannot find data path", r);
  InterfacePtr<data_storage::IXmlStorageFactory> xml;
  if (result_t r = locator()->GetInterface(data_storage::IXmlStorageFactory::kIid, 0, xml.OutVoid());
      Failed(r))
    return InitError(tracer(), "Cannot get XML storage factory", r);

  // A copy, because `data_path` is needed unchanged for the localized file.
  wstring_t path = data_path;
  AppendPathComponent(path, kBaseFile);
  InterfacePtr<data_storage::IStorageNode> root;
  if (result_t r = xml->CreateFromFile(path.c_str(), true, root.Out()); Failed(r))
    return InitError(tracer(), "Cannot open format registry file", r);
  InterfacePtr<CategoryTree> base;
  if (result_t r = CategoryTree::CreateTree(root.get(), tracer(), base.Out()); Failed(r))
    return InitError(tracer(), "Cannot load format registry", r);
  // Lets go of the base document before `root` receives the localized one.
  root = nullptr;

  wstring_t localized_name;
  // A localization that cannot be expanded ends Init, unlike a localized file that cannot be used.
  if (result_t r = environment->ExpandString(u"DataFormats-%Localization%.xml", &localized_name);
      Failed(r))
    return InitError(tracer(), "Cannot get current localization", r);
  // Set before the localized steps, so that each early return below leaves the caller a usable
  // tree.
  loaded = base;
  // For "en" the expanded name is the base file's own, and reading it a second time is skipped.
  if (localized_name.view() == kBaseFile) return results::kOk;

  constexpr const char* kCannotOpen =
      "Cannot open localized format registry file - use base one, res=";
  if (!IsPlainFileName(localized_name.view())) {
    Warning(tracer(), kCannotOpen, results::kInvalidArgument);
    return results::kOk;
  }
  path = data_path;
  AppendPathComponent(path, localized_name.view());
  if (result_t r = xml->CreateFromFile(path.c_str(), true, root.Out()); Failed(r)) {
    Warning(tracer(), kCannotOpen, r);
    return results::kOk;
  }
  InterfacePtr<CategoryTree> localized;
  // Takes the base tree as well, since the localized file may hold only the texts it changes.
  if (result_t r = CategoryTree::CreateLocalizedTree(root.get(), base.get(), tracer(),
                                                     localized.Out());
      Failed(r)) {
    Warning(tracer(), "Cannot load localized format registry - use base one, res=", r);
    return results::kOk;
  }
  // The base tree gives way only here, after each localized step has succeeded.
  loaded = std::move(localized);
  return results::kOk;
}

result_t FormatCategorizer::GetRootCategory(CategoryInfo* category) noexcept {
  return current_ ? current_->GetRootCategory(category) : results::kInvalidState;
}

result_t FormatCategorizer::GetSubcategories(std::uint32_t category_id,
                                             std::vector<CategoryInfo>* categories) noexcept {
  return current_ ? current_->GetSubcategories(category_id, categories) : results::kInvalidState;
}

result_t FormatCategorizer::GetFormats(std::uint32_t category_id,
                                       std::vector<FormatInfo>* formats) noexcept {
  return current_ ? current_->GetFormats(category_id, formats) : results::kInvalidState;
}

result_t FormatCategorizer::GetFormatCategories(std::uint32_t format_id,
                                                std::vector<CategoryInfo>* categories) noexcept {
  return current_ ? current_->GetFormatCategories(format_id, categories) : results::kInvalidState;
}

result_t FormatCategorizer::GetParentCategory(std::uint32_t category_id,
                                              CategoryInfo* parent) noexcept {
  return current_ ? current_->GetParentCategory(category_id, parent) : results::kInvalidState;
}

result_t FormatCategorizer::LookupCategory(std::uint32_t category_id,
                                           CategoryInfo* category) noexcept {
  return current_ ? current_->LookupCategory(category_id, category) : results::kInvalidState;
}

result_t FormatCategorizer::LookupFormat(std::uint32_t format_id, FormatInfo* format) noexcept {
  return current_ ? current_->LookupFormat(format_id, format) : results::kInvalidState;
}

result_t FormatCategorizer::LookupFullFormat(std::uint32_t format_id,
                                             FullFormatInfo* format) noexcept {
  // The state is tested before the argument, so a null `format` without a tree gives
  // kInvalidState.
  if (!current_) return results::kInvalidState;
  if (!format) return results::kInvalidArgument;
  // Filled locally first, so a failed lookup leaves the caller's record as it was.
  FullFormatRecord record;
  if (result_t r = current_->LookupFullFormat(format_id, &record); Failed(r)) return r;
  format->id = record.id;
  format->reserved = record.reserved;
  // Moves replace what the caller's record held; old MIME types and extensions are not kept or
  // added to.
  format->name = std::move(record.name);
  format->description = std::move(record.description);
  format->mimeTypes = std::move(record.mimeTypes);
  format->extensions = std::move(record.extensions);
  return results::kOk;
}

}  // namespace zun::format_recognizer
