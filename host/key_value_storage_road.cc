// The key/value storage through the module: a storage by name in a
// temporary directory, its records, a transaction, an in-memory copy of its
// file, and its deletion.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/steps.h"
#include "zun/key_value_storage/key_value_storage_factory.h"

namespace zunhost {
namespace {

zun::Bytes BytesOf(const std::string& text) { return zun::Bytes(text.begin(), text.end()); }

// How many records an enumerator walks; a failure is reported as such.
zun::result_t CountRecords(zun::IKeyValueStorage* storage, int expected) {
  zun::IKeyValueEnumerator* walk = nullptr;
  zun::result_t r = storage->CreateEnumerator(&walk);
  if (zun::Failed(r)) return r;
  int count = 0;
  while ((r = walk->Next()) == zun::results::kOk) {
    zun::Bytes key;
    if (zun::Failed(r = walk->GetKey(&key))) break;
    ++count;
  }
  walk->Release();
  if (zun::Failed(r)) return r;
  return count == expected ? zun::results::kOk : zun::results::kUnexpected;
}

void UseStorage(zun::IKeyValueStorage* storage, Steps& steps) {
  std::int64_t index = 0;
  zun::result_t r = zun::results::kOk;
  for (const char* key : {"alpha", "beta", "gamma"}) {
    r = storage->Add(BytesOf(key), BytesOf(std::string("value of ") + key), &index);
    if (zun::Failed(r)) break;
  }
  steps.Check("add three records", r);
  zun::Bytes value;
  r = storage->GetByKey(BytesOf("beta"), &value, &index);
  if (zun::Succeeded(r) && value != BytesOf("value of beta")) r = zun::results::kUnexpected;
  steps.Check("read a record by its key", r);
  steps.Check("enumerate the three records", CountRecords(storage, 3));
  zun::IKeyValueTransaction* transaction = nullptr;
  if (steps.Check("ask the storage for its transaction",
                  storage->QueryInterface(zun::IKeyValueTransaction::kIid,
                                          reinterpret_cast<void**>(&transaction)))) {
    steps.Check("begin a transaction", transaction->BeginTransaction());
    steps.Check("add a record inside it", storage->Add(BytesOf("delta"), BytesOf("4"), &index));
    steps.Check("commit the transaction", transaction->CommitTransaction());
    transaction->Release();
  }
}

}  // namespace

void KeyValueStorageRoad(const Module& module, HostServices& services, Steps& steps) {
  char dir[] = "/tmp/zunhost-kvdb-XXXXXX";
  if (!mkdtemp(dir)) {
    steps.Check("make a directory for the storages", zun::results::kUnexpected);
    return;
  }
  const std::string directory = std::string(dir) + "/storages";
  auto* factory = Create<zun::IKeyValueStorageFactory>(
      module, services, steps, zun::class_ids::kKeyValueStorageFactory,
      "create the key/value storage factory (0xa126b8e4)");
  if (factory) {
    zun::IKeyValueStorageFactoryConstruct* construct = nullptr;
    zun::IndexedKeyValueStorageFactorySettings settings;
    settings.storagesRootPath = zun::wstring_t(std::u16string_view(Widen(directory)));
    zun::result_t r = factory->QueryInterface(zun::IKeyValueStorageFactoryConstruct::kIid,
                                              reinterpret_cast<void**>(&construct));
    if (zun::Succeeded(r)) {
      r = construct->Construct(&settings);
      construct->Release();
    }
    steps.Check("give the factory its directory", r);
    zun::IKeyValueStorage* storage = nullptr;
    if (steps.Check("create the storage \"selftest\"",
                    factory->CreateStorage(zun::wstring_t(u"selftest"), &storage))) {
      UseStorage(storage, steps);
      storage->Release();
    }
    auto* files = Create<zun::IKeyValueStorageFileFactory>(
        module, services, steps, zun::class_ids::kKeyValueStorageFileFactory,
        "create the key/value storage file factory (0xfdff45e2)");
    if (files) {
      const std::u16string path = Widen(directory + "/selftest.kvdb");
      if (steps.Check("open an in-memory copy of the storage's file",
                      files->OpenStorageInMemory(zun::wstring_t(std::u16string_view(path)),
                                                 &storage))) {
        steps.Check("the copy holds the four records", CountRecords(storage, 4));
        storage->Release();
      }
      files->Release();
    }
    steps.Check("delete the storage", factory->DeleteStorage(zun::wstring_t(u"selftest")));
    std::error_code ignored;
    steps.Check("its file is gone",
                std::filesystem::exists(directory + "/selftest.kvdb", ignored)
                    ? zun::results::kUnexpected
                    : zun::results::kOk);
    factory->Release();
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  steps.Check("module may unload after the key/value storage", module.can_unload());
}

}  // namespace zunhost
