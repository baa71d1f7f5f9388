// The persistent queue's exception for a failure of SQLite: a result-code
// exception of 0x8000004b ("Unspecified error") that also carries SQLite's
// result code and error text. Its description is
//   MESSAGE ": " "SQLite error: " CODE " (" ERROR-TEXT ")"
// without the MESSAGE and ": " when the message is empty.
#pragma once

#include <string_view>

#include "zun/rtl/exception.h"
#include "zun/rtl/string.h"

namespace zun::persistent_queue {

class SqliteException : public ExceptionBase<SqliteException, ResultCodeException> {
 public:
  // `message` is ASCII, `error` SQLite's UTF-8 text.
  SqliteException(int code, std::string_view message, std::string_view error, const char* file,
                  int line);

  const char* what() const noexcept override { return "SqliteException"; }
  wstring_t& GetDescription(wstring_t& out) const override;

  int code() const noexcept { return code_; }
  const string_t& error() const noexcept { return error_; }

 private:
  int code_;
  string_t error_;
};

}  // namespace zun::persistent_queue
