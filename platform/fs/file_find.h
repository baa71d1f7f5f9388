// Enumerating the entries of one directory that match a name pattern
// (FindFirstFile, FindNextFile, FindClose).
//
// The pattern is a directory path, a separator and a name pattern, for
// example "/var/data/*.log"; without a separator the current directory is
// searched. In the name pattern '*' matches any run of characters (none
// included) and '?' exactly one; every other character matches itself, case
// counting, as the file system compares names. "*.*" matches every name, a
// dot in it or not, as on the original platform. The entries "." and ".."
// are never reported.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fs/file_attributes.h"

namespace zun::platform {

struct FindData {
  std::uint32_t attributes = 0;  // of the entry itself (a link not followed)
  FileTimes times;
  std::uint64_t size = 0;
  std::string name;  // the entry's name, without its directory
};

class FileFind {
 public:
  // Opens the search and fills `data` with the first match. Answers null
  // with last error 2 when nothing matches (or the name pattern is empty),
  // 3 when the directory does not exist or is not a directory, 5 when it
  // may not be read, 87 for a null argument, 8 when no memory is left.
  static std::unique_ptr<FileFind> First(const char* pattern, FindData* data) noexcept;

  // Closes the search.
  ~FileFind();
  FileFind(const FileFind&) = delete;
  FileFind& operator=(const FileFind&) = delete;

  // Fills `data` with the next match. False at the end with last error 18
  // (no more files), or with the error of a failed read.
  bool Next(FindData* data) noexcept;

 private:
  FileFind(void* directory, std::string name_pattern) noexcept;

  void* directory_;  // the open directory stream (DIR*)
  std::string name_pattern_;
};

// Whether `name` matches the name pattern (the rules above). Exposed so that
// callers filtering names of their own match the same way.
bool MatchesNamePattern(const char* pattern, const char* name) noexcept;

}  // namespace zun::platform
