/*
 * Creates XML storages from text, files, wide strings and streams for the two factory classes,
 * which share one helper, Make. Each public method checks its own required argument, then passes
 * Make a lambda holding the one Init call that sets it apart. Make checks the output pointer,
 * creates the storage through the factory's locator, runs the lambda and publishes the root last.
 * The caller therefore gets either an initialised root or a failure code, never a half-built
 * storage.
 */
#include "data_storage/xml_storage/xml_storage_factory.h"

#include "data_storage/xml_storage/xml_storage.h"
#include "platform/check/internal_check.h"

namespace zun::data_storage {
namespace {

// Makes a storage, runs `init` on it and hands out its root node.
template <class Init>
result_t Make(IServiceLocator* locator, IStorageNode** storage, Init&& init) noexcept {
  // Checked before the line below writes through the pointer. From there on, a failure leaves the
  // caller's pointer null.
  if (!ZUN_INTERNAL_CHECK(storage != nullptr)) return results::kInvalidArgument;
  *storage = nullptr;
  XmlStorage* root = nullptr;
  if (result_t r = CreateObject(locator, &root); Failed(r)) return r;
  if (result_t r = init(*root); Failed(r)) {
    // Gives up the reference from CreateObject; no one else has been handed the root yet, so
    // without this a failed init would leak it.
    root->Release();
    return r;
  }
  *storage = root;
  return results::kOk;
}

}  // namespace

result_t XmlStorageFactory::CreateFromText(const char* text, IStorageNode** storage) noexcept {
  // This check runs before Make, so with a null text `*storage` keeps whatever it held and is not
  // nulled.
  if (!ZUN_INTERNAL_CHECK(text != nullptr)) return results::kInvalidArgument;
  return Make(locator(), storage, [&](XmlStorage& s) { return s.InitFromText(text, nullptr); });
}

result_t XmlStorageFactory::CreateFromFile(const char16_t* path, bool read_only,
                                           IStorageNode** storage) noexcept {
  if (!ZUN_INTERNAL_CHECK(path != nullptr)) return results::kInvalidArgument;
  return Make(locator(), storage,
              [&](XmlStorage& s) { return s.InitFromFile(path, read_only, nullptr); });
}

result_t XmlStorageFactory::CreateFromString(wstring_t* text, bool read_only,
                                             IStorageNode** storage) noexcept {
  if (!ZUN_INTERNAL_CHECK(text != nullptr)) return results::kInvalidArgument;
  return Make(locator(), storage,
              [&](XmlStorage& s) { return s.InitFromWideString(text, read_only, nullptr); });
}

result_t XmlStorageFactory::CreateFromStream(IIO* io, bool read_only,
                                             IStorageNode** storage) noexcept {
  if (!ZUN_INTERNAL_CHECK(io != nullptr)) return results::kInvalidArgument;
  return Make(locator(), storage,
              [&](XmlStorage& s) { return s.InitFromStream(io, read_only, nullptr); });
}

result_t XmlStorageFactory2::CreateNew(IIO* io, const char* root_name,
                                       IStorageNode** storage) noexcept {
  // Only the root name is required here; `io` goes to InitNew unchecked, unlike in the two stream
  // readers below.
  if (!ZUN_INTERNAL_CHECK(root_name != nullptr)) return results::kInvalidArgument;
  return Make(locator(), storage, [&](XmlStorage& s) { return s.InitNew(io, root_name); });
}

result_t XmlStorageFactory2::CreateFromStream(IIO* io, bool read_only,
                                              IStorageNode** storage) noexcept {
  if (!ZUN_INTERNAL_CHECK(io != nullptr)) return results::kInvalidArgument;
  return Make(locator(), storage,
              [&](XmlStorage& s) { return s.InitFromStream(io, read_only, nullptr); });
}

result_t XmlStorageFactory2::CreateFromNonEmptyStream(IIO* io, bool read_only,
                                                      IStorageNode** storage) noexcept {
  if (!ZUN_INTERNAL_CHECK(io != nullptr)) return results::kInvalidArgument;
  return Make(locator(), storage,
              [&](XmlStorage& s) { return s.InitFromNonEmptyStream(io, read_only, nullptr); });
}

}  // namespace zun::data_storage
