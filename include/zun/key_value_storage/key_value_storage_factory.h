// The key/value storage factories.
//
//   0xa126b8e4  storages by name in a directory (the settings):
//               IKeyValueStorageFactory, IKeyValueStorageFactoryConstruct,
//               IKeyValueStorageFactorySettings
//   0x10594d35  the same, and the directory is given to the current user
//               alone (owner and mode 0700) before each storage is opened
//   0xfdff45e2  storages by full path, also as an in-memory copy:
//               IKeyValueStorageFileFactory, IKeyValueStorageFileDeleter
//
// A storage named "cfg" in the directory "/data" is the SQLite database
// "/data/cfg.kvdb", with SQLite's "-wal" and "-shm" files beside it while it
// is in use (docs/formats/key_value_storage.md). A name is one file name: a
// name holding "/", "\" or a zero character, and an empty name, answer
// 0x80000046. Missing directories are created (mode 0700 by 0x10594d35).
// Every create and delete writes trace lines "kv_st\t...".
#pragma once

#include "zun/key_value_storage/indexed_storage_settings.h"
#include "zun/key_value_storage/key_value_storage.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

struct IKeyValueStorageFactory : IObject {
  static constexpr iid_t kIid = 0x5b27b9c0;

  // Opens the storage `name`, creating its database (and the directory)
  // when missing; the caller owns the one reference. 0x80000069 when the
  // file is no database (it is left untouched).
  virtual result_t CreateStorage(const wstring_t& name, IKeyValueStorage** storage) = 0;
  // Deletes the database and its "-wal" and "-shm" files; 0x8000004c
  // ("Not found") when there is no database file.
  virtual result_t DeleteStorage(const wstring_t& name) = 0;

 protected:
  ~IKeyValueStorageFactory() = default;
};

// The directory in `settings->storagesRootPath`; empty until set (storages
// then lie in the current directory, except for 0x10594d35, which needs
// one).
struct IKeyValueStorageFactoryConstruct : IObject {
  static constexpr iid_t kIid = 0xb548f4d8;

  virtual result_t Construct(const IndexedKeyValueStorageFactorySettings* settings) = 0;

 protected:
  ~IKeyValueStorageFactoryConstruct() = default;
};

struct IKeyValueStorageFactorySettings : IObject {
  static constexpr iid_t kIid = 0xecade765;

  // Replaces the directory; storages opened before are not affected.
  virtual result_t SetSettings(const IndexedKeyValueStorageFactorySettings* settings) = 0;
  virtual result_t GetSettings(IndexedKeyValueStorageFactorySettings* settings) = 0;

 protected:
  ~IKeyValueStorageFactorySettings() = default;
};

struct IKeyValueStorageFileFactory : IObject {
  static constexpr iid_t kIid = 0x1c0e6b36;

  // Opens the database at `path` as it is given (no directory is made),
  // creating it when missing.
  virtual result_t CreateStorage(const wstring_t& path, IKeyValueStorage** storage) = 0;
  // A storage in memory holding a copy of the database at `path`, which
  // must exist. Nothing done to the copy reaches the file.
  virtual result_t OpenStorageInMemory(const wstring_t& path, IKeyValueStorage** storage) = 0;

 protected:
  ~IKeyValueStorageFileFactory() = default;
};

struct IKeyValueStorageFileDeleter : IObject {
  static constexpr iid_t kIid = 0x1d1c5076;

  // As IKeyValueStorageFactory::DeleteStorage, by full path.
  virtual result_t DeleteStorage(const wstring_t& path) = 0;

 protected:
  ~IKeyValueStorageFileDeleter() = default;
};

namespace class_ids {
inline constexpr clsid_t kKeyValueStorageFactory = 0xa126b8e4;
inline constexpr clsid_t kProtectedKeyValueStorageFactory = 0x10594d35;
inline constexpr clsid_t kKeyValueStorageFileFactory = 0xfdff45e2;
}  // namespace class_ids

}  // namespace zun
