/*
 * Turns each kind of medium into a storage through one shared routine, Make. The public functions
 * check their own input, wrap it in a Medium with one member set and choose between a new document
 * and reading an existing one. Make then creates the root object, runs the matching Init and hands
 * the root over only when that succeeded.
 */
#include "data_storage/json_storage/json_storage_open.h"

#include "data_storage/json_storage/json_storage.h"
#include "platform/check/internal_check.h"

namespace zun::data_storage {
namespace {

enum class Start { kNew, kOpen };

result_t Make(IServiceLocator* locator, const JsonStorage::Medium& medium, Start start,
              bool read_only, const JsonStorageOptions* options, bool auto_flush,
              IStorageNode** storage) noexcept {
  if (!storage) return results::kInvalidArgument;
  *storage = nullptr;
  if (!ZUN_INTERNAL_CHECK(locator != nullptr)) return results::kInvalidArgument;
  JsonStorage* root = nullptr;
  if (result_t r = CreateObject(locator, &root); Failed(r)) return r;
  const result_t r = start == Start::kNew ? root->InitNew(medium, options, auto_flush)
                                          : root->InitOpen(medium, read_only, options, auto_flush);
  if (Failed(r)) {
    // Drops the one reference CreateObject gave, so a root whose Init failed is not kept; *storage
    // is still null from above.
    root->Release();
    return r;
  }
  *storage = root;
  return results::kOk;
}

}  // namespace

result_t CreateJsonStorage(IServiceLocator* locator, IIO* io, const JsonStorageOptions* options,
                           bool auto_flush, IStorageNode** storage) noexcept {
  if (!io) return results::kInvalidArgument;
  return Make(locator, {.stream = io}, Start::kNew, false, options, auto_flush, storage);
}

result_t OpenJsonStorage(IServiceLocator* locator, IIO* io, bool read_only,
                         const JsonStorageOptions* options, bool auto_flush,
                         IStorageNode** storage) noexcept {
  if (!io) return results::kInvalidArgument;
  return Make(locator, {.stream = io}, Start::kOpen, read_only, options, auto_flush, storage);
}

result_t OpenJsonFile(IServiceLocator* locator, std::u16string_view path, bool read_only,
                      const JsonStorageOptions* options, bool auto_flush,
                      IStorageNode** storage) noexcept {
  if (path.empty()) return results::kInvalidArgument;
  try {
    // The view need not end in a terminator, so a copy supplies one; it lives only until Make
    // returns. Making the copy may throw, and the try keeps that from leaving a noexcept function.
    const wstring_t terminated(path);
    return Make(locator, {.file = terminated.c_str()}, Start::kOpen, read_only, options, auto_flush,
                storage);
  } catch (...) {
    return results::kOutOfMemory;
  }
}

result_t OpenJsonString(IServiceLocator* locator, string_t* text, bool read_only,
                        const JsonStorageOptions* options, bool auto_flush,
                        IStorageNode** storage) noexcept {
  if (!text) return results::kInvalidArgument;
  // InitNew takes no read_only flag, so only a writable empty string starts as a new document; an
  // empty one opened read-only goes to InitOpen like other text.
  const Start start = text->empty() && !read_only ? Start::kNew : Start::kOpen;
  return Make(locator, {.narrow = text}, start, read_only, options, auto_flush, storage);
}

result_t OpenJsonString(IServiceLocator* locator, wstring_t* text, bool read_only,
                        const JsonStorageOptions* options, bool auto_flush,
                        IStorageNode** storage) noexcept {
  if (!text) return results::kInvalidArgument;
  const Start start = text->empty() && !read_only ? Start::kNew : Start::kOpen;
  return Make(locator, {.wide = text}, start, read_only, options, auto_flush, storage);
}

}  // namespace zun::data_storage
