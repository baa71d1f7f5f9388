// The database of a key/value storage file (docs/formats/key_value_storage.md):
// its table, its index and the settings of a connection to a file. The texts
// are run as they stand; their white space is part of what SQLite keeps in
// the schema.
#pragma once

#include <string_view>

namespace zun::data_storage {

inline constexpr std::string_view kCreateTable =
    "\t\tCREATE TABLE IF NOT EXISTS storage (\t\t\tid INTEGER PRIMARY KEY ASC,\t\t\tkeyhash "
    "INTEGER,\t\t\tkeylob BLOB,\t\t\tvaluelob BLOB)\t";
inline constexpr std::string_view kCreateIndex =
    "CREATE INDEX IF NOT EXISTS storage_key ON storage (keyhash ASC)";
// Write-ahead logging (kept in the file), 128 pages of cache and NORMAL
// synchronisation for the connection: a committed change survives the
// process being killed, not necessarily a power loss.
inline constexpr std::string_view kConnectionSettings =
    "\t\tPRAGMA JOURNAL_MODE = WAL;\t\tPRAGMA CACHE_SIZE = 128;\t\tPRAGMA SYNCHRONOUS = NORMAL;\t";

// The open flags of a storage file (read-write, create, shared cache), of
// the file an in-memory copy is read from, and of that copy.
inline constexpr int kFileOpenFlags = 0x20006;
inline constexpr int kSourceOpenFlags = 0x1;
inline constexpr int kMemoryOpenFlags = 0x6;
inline constexpr const char* kMemoryDatabase = ":memory:";

// The busy time-out of every connection, for locks of other processes.
inline constexpr int kBusyTimeoutMs = 10000;

}  // namespace zun::data_storage
