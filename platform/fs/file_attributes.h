// Attributes, times and size of a file-system path, in the original
// platform's terms. Paths are UTF-8, as the file system takes them.
//
// Failures set the last error: 2 when the path does not exist but its parent
// directory does, 3 when a directory on the way is missing or is not a
// directory, 5 when access is denied, 87 for a null path.
#pragma once

#include <cstdint>

namespace zun::platform {

inline constexpr std::uint32_t kFileAttributeReadonly = 0x1;  // no write permission at all
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeDevice = 0x40;  // fifo, socket or device node
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;  // a file with none of the others
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;  // a symbolic link
inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

// A symbolic link is a reparse point; one whose target is a directory is also
// a directory. A dangling link is a reparse point only.
constexpr bool IsPlainDirectory(std::uint32_t attributes) noexcept {
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) &&
         !(attributes & kFileAttributeReparsePoint);
}
constexpr bool IsDirectoryReparsePoint(std::uint32_t attributes) noexcept {
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) &&
         (attributes & kFileAttributeReparsePoint);
}

// File times (100 ns since 1601, see platform/time/file_time.h). Creation is
// the birth time where the file system records it, else the time of the
// last status change.
struct FileTimes {
  std::uint64_t creation = 0;
  std::uint64_t last_access = 0;
  std::uint64_t last_write = 0;
};

struct FileAttributeData {
  std::uint32_t attributes = 0;
  FileTimes times;
  std::uint64_t size = 0;  // bytes of a regular file; 0 for everything else
};

// The attributes of `path` itself (a symbolic link is not followed), or
// kInvalidFileAttributes with the last error set.
std::uint32_t GetFileAttributes(const char* path) noexcept;

// Attributes, times and size of `path` itself (not followed). False with the
// last error set; *data is then left as it was.
bool GetFileAttributesEx(const char* path, FileAttributeData* data) noexcept;

// Times of the file `path` leads to (symbolic links followed, as opening the
// path would). False with the last error set; *times is then left as it was.
bool GetFileTimes(const char* path, FileTimes* times) noexcept;

}  // namespace zun::platform
