// KeyValueStorageEnum: the record enumerator of a key/value storage
// (IKeyValueEnumerator), made by the storage's CreateEnumerator.
//
// It steps a statement of its own, "SELECT rowid FROM storage", on the
// storage's connection, and reads the key and value of the record it stands
// on afresh, by record index, each time they are asked for. Every operation
// that touches a statement holds the storage's lock; GetIndex reads without
// it. One thread at a time per enumerator.
#pragma once

#include <cstdint>

#include "key_value_storage/statements/statement_layer.h"
#include "zun/key_value_storage/key_value_storage.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class KeyValueStorageEnum final : public ServiceObject<KeyValueStorageEnum, IKeyValueEnumerator> {
 public:
  explicit KeyValueStorageEnum(IServiceLocator* locator) : ServiceObject(locator) {}
  // The statement is finalised under the storage's lock, then the storage
  // reference goes.
  ~KeyValueStorageEnum();

  // A new enumerator with one reference for the caller, on no storage yet.
  static result_t Create(IServiceLocator* locator, KeyValueStorageEnum** out) noexcept;

  // Binds the enumerator to `storage` (the layer of the storage object
  // `reference` is an interface of, which it keeps alive) and prepares its
  // statement; throws as the statement layer does. Called once, under the
  // storage's lock.
  void Init(StatementLayer* storage, IKeyValueStorage* reference);

  result_t GetKey(Bytes* key) noexcept override;
  result_t GetValue(Bytes* value) noexcept override;
  result_t GetIndex(std::int64_t* recordIndex) noexcept override;
  result_t Next() noexcept override;
  result_t Reset() noexcept override;

 private:
  // Whether Init has run; a caller's error (internal check) otherwise.
  bool Ready() const noexcept;
  result_t Fetch(Bytes* out, void (StatementLayer::*fetch)(std::int64_t, Bytes&)) noexcept;

  StatementLayer* storage_ = nullptr;
  InterfacePtr<IKeyValueStorage> storage_reference_;
  // 0: on no record (SQLite never gives a record index of 0).
  std::int64_t index_ = 0;
  StatementHolder m_statement;
};

}  // namespace zun::data_storage
