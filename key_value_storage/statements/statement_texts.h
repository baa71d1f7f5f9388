// The SQL the key/value storage runs: the thirteen statements it prepares once
// per storage object and keeps, in the order of their slots, and the one
// each enumerator prepares for itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace zun::data_storage {

enum class Statement : std::size_t {
  kAdd,            // ?001 key hash, ?002 key, ?003 value
  kUpdateByKey,    // ?001 key hash, ?002 key, ?003 value
  kUpdateByIndex,  // ?001 record index, ?002 value
  kGetByKey,       // ?001 key hash, ?002 key -> rowid, valuelob
  kGetByIndex,     // ?001 record index -> keylob, valuelob
  kDeleteByKey,    // ?001 key hash, ?002 key
  kDeleteByIndex,  // ?001 record index
  kFetchKey,       // ?001 record index -> keylob
  kFetchValue,     // ?001 record index -> valuelob
  kBegin,
  kCommit,
  kRollback,
  kBeginImmediate,  // Add's own write transaction
};
inline constexpr std::size_t kStatementCount = 13;

inline constexpr std::string_view kStatementTexts[kStatementCount] = {
    "INSERT INTO storage (keyhash, keylob, valuelob) VALUES (?001, ?002, ?003)",
    "UPDATE storage SET valuelob = ?003 WHERE keyhash = ?001 AND keylob = ?002",
    "UPDATE storage SET valuelob = ?002 WHERE rowid = ?001",
    "SELECT rowid, valuelob FROM storage WHERE keyhash = ?001 AND keylob = ?002",
    "SELECT keylob, valuelob FROM storage WHERE rowid = ?001",
    "DELETE FROM storage WHERE keyhash = ?001 AND keylob = ?002",
    "DELETE FROM storage WHERE rowid = ?001",
    "SELECT keylob FROM storage WHERE rowid = ?001",
    "SELECT valuelob FROM storage WHERE rowid = ?001",
    "BEGIN TRANSACTION",
    "COMMIT TRANSACTION",
    "ROLLBACK TRANSACTION",
    "BEGIN IMMEDIATE TRANSACTION",
};

// Every record index, for one enumerator.
inline constexpr std::string_view kSelectRecordIndexes = "SELECT rowid FROM storage";

// One-off statements.
inline constexpr std::string_view kCompactText = "VACUUM";
inline constexpr std::string_view kClearText = "DELETE FROM storage";

}  // namespace zun::data_storage
