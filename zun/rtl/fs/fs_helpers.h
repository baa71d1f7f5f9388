// File-system helpers on wide framework paths.
//
// Paths reach the file system as platform_path.h says: UTF-8, a backslash
// taken as a slash. An empty path is no path: the helpers answer 0x80000046
// ("Invalid argument") for it, the tests answer false. Failures answer the
// translated Win32 error (0x80010102 "File not found" when the last
// component is missing, 0x80010103 "Path not found" when a directory on the
// way is, 0x80000045 "Access denied", 0x80010109 for a path without a UTF-8
// form).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/fs/file_attributes.h"
#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun::system {

// Makes `path` a directory, creating the missing directories on the way.
// Answers 0 when it is one already (a symbolic link to a directory counts)
// or was created, 1 ("False") when another thread or process created it
// meanwhile, 0x80010109 when it or a directory on the way exists as
// something else, and the translated error when a path cannot be examined
// or a directory cannot be created (the directories already made stay).
// The directories it makes get the permission bits `mode` less the umask;
// those that exist are left as they are.
result_t CreateDirectoryTree(std::u16string_view path, std::uint32_t mode = 0777) noexcept;

// Whether anything lies at `path` (a symbolic link counts, dangling or not):
// 0 when it does, 1 ("False") when it does not (0x80010102 or 0x80010103 as
// an error), and any other error as it is (0x80000045 when a directory on
// the way cannot be searched).
result_t FileExists(std::u16string_view path) noexcept;

// A directory that is not a symbolic link.
bool IsPlainDirectory(std::u16string_view path) noexcept;
// A symbolic link to a directory.
bool IsDirectoryReparsePoint(std::u16string_view path) noexcept;

// Creation, last-access and last-write times of the file `path` leads to
// (links followed, as opening it would).
result_t GetFileTimes(std::u16string_view path, platform::FileTimes* times) noexcept;

// Attributes, times and size of `path` itself (a link not followed).
result_t GetFileAttributeData(std::u16string_view path, platform::FileAttributeData* data) noexcept;

// One entry found by EnumerateFiles.
struct FoundFile {
  std::uint32_t attributes = 0;  // of the entry itself (a link not followed)
  platform::FileTimes times;
  std::uint64_t size = 0;
  wstring_t name;  // without its directory; see FromPlatformName for odd names
};

// Answers true to go on, false to stop.
using FileVisitor = std::function<bool(const FoundFile&)>;

// Calls `visit` for every entry that matches `pattern`, a directory, a
// separator and a name pattern with '*' and '?' ("/var/data/*.log"; the
// rules of platform/fs/file_find.h). Answers 0 once every entry was visited
// or the visitor stopped; 0x80010102 when nothing matches, 0x80010103 when
// the directory does not exist, or the translated error of a failed read.
// An exception of `visit` ends the walk and reaches the caller.
result_t EnumerateFiles(std::u16string_view pattern, const FileVisitor& visit);

}  // namespace zun::system
