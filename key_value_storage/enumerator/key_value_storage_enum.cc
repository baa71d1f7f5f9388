#include "key_value_storage/enumerator/key_value_storage_enum.h"

#include "platform/check/internal_check.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::data_storage {
namespace {

constexpr const char* kTraceTag = "kv_st\t";

}  // namespace

KeyValueStorageEnum::~KeyValueStorageEnum() {
  if (storage_ && m_statement) {
    platform::CriticalSectionLock hold(storage_->lock());
    m_statement.reset();
  }
}

result_t KeyValueStorageEnum::Create(IServiceLocator* locator, KeyValueStorageEnum** out) noexcept {
  return CreateObject(locator, out);
}

void KeyValueStorageEnum::Init(StatementLayer* storage, IKeyValueStorage* reference) {
  if (!ZUN_INTERNAL_CHECK(storage != nullptr && storage_ == nullptr))
    throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, results::kInvalidState, u"Init");
  index_ = 0;
  storage_ = storage;
  storage_reference_.Assign(reference);
  m_statement = storage_->PrepareOnce(kSelectRecordIndexes);
}

bool KeyValueStorageEnum::Ready() const noexcept {
  return ZUN_INTERNAL_CHECK(storage_ != nullptr && m_statement != nullptr);
}

result_t KeyValueStorageEnum::Next() noexcept {
  if (!Ready()) return results::kInvalidState;
  return Guarded(tracer(), kTraceTag, [&] {
    platform::CriticalSectionLock hold(storage_->lock());
    if (!storage_->Step(m_statement.get())) {
      index_ = 0;
      return results::kFalse;
    }
    index_ = safe_sqlite3::safe_sqlite3_column_int64(m_statement.get(), 0);
    return results::kOk;
  });
}

result_t KeyValueStorageEnum::Reset() noexcept {
  if (!Ready()) return results::kInvalidState;
  return Guarded(tracer(), kTraceTag, [&] {
    platform::CriticalSectionLock hold(storage_->lock());
    index_ = 0;
    storage_->CheckCall(safe_sqlite3::safe_sqlite3_reset(m_statement.get()),
                        u"safe_sqlite3::safe_sqlite3_reset(m_statement.get())");
    return results::kOk;
  });
}

result_t KeyValueStorageEnum::Fetch(Bytes* out,
                                    void (StatementLayer::*fetch)(std::int64_t, Bytes&)) noexcept {
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  if (!Ready()) return results::kInvalidState;
  if (index_ == 0) return results::kInvalidState;
  // The body names no member of this object: g++'s vptr check takes the
  // closure for `this` where a member pointer is called inside a lambda.
  StatementLayer* const storage = storage_;
  const std::int64_t index = index_;
  return Guarded(tracer(), kTraceTag, [storage, index, out, fetch] {
    platform::CriticalSectionLock hold(storage->lock());
    (storage->*fetch)(index, *out);
    return results::kOk;
  });
}

result_t KeyValueStorageEnum::GetKey(Bytes* key) noexcept {
  return Fetch(key, &StatementLayer::FetchKey);
}

result_t KeyValueStorageEnum::GetValue(Bytes* value) noexcept {
  return Fetch(value, &StatementLayer::FetchValue);
}

result_t KeyValueStorageEnum::GetIndex(std::int64_t* recordIndex) noexcept {
  if (!ZUN_INTERNAL_CHECK(recordIndex != nullptr)) return results::kInvalidArgument;
  if (!ZUN_INTERNAL_CHECK(storage_ != nullptr)) return results::kInvalidState;
  if (index_ == 0) return results::kInvalidState;
  *recordIndex = index_;
  return results::kOk;
}

}  // namespace zun::data_storage
