/*
 * Creates and deletes storages by name inside one configurable directory. The interface calls
 * check their arguments and then work inside Guarded, so exceptions thrown by the helpers leave
 * these noexcept methods as result codes. Creation runs from CreateNamedStorage through
 * RequireStorageName and MakeStoragePath to OpenStorage; deletion uses the same name check and
 * path building but makes no directory. The directory string is the state shared between calls,
 * and it is read and replaced under lock_.
 */
#include "key_value_storage/factories/key_value_storage_factory.h"

#include <string>

#include "key_value_storage/factories/storage_files.h"
#include "key_value_storage/factories/system_error_with_last_error.h"
#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/security/private_directory.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/fs/fs_helpers.h"

namespace zun::data_storage {
namespace {

constexpr std::uint32_t kCreateLevel = 600;
constexpr std::uint32_t kPrivateMode = 0700;
constexpr std::uint32_t kSharedMode = 0777;

}  // namespace

KeyValueStorageFactoryWithSettings::~KeyValueStorageFactoryWithSettings() = default;

void KeyValueStorageFactoryWithSettings::ReplaceDirectory(
    const IndexedKeyValueStorageFactorySettings* settings, const char* operation) {
  ZUN_TRACE_DETAIL(tracer()) << kFactoryTraceTag << operation << ": "
                             << settings->storagesRootPath;
  // The copy is made before the lock is taken, so the lock covers only the swap. The old string
  // ends up in this local, which was declared before the lock guard and is therefore destroyed
  // after the lock is released.
  wstring_t directory(settings->storagesRootPath);
  platform::CriticalSectionLock hold(lock_);
  directory_.swap(directory);
}

result_t KeyValueStorageFactoryWithSettings::Construct(
    const IndexedKeyValueStorageFactorySettings* settings) noexcept {
  if (!ZUN_INTERNAL_CHECK(settings != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), kFactoryTraceTag, [&] {
    ReplaceDirectory(settings, "data_storage::KeyValueStorageFactoryWithSettings::Construct");
    return results::kOk;
  });
}

result_t KeyValueStorageFactoryWithSettings::SetSettings(
    const IndexedKeyValueStorageFactorySettings* settings) noexcept {
  if (!ZUN_INTERNAL_CHECK(settings != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), kFactoryTraceTag, [&] {
    ReplaceDirectory(settings, "data_storage::KeyValueStorageFactoryWithSettings::SetSettings");
    return results::kOk;
  });
}

result_t KeyValueStorageFactoryWithSettings::GetSettings(
    IndexedKeyValueStorageFactorySettings* settings) noexcept {
  if (!ZUN_INTERNAL_CHECK(settings != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), kFactoryTraceTag, [&] {
    // Held during the copy, so a concurrent SetSettings cannot swap the string while it is being
    // read.
    platform::CriticalSectionLock hold(lock_);
    settings->storagesRootPath = directory_;
    return results::kOk;
  });
}

bool KeyValueStorageFactoryWithSettings::HasDirectory() noexcept {
  platform::CriticalSectionLock hold(lock_);
  return !directory_.empty();
}

wstring_t KeyValueStorageFactoryWithSettings::MakeStoragePath(const wstring_t& name,
                                                              DirectoryUse use) {
  // The path is joined from this copy after the lock is released, so a SetSettings that arrives
  // later does not change the path of a call already under way.
  wstring_t directory;
  {
    platform::CriticalSectionLock hold(lock_);
    directory = directory_;
    // An empty directory means the current one, so there is nothing to make or secure: the name
    // "cfg" then simply gives "cfg.kvdb".
    if (use != DirectoryUse::kAsItIs && !directory.empty()) {
      // A directory that cannot even be examined is left to the open.
      if (system::FileExists(directory) == results::kFalse) {
        // The mode matters only for levels made here. With kCreate, a directory that already
        // exists keeps the permissions it has.
        const result_t made = system::CreateDirectoryTree(
            directory, use == DirectoryUse::kSecured ? kPrivateMode : kSharedMode);
        if (Failed(made)) throw CheckResultFailedException(ZUN_SOURCE_FILE, __LINE__, made);
      }
      // Runs for a directory that already existed as well as for one just made, so an open
      // directory is closed before a storage file is put into it.
      if (use == DirectoryUse::kSecured) PrepareDirectory(directory);
    }
  }
  return StoragePath(directory, name);
}

void KeyValueStorageFactoryWithSettings::PrepareDirectory(const wstring_t& directory) {
  std::string native;
  if (const result_t r = ToPlatformPath(directory.view(), native); Failed(r))
    throw CheckResultFailedException(ZUN_SOURCE_FILE, __LINE__, r);
  // The error number is fetched directly on the failing branch, before another system call could
  // replace it.
  if (!platform::GiveDirectoryToCurrentUser(native.c_str()))
    throw SystemErrorWithLastError(ZUN_SOURCE_FILE, __LINE__, platform::GetLastError());
}

result_t KeyValueStorageFactoryWithSettings::CreateNamedStorage(const wstring_t& name,
                                                                IKeyValueStorage** storage,
                                                                DirectoryUse use) noexcept {
  if (!ZUN_INTERNAL_CHECK(!name.empty()) || !ZUN_INTERNAL_CHECK(storage != nullptr))
    return results::kInvalidArgument;
  *storage = nullptr;
  // *storage is already null here, and OpenStorage fills it only after the storage has been
  // opened, so a rejected name or a failed open leaves the caller with null.
  return Guarded(tracer(), kFactoryTraceTag, [&] {
    ZUN_TRACE(tracer(), kCreateLevel) << kFactoryTraceTag << "Creating storage \"" << name
                                      << "\"";
    // Checked before MakeStoragePath, so a name such as "a/b" is refused before any directory is
    // made or changed.
    RequireStorageName(name);
    OpenStorage(locator(), tracer(), MakeStoragePath(name, use), OpenAs::kFile, storage);
    return results::kOk;
  });
}

result_t KeyValueStorageFactoryWithSettings::CreateStorage(const wstring_t& name,
                                                           IKeyValueStorage** storage) noexcept {
  return CreateNamedStorage(name, storage, DirectoryUse::kCreate);
}

result_t KeyValueStorageFactoryWithSettings::DeleteStorage(const wstring_t& name) noexcept {
  if (!ZUN_INTERNAL_CHECK(!name.empty())) return results::kInvalidArgument;
  return Guarded(tracer(), kFactoryTraceTag, [&] {
    ZUN_TRACE(tracer(), kCreateLevel) << kFactoryTraceTag << "Deleting storage \"" << name
                                      << "\"";
    RequireStorageName(name);
    // kAsItIs skips the making of the directory. A missing database comes back as the returned
    // code kNotFound, without an exception.
    return DeleteStorageAt(tracer(), MakeStoragePath(name, DirectoryUse::kAsItIs));
  });
}

result_t ProtectedKeyValueStorageFactory::CreateStorage(const wstring_t& name,
                                                        IKeyValueStorage** storage) noexcept {
  // The current directory is nobody's to take over.
  if (!ZUN_INTERNAL_CHECK(HasDirectory())) {
    // The pointer is tested because the null check in CreateNamedStorage has not run on this path.
    if (storage) *storage = nullptr;
    return results::kInvalidArgument;
  }
  return CreateNamedStorage(name, storage, DirectoryUse::kSecured);
}

}  // namespace zun::data_storage
