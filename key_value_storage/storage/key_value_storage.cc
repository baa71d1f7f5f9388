/*
 * Carries out the storage's operations on records, found by key or by record index, over the kept
 * statements of its StatementLayer base. An operation checks its arguments first, then runs its
 * body through Locked, which supplies the exception boundary, the lock and the open connection.
 * Updates and deletes share ChangeOneRecord, which judges success by the number of rows changed,
 * while Add wraps its look-up and insert in a WriteTransaction. The lock is held for one operation
 * at a time, not for a caller's transaction: between BeginTransaction and its commit or rollback,
 * calls from other threads on the same object join that transaction.
 */
#include "key_value_storage/storage/key_value_storage.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "key_value_storage/enumerator/key_value_storage_enum.h"
#include "key_value_storage/statements/sqlite_status.h"
#include "key_value_storage/storage/key_hash.h"
#include "key_value_storage/storage/record_limits.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::data_storage {
namespace {

using namespace safe_sqlite3;

// The preconditions of the operations: a violation is a caller's error,
// reported once per place through the internal check and refused.
bool KeyAccepted(const Bytes& key) noexcept { return ZUN_INTERNAL_CHECK(KeyLengthFits(key.size())); }
bool ValueAccepted(const Bytes& value) noexcept {
  return ZUN_INTERNAL_CHECK(ValueLengthFits(value.size()));
}
template <class T>
bool OutAccepted(T* out) noexcept {
  return ZUN_INTERNAL_CHECK(out != nullptr);
}

// SQLite takes lengths as int. Callers have checked the key or value against its limit before they
// get here.
int LengthOf(const Bytes& bytes) noexcept { return static_cast<int>(bytes.size()); }

// The unsigned 32-bit hash is widened, so the stored number is never negative: "a" gives
// 2654435866. Going through a signed 32-bit type would give -1640531430 and miss the rows already
// stored.
std::int64_t HashOf(const Bytes& key) noexcept { return CalculateHash(key.data(), key.size()); }

// Resets a transaction statement (it has no bindings) however the scope ends.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* statement) noexcept : statement_(statement) {}
  ~ResetOnExit() { safe_sqlite3_reset(statement_); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// A write transaction ("BEGIN IMMEDIATE") of one operation, begun only when
// the connection has none open: inside the caller's transaction the
// operation is part of that one. Rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(StatementLayer& layer) : layer_(layer) {
    // Autocommit is off exactly while a transaction is open. `open_` then stays false, so neither
    // Commit nor the destructor touches the caller's transaction.
    if (safe_sqlite3_get_autocommit(layer_.connection()) == 0) return;
    // If this throws, the constructor has not finished and the destructor does not run, so no
    // rollback is tried for a transaction that never began.
    Run(Statement::kBeginImmediate);
    open_ = true;
  }
  ~WriteTransaction() {
    if (!open_) return;
    // The destructor often runs while another exception is on its way out; a second one leaving it
    // would end the process.
    try {
      Run(Statement::kRollback);
    } catch (...) {
      // Traced by the step; SQLite rolls back what it cannot keep.
    }
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  void Commit() {
    if (!open_) return;
    // `open_` is cleared only after COMMIT has worked. When it throws, for instance on
    // SQLITE_BUSY, the destructor still rolls back and the connection does not stay inside a
    // transaction.
    Run(Statement::kCommit);
    open_ = false;
  }

 private:
  void Run(Statement which) {
    sqlite3_stmt* statement = layer_.GetStatement(which);
    ResetOnExit reset(statement);
    layer_.Step(statement);
  }

  StatementLayer& layer_;
  bool open_ = false;
};

}  // namespace

// The tracer call is qualified because both bases have a tracer(), and the layer's own is not set
// yet at this point.
KeyValueStorage::KeyValueStorage(IServiceLocator* locator)
    : ServiceObject(locator), StatementLayer(ServiceObject::tracer()) {}

KeyValueStorage::~KeyValueStorage() = default;

template <class Body>
result_t KeyValueStorage::Locked(Body&& body) noexcept {
  // The function is noexcept, so taking the lock, the connection check and the body all run inside
  // the boundary, where a thrown exception can still become a result code.
  return Guarded(ServiceObject::tracer(), kTraceTag, [&]() -> result_t {
    // Declared before the body runs and so released after it: the guards inside the body reset
    // their statements while the lock is still held.
    platform::CriticalSectionLock hold(lock());
    RequireConnection();
    return std::forward<Body>(body)();
  });
}

// Adding the same key twice gives kOk and the new record's index the first time, then
// kAlreadyExists and that same index. The second value is not stored; SetByKey is the way to
// change it.
result_t KeyValueStorage::Add(const Bytes& key, const Bytes& value,
                              std::int64_t* recordIndex) noexcept {
  if (!KeyAccepted(key) || !ValueAccepted(value) || !OutAccepted(recordIndex))
    return results::kInvalidArgument;
  const std::int64_t keyhash = HashOf(key);
  return Locked([&] {
    // Another connection, of this process or another, must not add the key
    // between the look-up and the insert: outside the caller's transaction
    // both run in one write transaction of their own.
    WriteTransaction transaction(*this);
    std::int64_t index = 0;
    result_t r = results::kOk;
    {
      // This block ends before the commit so that both guards have reset their statements by then.
      // A SELECT still standing on a row would keep its read lock beyond COMMIT.
      sqlite3_stmt* get = GetStatement(Statement::kGetByKey);
      StatementResetGuard get_guard(get);
      BindKey(get, u"get", keyhash, u"keyhash", key);
      if (Step(get)) {
        index = safe_sqlite3_column_int64(get, 0);
        r = results::kAlreadyExists;
      } else {
        sqlite3_stmt* add = GetStatement(Statement::kAdd);
        StatementResetGuard add_guard(add);
        BindKey(add, u"add", keyhash, u"keyhash", key, &value);
        Step(add);
        // SQLite keeps this number per connection, so it must be read under the same lock as the
        // insert, before another thread can add a record.
        index = safe_sqlite3_last_insert_rowid(connection());
      }
    }
    // The output is written only after this succeeds, so a failed commit never hands out the index
    // of a record that was rolled back. For a key already there, it just ends a transaction that
    // changed nothing.
    transaction.Commit();
    *recordIndex = index;
    return r;
  });
}

// `name` and `hash` serve the failure text alone. A failed key binding of "update" reads
// "safe_sqlite3::safe_sqlite3_bind_blob(update, 2, key.begin(), static_cast<int>(key.size()),
// SAFE_SQLITE_STATIC)". The key and value must stay alive until the caller's StatementResetGuard
// has cleared the bindings.
void KeyValueStorage::BindKey(sqlite3_stmt* statement, std::u16string_view name,
                              std::int64_t key_hash, std::u16string_view hash, const Bytes& key,
                              const Bytes* value) {
  // The failure text is made only for a failure.
  const auto check = [&](SafeResult call, std::u16string_view kind,
                         std::initializer_list<std::u16string_view> arguments) {
    if (call.status == SQLITE_OK) return;
    std::u16string text(u"safe_sqlite3::safe_sqlite3_bind_");
    text.append(kind).append(u"(").append(name);
    for (std::u16string_view a : arguments) text.append(u", ").append(a);
    text.append(u")");
    // Throws for certain, since SQLITE_OK has already returned above.
    CheckCall(call, text.c_str());
  };
  check(safe_sqlite3_bind_int64(statement, 1, key_hash), u"int64", {u"1", hash});
  check(safe_sqlite3_bind_blob(statement, 2, key.data(), LengthOf(key)), u"blob",
        {u"2", u"key.begin()", u"static_cast<int>(key.size())", u"SAFE_SQLITE_STATIC"});
  // Only the insert and the update by key have a parameter 3. Look-ups and deletes pass no value,
  // as binding one would fail with SQLITE_RANGE.
  if (value) {
    check(safe_sqlite3_bind_blob(statement, 3, value->data(), LengthOf(*value)), u"blob",
          {u"3", u"value.begin()", u"static_cast<int>(value.size())", u"SAFE_SQLITE_STATIC"});
  }
}

// `bind` sets the parameters of the kept statement and may throw; the guard is already in place by
// then.
template <class Bind>
result_t KeyValueStorage::ChangeOneRecord(Statement which, Bind&& bind) noexcept {
  return Locked([&] {
    sqlite3_stmt* statement = GetStatement(which);
    StatementResetGuard guard(statement);
    bind(statement);
    Step(statement);
    // Counts the rows of the latest INSERT, UPDATE or DELETE on the connection, so it is read
    // right after the step and under the same lock. An UPDATE that writes the value already there
    // still counts its row: 0 means that no row matched, 1 is success, and 2 gives kUnexpected.
    const int changes = safe_sqlite3_changes(connection());
    if (changes == 0) {
      throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, results::kNotFound,
                                   u"changes != 0");
    }
    // A key stored twice (by hand, or by an older build from two
    // connections at once): the change stays, as every statement's does
    // outside a transaction.
    if (changes != 1) {
      throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, results::kUnexpected,
                                   u"changes == 1");
    }
    return results::kOk;
  });
}

// Never creates a record: an absent key changes 0 rows and ends as kNotFound.
result_t KeyValueStorage::SetByKey(const Bytes& key, const Bytes& value) noexcept {
  if (!KeyAccepted(key) || !ValueAccepted(value)) return results::kInvalidArgument;
  return ChangeOneRecord(Statement::kUpdateByKey, [&](sqlite3_stmt* update) {
    BindKey(update, u"update", HashOf(key), u"CalculateHash(key)", key, &value);
  });
}

result_t KeyValueStorage::SetByIndex(const std::int64_t& recordIndex,
                                     const Bytes& value) noexcept {
  // The index needs no check of its own, since one without a record changes no row and is reported
  // as kNotFound.
  if (!ValueAccepted(value)) return results::kInvalidArgument;
  return ChangeOneRecord(Statement::kUpdateByIndex, [&](sqlite3_stmt* update) {
    // Here ?001 is the record index and ?002 the value, a layout BindKey does not cover.
    CheckCall(safe_sqlite3_bind_int64(update, 1, recordIndex),
              u"safe_sqlite3::safe_sqlite3_bind_int64(update, 1, recordIndex)");
    CheckCall(safe_sqlite3_bind_blob(update, 2, value.data(), LengthOf(value)),
              u"safe_sqlite3::safe_sqlite3_bind_blob(update, 2, value.begin(), "
              u"static_cast<int>(value.size()), SAFE_SQLITE_STATIC)");
  });
}

result_t KeyValueStorage::DeleteByKey(const Bytes& key) noexcept {
  if (!KeyAccepted(key)) return results::kInvalidArgument;
  return ChangeOneRecord(Statement::kDeleteByKey, [&](sqlite3_stmt* deletestmt) {
    BindKey(deletestmt, u"deletestmt", HashOf(key), u"CalculateHash(key)", key);
  });
}

result_t KeyValueStorage::DeleteByIndex(const std::int64_t& recordIndex) noexcept {
  return ChangeOneRecord(Statement::kDeleteByIndex, [&](sqlite3_stmt* deletestmt) {
    CheckCall(safe_sqlite3_bind_int64(deletestmt, 1, recordIndex),
              u"safe_sqlite3::safe_sqlite3_bind_int64(deletestmt, 1, recordIndex)");
  });
}

result_t KeyValueStorage::GetByKey(const Bytes& key, Bytes* value,
                                   std::int64_t* recordIndex) noexcept {
  if (!KeyAccepted(key) || !OutAccepted(value) || !OutAccepted(recordIndex))
    return results::kInvalidArgument;
  return Locked([&] {
    // The same kept statement as the look-up in Add, which is why each use must leave it reset and
    // unbound. If a key is stored twice, only the first row SQLite returns is read.
    sqlite3_stmt* get = GetStatement(Statement::kGetByKey);
    StatementResetGuard guard(get);
    BindKey(get, u"get", HashOf(key), u"CalculateHash(key)", key);
    // An absent key is an answer, not a failure: no trace line.
    if (!Step(get)) return results::kNotFound;
    // The value first: when it cannot be had, neither output changes.
    ReadColumn(get, 1, *value);
    *recordIndex = safe_sqlite3_column_int64(get, 0);
    return results::kOk;
  });
}

result_t KeyValueStorage::GetByIndex(const std::int64_t& recordIndex, Bytes* key,
                                     Bytes* value) noexcept {
  if (!OutAccepted(key) || !OutAccepted(value)) return results::kInvalidArgument;
  return Locked([&] {
    sqlite3_stmt* get = GetStatement(Statement::kGetByIndex);
    StatementResetGuard guard(get);
    CheckCall(safe_sqlite3_bind_int64(get, 1, recordIndex),
              u"safe_sqlite3::safe_sqlite3_bind_int64(get, 1, recordIndex)");
    // Unlike GetByKey, a missing record leaves by an exception here: an index is expected to name
    // an existing record.
    if (!Step(get))
      throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, results::kNotFound, u"Step(get)");
    ReadColumn(get, 0, *key);
    ReadColumn(get, 1, *value);
    return results::kOk;
  });
}

result_t KeyValueStorage::CreateEnumerator(IKeyValueEnumerator** enumerator) noexcept {
  if (!OutAccepted(enumerator)) return results::kInvalidArgument;
  *enumerator = nullptr;
  return Locked([&] {
    KeyValueStorageEnum* created = nullptr;
    if (const result_t r = KeyValueStorageEnum::Create(locator(), &created); Failed(r))
      throw CheckResultFailedException(ZUN_SOURCE_FILE, __LINE__, r);
    // Takes over the reference Create returned, so a throw from Init or a failed QueryInterface
    // releases the object. On success QueryInterface adds the caller's own reference before this
    // one goes.
    const auto held = InterfacePtr<KeyValueStorageEnum>::Adopt(created);
    held->Init(this, static_cast<IKeyValueStorage*>(this));
    return held->QueryInterface(IKeyValueEnumerator::kIid, reinterpret_cast<void**>(enumerator));
  });
}

result_t KeyValueStorage::RunOnce(std::string_view sql) noexcept {
  return Locked([&] {
    const StatementHolder statement = PrepareOnce(sql);
    // One step finishes either text, as neither returns rows. The number of rows changed is not
    // looked at, so clearing an empty table is a success.
    Step(statement.get());
    return results::kOk;
  });
}

// SQLite refuses VACUUM inside a transaction, so this fails between BeginTransaction and its end.
result_t KeyValueStorage::Compact() noexcept { return RunOnce(kCompactText); }

result_t KeyValueStorage::Clear() noexcept { return RunOnce(kClearText); }

result_t KeyValueStorage::RunTransactionStatement(Statement which) noexcept {
  return Locked([&] {
    sqlite3_stmt* statement = GetStatement(which);
    // The transaction statements have no parameters, so a reset is enough to make the kept
    // statement ready again.
    ResetOnExit reset(statement);
    Step(statement);
    return results::kOk;
  });
}

// A plain BEGIN takes no database lock until the first read or write, so a conflict with another
// connection shows up in a later operation. SQLite does not nest transactions: a second call
// before the commit or rollback fails.
result_t KeyValueStorage::BeginTransaction() noexcept {
  return RunTransactionStatement(Statement::kBegin);
}

// Without an open transaction SQLite reports an error, and so does a rollback.
result_t KeyValueStorage::CommitTransaction() noexcept {
  return RunTransactionStatement(Statement::kCommit);
}

result_t KeyValueStorage::RollbackTransaction() noexcept {
  return RunTransactionStatement(Statement::kRollback);
}

}  // namespace zun::data_storage
