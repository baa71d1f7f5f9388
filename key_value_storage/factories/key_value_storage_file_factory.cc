/*
 * Creates, opens in memory and deletes storages at a path that the caller supplies whole.
 * CreateStorage and OpenStorageInMemory differ only in the OpenAs value they give to Create, which
 * clears the output and calls OpenStorage inside Guarded.
 */
#include "key_value_storage/factories/key_value_storage_file_factory.h"

#include "platform/check/internal_check.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::data_storage {
namespace {

constexpr std::uint32_t kCreateLevel = 600;

}  // namespace

result_t KeyValueStorageFileFactory::Create(const wstring_t& path, IKeyValueStorage** storage,
                                            OpenAs how) noexcept {
  if (!ZUN_INTERNAL_CHECK(!path.empty()) || !ZUN_INTERNAL_CHECK(storage != nullptr))
    return results::kInvalidArgument;
  *storage = nullptr;
  return Guarded(tracer(), kFactoryTraceTag, [&] {
    ZUN_TRACE(tracer(), kCreateLevel) << kFactoryTraceTag << "Creating storage \"" << path
                                      << "\"";
    // The path is passed on unchanged: separators are allowed, and no extension is added, so a
    // caller who wants "x.kvdb" must write it out.
    OpenStorage(locator(), tracer(), path, how, storage);
    return results::kOk;
  });
}

result_t KeyValueStorageFileFactory::CreateStorage(const wstring_t& path,
                                                   IKeyValueStorage** storage) noexcept {
  return Create(path, storage, OpenAs::kFile);
}

result_t KeyValueStorageFileFactory::OpenStorageInMemory(const wstring_t& path,
                                                         IKeyValueStorage** storage) noexcept {
  return Create(path, storage, OpenAs::kMemoryCopy);
}

result_t KeyValueStorageFileFactory::DeleteStorage(const wstring_t& path) noexcept {
  if (!ZUN_INTERNAL_CHECK(!path.empty())) return results::kInvalidArgument;
  return Guarded(tracer(), kFactoryTraceTag, [&] {
    ZUN_TRACE(tracer(), kCreateLevel) << kFactoryTraceTag << "Deleting storage \"" << path
                                      << "\"";
    // A missing file is returned as kNotFound; other failures arrive as exceptions, which Guarded
    // turns into the result code of this noexcept method.
    return DeleteStorageAt(tracer(), path);
  });
}

}  // namespace zun::data_storage
