// Files opened by path and used through a handle (CreateFile, ReadFile,
// WriteFile, SetFilePointerEx, GetFileSizeEx, SetEndOfFile, FlushFileBuffers,
// CloseHandle). Paths are UTF-8.
//
// Every call that fails answers false (CreateFile: kInvalidFile) and leaves
// a Win32 error number as the thread's last error; calls that succeed leave
// it alone. A handle names an open POSIX descriptor, opened close-on-exec.
// One handle has one file position; calls on it are ordered by the caller.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fs/file_attributes.h"

namespace zun::platform {

// An open file, or kInvalidFile.
enum class FileDescriptor : int { kInvalid = -1 };
inline constexpr FileDescriptor kInvalidFile = FileDescriptor::kInvalid;

// Access rights (any combination; none opens the file for reading).
inline constexpr std::uint32_t kGenericRead = 0x80000000u;
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;
inline constexpr std::uint32_t kGenericExecute = 0x20000000u;  // no effect of its own

// Share modes: what other opens of the file may do. Linux has no mandatory
// sharing; the layer approximates it with advisory whole-file locks (flock)
// that every open through CreateFile takes: an open that shares neither
// reading nor writing takes the lock exclusive, any other open takes it
// shared. An open that meets a conflicting lock fails with error 32. Programs
// that open the file otherwise are not held back. Delete sharing has no
// effect: Linux never refuses to unlink an open file.
inline constexpr std::uint32_t kFileShareRead = 0x1;
inline constexpr std::uint32_t kFileShareWrite = 0x2;
inline constexpr std::uint32_t kFileShareDelete = 0x4;

// Creation dispositions.
inline constexpr std::uint32_t kCreateNew = 1;         // fails with 80 if it exists
inline constexpr std::uint32_t kCreateAlways = 2;      // creates or truncates
inline constexpr std::uint32_t kOpenExisting = 3;      // fails with 2 or 3 if missing
inline constexpr std::uint32_t kOpenAlways = 4;        // opens or creates
inline constexpr std::uint32_t kTruncateExisting = 5;  // needs write access (87 otherwise)

// Attributes and flags (besides kFileAttributeReadonly and
// kFileAttributeNormal of file_attributes.h). A file created with the
// read-only attribute gets no write permission (the creating handle may still
// write). Archive, hidden and system have no Linux meaning and are ignored.
// The access-pattern flags become read-ahead advice. No buffering is ignored:
// Linux's direct I/O refuses unaligned buffers and some file systems, and the
// page cache is not observable to the caller.
inline constexpr std::uint32_t kFileAttributeHidden = 0x2;
inline constexpr std::uint32_t kFileAttributeSystem = 0x4;
inline constexpr std::uint32_t kFileAttributeArchive = 0x20;
inline constexpr std::uint32_t kFileFlagSequentialScan = 0x08000000u;
inline constexpr std::uint32_t kFileFlagRandomAccess = 0x10000000u;
inline constexpr std::uint32_t kFileFlagNoBuffering = 0x20000000u;

// Seek origins.
inline constexpr std::uint32_t kFileBegin = 0;
inline constexpr std::uint32_t kFileCurrent = 1;
inline constexpr std::uint32_t kFileEnd = 2;

// Opens or creates `path`. An open that makes the file (kCreateNew, or
// kCreateAlways and kOpenAlways where there was none) never leaves it behind
// when it fails: the file it made is held by no one else but for a moment
// (another open's probe), which it waits out for up to 0.1 s, else it
// removes the file again and answers 32.
// Answers the handle (position 0), or kInvalidFile
// with last error 2 (the file is missing, its directory exists), 3 (a
// directory on the way is missing or not a directory), 5 (access denied, or
// the path is a directory), 32 (a conflicting share lock), 80 (kCreateNew
// and it exists), 87 (null path, unknown disposition, or kTruncateExisting
// without write access), 4 (too many open files), ...
FileDescriptor CreateFile(const char* path, std::uint32_t access, std::uint32_t share,
                          std::uint32_t disposition, std::uint32_t flags_and_attributes) noexcept;

// One read of up to `count` bytes at the file position, which moves past
// them. `*done` (may be null) receives the count read: fewer than asked is
// not a failure, and 0 at the end of the file. False with 6 for a handle that
// is not open, 5 when it was not opened for reading, 87 for a null buffer
// with a count.
bool ReadFile(FileDescriptor file, void* buffer, std::uint32_t count, std::uint32_t* done) noexcept;

// One write of up to `count` bytes at the file position; as ReadFile. 112
// when the disk is full.
bool WriteFile(FileDescriptor file, const void* buffer, std::uint32_t count,
               std::uint32_t* done) noexcept;

// Moves the file position by `distance` from `origin` (kFileBegin,
// kFileCurrent, kFileEnd) and stores the new position in `*position` (may be
// null). A position past the end is allowed. False with 87 for another
// origin or a position before the start (nothing moved), 6 for a bad handle.
bool SetFilePointer(FileDescriptor file, std::int64_t distance, std::uint32_t origin,
                    std::uint64_t* position) noexcept;

// The size in bytes. False with 6 for a bad handle, 87 for a null `size`.
bool GetFileSize(FileDescriptor file, std::uint64_t* size) noexcept;

// Makes the file end at the file position (truncating or extending with
// zeros); the position stays. False with 5 when not opened for writing.
bool SetEndOfFile(FileDescriptor file) noexcept;

// Writes the file's data and metadata through to the device.
bool FlushFileBuffers(FileDescriptor file) noexcept;

// Closes the handle (and drops its share lock). False with 6 for a handle
// that is not open. The handle is gone in any case.
bool CloseFile(FileDescriptor file) noexcept;

// Makes a new file only this user can read and write (mode 0600) in
// `directory` (empty: $TMPDIR when it is set and not empty, else the
// system's temporary directory), named `prefix` and six random letters and
// digits, and opens it for reading and writing. The name must not exist:
// nothing planted there beforehand, a symbolic link least of all, is
// followed or opened; a name that exists is drawn again, up to 100 times.
// Answers the handle and the file's path in `*path`, or kInvalidFile with
// last error 80 (every name drawn existed), 3 (the directory is missing), 5
// (access denied), 87 (a null `path` or `prefix`), ... The caller deletes
// the file.
FileDescriptor CreateTemporaryFile(const char* directory, const char* prefix,
                                   std::string* path) noexcept;

// Tests only: the next CreateTemporaryFile draws `suffix` (six characters)
// as its first name.
void FixNextTemporaryNameForTesting(const char* suffix) noexcept;

}  // namespace zun::platform
