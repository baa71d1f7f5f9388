// The queue database's files: the copy of a damaged database beside itself
// and the deletion of a database with its write-ahead-log companions.
#pragma once

#include <string>

#include "zun/rtl/iobject.h"

namespace zun::persistent_queue {

// Copies `from` over `to` (created or replaced) and flushes it to disk:
// 0, 1 ("False") when `from` does not exist, or the system error's result.
result_t CopyDatabaseFile(const std::string& from, const std::string& to) noexcept;

// Deletes `path`: 0, 1 when it was not there, or the system error's result.
result_t RemoveDatabaseFile(const std::string& path) noexcept;

}  // namespace zun::persistent_queue
