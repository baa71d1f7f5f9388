/*
 * Deletes a file named in UTF-16 by converting its path for the platform layer, and answers
 * failures as result codes.
 */
#include "zun/system/detail/delete_file.h"

#include <string>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/fs/file_operations.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/win32_result.h"

namespace zun::system {

result_t DeleteFile(const char16_t* path) noexcept {
  if (!path) return ResultFromWin32Error(platform::kErrorInvalidParameter);
  std::string utf8;
  // An unconvertible path stops here, before any file is touched.
  if (result_t r = ToPlatformPath(path, utf8); Failed(r)) return r;
  if (!platform::DeleteFile(utf8.c_str())) return ResultFromWin32Error(platform::GetLastError());
  return results::kOk;
}

}  // namespace zun::system
