// What the three factories share: storage names and paths, the opening of a
// new storage object, and the deletion of a storage's files. Traces go to
// the factory's tracer with the tag "kv_st\t".
#pragma once

#include <string_view>

#include "key_value_storage/storage/key_value_storage.h"
#include "zun/rtl/string.h"

namespace zun::data_storage {

inline constexpr const char* kFactoryTraceTag = "kv_st\t";
inline constexpr std::u16string_view kStorageFileExtension = u".kvdb";

// A name is one file name: not empty, and without "/", "\" or a zero.
// Throws InvalidArgumentException 0x80000046 "storage name" otherwise.
void RequireStorageName(std::u16string_view name);

// `directory` / `name` ".kvdb" (no separator after an empty directory or one
// that ends in a separator).
wstring_t StoragePath(const wstring_t& directory, std::u16string_view name);

enum class OpenAs { kFile, kMemoryCopy };

// A new storage object of `locator`, opened on `path` as `how` says, handed
// to `out` (one reference) with the trace "Create succeeded for "path"".
// Throws; nothing is handed out then.
void OpenStorage(IServiceLocator* locator, ITracer* tracer, const wstring_t& path, OpenAs how,
                 IKeyValueStorage** out);

// Deletes the database at `path`, then its "-wal" and "-shm" files. Answers
// 0x8000004c (traced "Delete failed for "path", not found") when there is no
// database file, and leaves its companions alone then; throws
// CheckResultFailedException with the error of any other failure.
result_t DeleteStorageAt(ITracer* tracer, const wstring_t& path);

// The companions alone: "-wal", then "-shm"; a missing one is no failure.
void DeleteStorageFiles(const wstring_t& path);

}  // namespace zun::data_storage
