// Key/value storages: records of byte strings in one SQLite database each,
// made by the factories of key_value_storage_factory.h.
//
// A record is a key and a value, both bytes of any content, and a record
// index (the row id the database gives it, never 0). Keys are unique within
// the database: Add refuses a key that is present, also one that another
// storage object or process added a moment before. A key is 1 to
// 0x7fffffff bytes long, a value 0 to 0x7fffffff bytes (SQLite itself takes
// at most 1,000,000,000 bytes in Debian's build and answers 0x8000004b past
// that).
//
// Every operation answers a result code and leaves the storage usable after
// a failure; every change is one SQLite statement, so a failed call leaves
// no half-written record behind. Outputs are replaced (emptied, then filled
// on the output vector's own allocator) only when the record was read.
//
// Common failures: 0x80000046 for an empty or too long key, a too long value
// or a null out pointer; 0x80000069 ("Bases corrupted") when the file is no
// database or is damaged; 0x80000040 when another storage object of this
// process on the same file held a table lock for more than 10 s; 0x8000004b
// for any other SQLite failure (SQLITE_BUSY after 10 s of another process's
// lock among them) and when SQLite cannot be loaded; 0x80000041 when memory
// runs out. Each such failure writes one trace line "kv_st\t..." at level
// 300; the answers "Already exists" and "Not found" of Add and GetByKey
// write none.
//
// Any number of threads may use one storage object: its operations take
// turns on its one lock.
#pragma once

#include <cstdint>

#include "zun/rtl/bytes.h"
#include "zun/rtl/iobject.h"

namespace zun {

// Walks the records of one storage, each once per pass, in the order SQLite
// gives their record indexes (that of its key index: not sorted by record
// index). Key and value are read afresh from the storage each time, so a
// value set meanwhile is seen; what records added or deleted during a pass
// do to it is SQLite's. The enumerator keeps its storage alive. One thread at a
// time per enumerator; several enumerators of one storage are independent.
struct IKeyValueEnumerator : IObject {
  static constexpr iid_t kIid = 0xb95f8112;

  // Of the current record: 0x8000006a ("Invalid state") before the first
  // Next and after Next answered 1; 0x8000004c when the record was deleted
  // meanwhile (the enumerator stays on its index).
  virtual result_t GetKey(Bytes* key) = 0;
  virtual result_t GetValue(Bytes* value) = 0;
  virtual result_t GetIndex(std::int64_t* recordIndex) = 0;
  // 0 when it stands on the next record, 1 ("False") when there is none.
  virtual result_t Next() = 0;
  // Back before the first record; the next Next starts a new pass.
  virtual result_t Reset() = 0;

 protected:
  ~IKeyValueEnumerator() = default;
};

struct IKeyValueStorage : IObject {
  static constexpr iid_t kIid = 0x44722379;

  // Adds a record and gives its index. A key that is present answers
  // 0x80010105 ("Already exists"), gives that record's index and leaves its
  // value as it was.
  virtual result_t Add(const Bytes& key, const Bytes& value, std::int64_t* recordIndex) = 0;
  // Replace the value of a record; 0x8000004c ("Not found") when there is
  // none (a set never inserts).
  virtual result_t SetByKey(const Bytes& key, const Bytes& value) = 0;
  virtual result_t SetByIndex(const std::int64_t& recordIndex, const Bytes& value) = 0;
  // 0x8000004c when the key is absent (no trace line; outputs untouched).
  virtual result_t GetByKey(const Bytes& key, Bytes* value, std::int64_t* recordIndex) = 0;
  // 0x8000004c when the index is absent.
  virtual result_t GetByIndex(const std::int64_t& recordIndex, Bytes* key, Bytes* value) = 0;
  // 0x8000004c when there is no such record.
  virtual result_t DeleteByKey(const Bytes& key) = 0;
  virtual result_t DeleteByIndex(const std::int64_t& recordIndex) = 0;
  // A new enumerator standing before the first record.
  virtual result_t CreateEnumerator(IKeyValueEnumerator** enumerator) = 0;
  // Rebuilds the database file to its smallest size (SQLite's VACUUM);
  // 0x8000004b inside a transaction.
  virtual result_t Compact() = 0;
  // Removes every record.
  virtual result_t Clear() = 0;

 protected:
  ~IKeyValueStorage() = default;
};

// The storage's one transaction, on its connection: between Begin and
// Commit or Rollback, every operation of any thread on this storage object
// belongs to it. No nesting: a second Begin, and a Commit or Rollback
// without a Begin, answer 0x8000004b. A storage released with a transaction
// open loses its changes.
struct IKeyValueTransaction : IObject {
  static constexpr iid_t kIid = 0x8d5109f6;

  virtual result_t BeginTransaction() = 0;
  virtual result_t CommitTransaction() = 0;
  virtual result_t RollbackTransaction() = 0;

 protected:
  ~IKeyValueTransaction() = default;
};

}  // namespace zun
