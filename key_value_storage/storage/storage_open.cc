// Opening a storage: on its file, or as an in-memory copy of one.
#include <string>

#include "key_value_storage/statements/sqlite_status.h"
#include "key_value_storage/storage/key_value_storage.h"
#include "key_value_storage/storage/schema.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/text_conversion.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::data_storage {

using namespace safe_sqlite3;

std::string KeyValueStorage::DatabaseFileName(const wstring_t& path) const {
  std::string name;
  if (Failed(ToPlatformPath(path.view(), name))) throw BadCast();
  // SQLite reads a name beginning "file:" as a URI (Debian's build takes
  // URIs), whose options and escapes would change which file is opened and
  // how, and ":memory:" as no file at all. Either is a file of that name in
  // the current directory here.
  if (name.starts_with("file:") || name == kMemoryDatabase) name.insert(0, "./");
  return name;
}

void KeyValueStorage::Open(int flags, ConnectionHolder& holder, const std::string& path) {
  sqlite3* opened = nullptr;
  const SafeResult r = safe_sqlite3_open_v2(path.c_str(), &opened, flags);
  // A failed open can give a handle too; it must be closed all the same.
  holder.reset(opened);
  if ((r.status & 0xff) == SQLITE_OK) {
    safe_sqlite3_busy_timeout(opened, kBusyTimeoutMs);
    safe_sqlite3_extended_result_codes(opened, 1);
    return;
  }
  ITracer* const trace = ServiceObject::tracer();
  ZUN_TRACE_ERROR(trace) << kTraceTag << "Failed to open DB: " << path << "; SQLite returned "
                         << r.status;
  if (r.status == kSqliteException) {
    ZUN_TRACE_ERROR(trace) << "Exception in SQLite:  Exception code " << r.exception_code;
    throw SystemException(ZUN_SOURCE_FILE, __LINE__, results::kUnspecified, u"result");
  }
  ZUN_TRACE_ERROR(trace) << "SQLite error: " << r.status;
  throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, ResultFromSqliteStatus(r.status),
                               u"result");
}

void KeyValueStorage::CreateSchema(const wstring_t& path) {
  if (!ZUN_INTERNAL_CHECK(!path.empty()))
    throw InvalidArgumentException(ZUN_SOURCE_FILE, __LINE__, results::kInvalidArgument, u"path");
  Open(kFileOpenFlags, connection_holder(), DatabaseFileName(path));
  // One transaction: a database is either made whole or not at all.
  ExecuteOnce("BEGIN TRANSACTION");
  ExecuteOnce(kCreateTable);
  ExecuteOnce(kCreateIndex);
  ExecuteOnce("COMMIT TRANSACTION");
  ExecuteOnce(kConnectionSettings);
}

void KeyValueStorage::OpenInMemory(const wstring_t& path) {
  if (!ZUN_INTERNAL_CHECK(!path.empty()))
    throw InvalidArgumentException(ZUN_SOURCE_FILE, __LINE__, results::kInvalidArgument, u"path");
  ConnectionHolder file;
  Open(kSourceOpenFlags, file, DatabaseFileName(path));
  Open(kMemoryOpenFlags, connection_holder(), kMemoryDatabase);
  CopyDatabase(connection(), file.get());
}

void KeyValueStorage::CopyDatabase(sqlite3* destination, sqlite3* dbFrom) {
  const BackupHolder backup(safe_sqlite3_backup_init(destination, dbFrom));
  if (!backup) {
    CheckCall(safe_sqlite3_errcode(destination),
              u"safe_sqlite3::safe_sqlite3_backup_init(db, dbFrom)");
    throw InvalidResultException(ZUN_SOURCE_FILE, __LINE__, results::kUnspecified,
                                 u"safe_sqlite3::safe_sqlite3_backup_init(db, dbFrom)");
  }
  // Every page in one step.
  SafeResult step = safe_sqlite3_backup_step(backup.get(), -1);
  if (step.status == SQLITE_DONE || step.status == SQLITE_ROW) step.status = SQLITE_OK;
  CheckCall(step, u"safe_sqlite3::safe_sqlite3_backup_step(backup.get(), -1)");
}

}  // namespace zun::data_storage
