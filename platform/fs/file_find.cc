/*
 * Lists a directory through a readdir stream, filtering names first and then statting each match
 * relative to the open stream. First splits the pattern at its last slash, opens the directory and
 * gives the stream to a FileFind, whose Next does the filtering and whose destructor closes it.
 * First also fetches the first match itself, so a search without one never reaches the caller.
 */
#include "platform/fs/file_find.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/fs/path_info.h"

namespace zun::platform {
namespace {

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

bool MatchesNamePattern(const char* pattern, const char* name) noexcept {
  if (!pattern || !name) return false;
  if (std::strcmp(pattern, "*.*") == 0) pattern = "*";
  // Greedy matching with one back-track point: the last '*' seen. Linear in
  // practice, never recursive.
  const char* star = nullptr;
  const char* star_name = nullptr;
  while (*name) {
    // The wildcard test comes before the literal one; otherwise a '*' in the name would use up the
    // pattern's '*' as an ordinary character.
    if (*pattern == '*') {
      star = pattern++;
      star_name = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star) {
      // Let the last '*' take one more character and retry what follows it. For "*a" against "aaa"
      // the 'a' is tried at positions 0, 1 and 2, and the last try ends both strings together.
      pattern = star + 1;
      name = ++star_name;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

FileFind::FileFind(void* directory, std::string name_pattern) noexcept
    : directory_(directory), name_pattern_(std::move(name_pattern)) {}

FileFind::~FileFind() { ::closedir(static_cast<DIR*>(directory_)); }

std::unique_ptr<FileFind> FileFind::First(const char* pattern, FindData* data) noexcept {
  if (!pattern || !data) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  std::unique_ptr<FileFind> find;
  try {
    const std::string whole(pattern);
    const std::size_t slash = whole.rfind('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : whole.substr(0, slash);
    std::string name_pattern = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (name_pattern.empty()) {
      SetLastError(kErrorFileNotFound);
      return nullptr;
    }
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) {
      // A missing directory is a missing part of the path, whatever its parent.
      if (errno == ENOENT) {
        SetLastError(kErrorPathNotFound);
      } else {
        SetLastErrorFromErrno(errno);
      }
      return nullptr;
    }
    // From here the FileFind owns the stream, so a later failure closes it through the destructor;
    // when the allocation fails nobody owns it and it is closed by hand.
    find.reset(new (std::nothrow) FileFind(dir, std::move(name_pattern)));
    if (!find) {
      ::closedir(dir);
      SetLastError(kErrorNotEnoughMemory);
      return nullptr;
    }
  } catch (...) {
    // The strings that can throw are built before opendir, so there is no open stream to close
    // here.
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  if (!find->Next(data)) {
    // An empty result is "file not found"; a failed read keeps its own error.
    if (GetLastError() == kErrorNoMoreFiles) SetLastError(kErrorFileNotFound);
    return nullptr;
  }
  return find;
}

bool FileFind::Next(FindData* data) noexcept {
  if (!data) return FailWith(kErrorInvalidParameter);
  DIR* dir = static_cast<DIR*>(directory_);
  for (;;) {
    // readdir answers null both at the end and on failure, and leaves errno alone at the end;
    // clearing it first is what tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) {
        SetLastErrorFromErrno(errno);
        return false;
      }
      return FailWith(kErrorNoMoreFiles);
    }
    if (IsDotEntry(entry->d_name)) continue;
    if (!MatchesNamePattern(name_pattern_.c_str(), entry->d_name)) continue;
    FileAttributeData info;
    if (int err = detail::QueryPathInfo(::dirfd(dir), entry->d_name, /*follow=*/false, &info)) {
      // An entry removed since it was read is no longer there to report; one
      // that may be listed but not examined is reported by its type alone.
      if (err == ENOENT) continue;
      info = FileAttributeData{};
      info.attributes = entry->d_type == DT_DIR   ? kFileAttributeDirectory
                        : entry->d_type == DT_LNK ? kFileAttributeReparsePoint
                                                  : kFileAttributeNormal;
    }
    try {
      // The name goes first because copying it is the one step that can fail; the other fields
      // then still hold their old values.
      data->name = entry->d_name;
    } catch (...) {
      return FailWith(kErrorNotEnoughMemory);
    }
    data->attributes = info.attributes;
    data->times = info.times;
    data->size = info.size;
    return true;
  }
}

}  // namespace zun::platform
