// KeyValueStorage: one key/value storage on one SQLite connection
// (include/zun/key_value_storage/key_value_storage.h says what callers see).
//
// Every operation of its two interfaces takes the storage lock for its whole
// length (a wait for another connection's table lock included), uses the
// kept statements under a StatementResetGuard, and turns what it throws
// into its result after one trace line "kv_st\t" and the exception's
// description, once the lock and the guards are released.
//
// The factories make it with CreateObject and open it once, before anybody
// else sees it, with CreateSchema or OpenInMemory; both throw.
#pragma once

#include <cstdint>
#include <string>

#include "key_value_storage/statements/statement_layer.h"
#include "zun/key_value_storage/key_value_storage.h"
#include "zun/rtl/object.h"
#include "zun/rtl/string.h"

namespace zun::data_storage {

class KeyValueStorage final
    : public ServiceObject<KeyValueStorage, IKeyValueStorage, IKeyValueTransaction>,
      public StatementLayer {
 public:
  // The tag of the storage's boundary lines.
  static constexpr const char* kTraceTag = "kv_st\t";

  explicit KeyValueStorage(IServiceLocator* locator);
  ~KeyValueStorage();

  // Opens the database file at `path`, creating the file, its table and its
  // index when missing, then sets the connection up (write-ahead log, cache,
  // synchronisation). 0x80000069 (from the CREATE TABLE statement) for a
  // file that is no database; the file is then left as it was.
  void CreateSchema(const wstring_t& path);
  // Opens a new in-memory database holding a copy of the database file at
  // `path` (read only; a missing file fails). No setting is run on the copy.
  void OpenInMemory(const wstring_t& path);

  // IKeyValueStorage
  result_t Add(const Bytes& key, const Bytes& value, std::int64_t* recordIndex) noexcept override;
  result_t SetByKey(const Bytes& key, const Bytes& value) noexcept override;
  result_t SetByIndex(const std::int64_t& recordIndex, const Bytes& value) noexcept override;
  result_t GetByKey(const Bytes& key, Bytes* value, std::int64_t* recordIndex) noexcept override;
  result_t GetByIndex(const std::int64_t& recordIndex, Bytes* key, Bytes* value) noexcept override;
  result_t DeleteByKey(const Bytes& key) noexcept override;
  result_t DeleteByIndex(const std::int64_t& recordIndex) noexcept override;
  result_t CreateEnumerator(IKeyValueEnumerator** enumerator) noexcept override;
  result_t Compact() noexcept override;
  result_t Clear() noexcept override;

  // IKeyValueTransaction
  result_t BeginTransaction() noexcept override;
  result_t CommitTransaction() noexcept override;
  result_t RollbackTransaction() noexcept override;

  // Opens one connection into `holder` (what it held is closed), with the
  // busy time-out and extended result codes; throws after its trace lines.
  void Open(int flags, ConnectionHolder& holder, const std::string& path);
  // Copies the whole database "main" of `dbFrom` into "main" of
  // `destination`, in one backup step.
  void CopyDatabase(sqlite3* destination, sqlite3* dbFrom);

 private:
  // The runs of the boundary: under the lock, exceptions to results.
  template <class Body>
  result_t Locked(Body&& body) noexcept;
  // SetByKey, SetByIndex, DeleteByKey, DeleteByIndex: one statement that
  // must change exactly one row.
  template <class Bind>
  result_t ChangeOneRecord(Statement which, Bind&& bind) noexcept;
  // Binds a key's hash (parameter 1) and bytes (2), and a value (3, when
  // given). `name` and `hash` are the statement's and the hash's names in
  // the failure text of each call.
  void BindKey(sqlite3_stmt* statement, std::u16string_view name, std::int64_t key_hash,
               std::u16string_view hash, const Bytes& key, const Bytes* value = nullptr);
  result_t RunTransactionStatement(Statement which) noexcept;
  result_t RunOnce(std::string_view sql) noexcept;
  // The file name SQLite is given for `path`.
  std::string DatabaseFileName(const wstring_t& path) const;
};

}  // namespace zun::data_storage
