#include "zun/rtl/fs/fs_helpers.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/fs/file_find.h"
#include "platform/fs/file_operations.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/path.h"
#include "zun/rtl/win32_result.h"

namespace zun::system {
namespace {

result_t LastFailure() noexcept {
  const result_t r = ResultFromWin32Error(platform::GetLastError());
  return Failed(r) ? r : results::kPlatformUnspecified;
}

// The platform's form of `path`, null for an empty path (which the platform
// refuses with error 87).
class NativePath {
 public:
  result_t Assign(std::u16string_view path) noexcept {
    empty_ = path.empty();
    return ToPlatformPath(path, text_);
  }
  const char* get() const noexcept { return empty_ ? nullptr : text_.c_str(); }

 private:
  std::string text_;
  bool empty_ = true;
};

constexpr bool IsAnyDirectory(std::uint32_t attributes) noexcept {
  return platform::IsPlainDirectory(attributes) || platform::IsDirectoryReparsePoint(attributes);
}

// The attributes of `path`, or kInvalidFileAttributes with the translated
// error in `error`.
std::uint32_t AttributesOf(std::u16string_view path, result_t& error) noexcept {
  NativePath native;
  if (error = native.Assign(path); Failed(error)) return platform::kInvalidFileAttributes;
  const std::uint32_t attributes = platform::GetFileAttributes(native.get());
  if (attributes == platform::kInvalidFileAttributes) error = LastFailure();
  return attributes;
}

// Creates the one directory `path`, whose parent exists.
result_t CreateOneDirectory(std::u16string_view path, std::uint32_t mode) noexcept {
  result_t error = results::kOk;
  NativePath native;
  if (error = native.Assign(path); Failed(error)) return error;
  // Somebody else may be making the same tree.
  std::uint32_t attributes = platform::GetFileAttributes(native.get());
  if (attributes == platform::kInvalidFileAttributes) {
    if (platform::CreateDirectory(native.get(), mode)) return results::kOk;
    error = LastFailure();
    if (error != results::kAlreadyExists) return error;
    attributes = platform::GetFileAttributes(native.get());
  }
  // What appeared meanwhile counts only when it is a directory.
  return IsAnyDirectory(attributes) ? results::kFalse : results::kInvalidPathName;
}

}  // namespace

result_t CreateDirectoryTree(std::u16string_view path, std::uint32_t mode) noexcept {
  // Walked up without recursion, so that a deep path cannot exhaust the
  // stack: `missing` collects the path and its missing ancestors, deepest
  // first, until one exists (or the path has no parent left).
  // "a/b/" names the directory "a/b": a trailing separator is not a level.
  while (path.size() > 1 && IsPathSeparator(path.back())) path.remove_suffix(1);
  std::vector<std::u16string_view> missing;
  try {
    for (std::u16string_view at = path;;) {
      result_t error = results::kOk;
      const std::uint32_t attributes = AttributesOf(at, error);
      if (attributes != platform::kInvalidFileAttributes) {
        if (!IsAnyDirectory(attributes)) return results::kInvalidPathName;
        if (missing.empty()) return results::kOk;
        break;
      }
      if (error != results::kFileNotFound && error != results::kPathNotFound) return error;
      missing.push_back(at);
      // A relative path's first component is made in the current directory.
      const std::u16string_view parent = ParentPath(at);
      if (parent.empty() || parent.size() >= at.size()) break;
      at = parent;
    }
  } catch (...) {
    return results::kOutOfMemory;
  }
  result_t result = results::kOk;
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    result = CreateOneDirectory(*level, mode);
    if (Failed(result)) return result;
  }
  return result;
}

result_t FileExists(std::u16string_view path) noexcept {
  result_t error = results::kOk;
  if (AttributesOf(path, error) != platform::kInvalidFileAttributes) return results::kOk;
  return error == results::kFileNotFound || error == results::kPathNotFound ? results::kFalse
                                                                            : error;
}

bool IsPlainDirectory(std::u16string_view path) noexcept {
  result_t error = results::kOk;
  return platform::IsPlainDirectory(AttributesOf(path, error));
}

bool IsDirectoryReparsePoint(std::u16string_view path) noexcept {
  result_t error = results::kOk;
  return platform::IsDirectoryReparsePoint(AttributesOf(path, error));
}

result_t GetFileTimes(std::u16string_view path, platform::FileTimes* times) noexcept {
  NativePath native;
  if (result_t r = native.Assign(path); Failed(r)) return r;
  if (!platform::GetFileTimes(native.get(), times)) return LastFailure();
  return results::kOk;
}

result_t GetFileAttributeData(std::u16string_view path,
                              platform::FileAttributeData* data) noexcept {
  NativePath native;
  if (result_t r = native.Assign(path); Failed(r)) return r;
  if (!platform::GetFileAttributesEx(native.get(), data)) return LastFailure();
  return results::kOk;
}

result_t EnumerateFiles(std::u16string_view pattern, const FileVisitor& visit) {
  if (!visit) return results::kInvalidArgument;
  NativePath native;
  if (result_t r = native.Assign(pattern); Failed(r)) return r;
  platform::FindData data;
  const std::unique_ptr<platform::FileFind> find = platform::FileFind::First(native.get(), &data);
  if (!find) return LastFailure();
  FoundFile found;
  do {
    if (result_t r = FromPlatformName(data.name, found.name); Failed(r)) return r;
    found.attributes = data.attributes;
    found.times = data.times;
    found.size = data.size;
    if (!visit(found)) return results::kOk;
  } while (find->Next(&data));
  if (platform::GetLastError() == platform::kErrorNoMoreFiles) return results::kOk;
  return LastFailure();
}

}  // namespace zun::system
