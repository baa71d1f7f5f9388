#include "persistent_queue/connection/sqlite_exception.h"

#include <string>

#include "zun/rtl/platform_path.h"
#include "zun/rtl/text_conversion.h"

namespace zun::persistent_queue {

SqliteException::SqliteException(int code, std::string_view message, std::string_view error,
                                 const char* file, int line)
    : ExceptionBase(file, line, results::kUnspecified, Widen(message)),
      code_(code),
      error_(error) {}

wstring_t& SqliteException::GetDescription(wstring_t& out) const {
  out = message();
  if (!out.empty()) out.append(u": ");
  out.append(u"SQLite error: ");
  for (char digit : std::to_string(code_)) out.push_back(static_cast<char16_t>(digit));
  out.append(u" (");
  // SQLite's text is UTF-8; bytes that are not keep their place as the
  // platform-name conversion marks them.
  wstring_t error;
  if (Succeeded(FromPlatformName(error_.view(), error))) out.append(error);
  out.append(u")");
  return out;
}

}  // namespace zun::persistent_queue
