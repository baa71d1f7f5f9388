// SQLite statuses as result codes.
#pragma once

#include "zun/rtl/result.h"

namespace zun::data_storage {

// By the primary code (the low byte; extended codes are switched on for
// every connection): 0 gives 0; SQLITE_CORRUPT (11) and SQLITE_NOTADB (26)
// give 0x80000069 ("Bases corrupted"); everything else 0x8000004b.
constexpr result_t ResultFromSqliteStatus(int status) noexcept {
  switch (status & 0xff) {
    case 0:
      return results::kOk;
    case 11:
    case 26:
      return results::kBasesCorrupted;
    default:
      return results::kUnspecified;
  }
}

}  // namespace zun::data_storage
