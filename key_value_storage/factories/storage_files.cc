/*
 * Builds storage paths and opens or deletes the files behind them for the factories. Failed
 * results are thrown, to be turned back into codes by the callers' Guarded, except that a missing
 * database is an ordinary returned answer.
 */
#include "key_value_storage/factories/storage_files.h"

#include "zun/rtl/exception.h"
#include "zun/rtl/path.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/system/detail/delete_file.h"

namespace zun::data_storage {
namespace {

constexpr std::uint32_t kOutcomeLevel = 700;

// Two codes mean absence: the file itself may be missing, or a directory on the way to it.
bool IsNotFound(result_t r) noexcept {
  return r == results::kFileNotFound || r == results::kPathNotFound;
}

}  // namespace

void RequireStorageName(std::u16string_view name) {
  // The explicit length 3 keeps the zero in the searched set; without it the view would end after
  // the backslash. The name ".." passes, but with the extension it becomes the plain file name
  // "...kvdb".
  if (name.empty() || name.find_first_of(std::u16string_view(u"/\\\0", 3)) != name.npos) {
    throw InvalidArgumentException(ZUN_SOURCE_FILE, __LINE__, results::kInvalidArgument,
                                   u"storage name");
  }
}

wstring_t StoragePath(const wstring_t& directory, std::u16string_view name) {
  wstring_t path(directory);
  AppendPathComponent(path, name);
  path.append(kStorageFileExtension);
  return path;
}

void OpenStorage(IServiceLocator* locator, ITracer* tracer, const wstring_t& path, OpenAs how,
                 IKeyValueStorage** out) {
  KeyValueStorage* created = nullptr;
  if (const result_t r = CreateObject(locator, &created); Failed(r))
    throw CheckResultFailedException(ZUN_SOURCE_FILE, __LINE__, r);
  // The smart pointer owns the new object from here, so it is released if opening throws; Detach
  // later moves that reference to the caller.
  auto storage = InterfacePtr<KeyValueStorage>::Adopt(created);
  if (how == OpenAs::kFile)
    storage->CreateSchema(path);
  else
    storage->OpenInMemory(path);
  *out = storage.Detach();
  ZUN_TRACE(tracer, kOutcomeLevel) << kFactoryTraceTag << "Create succeeded for \"" << path
                                   << "\"";
}

result_t DeleteStorageAt(ITracer* tracer, const wstring_t& path) {
  const result_t r = system::DeleteFile(path.c_str());
  if (IsNotFound(r)) {
    ZUN_TRACE(tracer, kOutcomeLevel) << kFactoryTraceTag << "Delete failed for \"" << path
                                     << "\", not found";
    return results::kNotFound;
  }
  if (Failed(r)) throw CheckResultFailedException(ZUN_SOURCE_FILE, __LINE__, r);
  DeleteStorageFiles(path);
  ZUN_TRACE(tracer, kOutcomeLevel) << kFactoryTraceTag << "Delete succeeded for \"" << path << "\"";
  return results::kOk;
}

void DeleteStorageFiles(const wstring_t& path) {
  for (const char16_t* suffix : {u"-wal", u"-shm"}) {
    wstring_t companion(path);
    companion.append(suffix);
    const result_t r = system::DeleteFile(companion.c_str());
    if (Failed(r) && !IsNotFound(r)) throw CheckResultFailedException(ZUN_SOURCE_FILE, __LINE__, r);
  }
}

}  // namespace zun::data_storage
