// Win32 error numbers: the failure vocabulary of the platform layer.
//
// Every call of the layer that fails stores one of these numbers as the
// calling thread's last error (last_error.h). The numbers are the ones the
// original platform answers for the same failure, so the result-code
// translation above the layer is written once, against them.
#pragma once

#include <cstdint>

namespace zun::platform {

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorInvalidFunction = 1;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInvalidData = 13;
inline constexpr std::uint32_t kErrorInvalidDrive = 15;
inline constexpr std::uint32_t kErrorNotSameDevice = 17;
inline constexpr std::uint32_t kErrorNoMoreFiles = 18;
inline constexpr std::uint32_t kErrorWriteProtect = 19;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorLockViolation = 33;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;
inline constexpr std::uint32_t kErrorBufferOverflow = 111;  // "file name too long"
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorModNotFound = 126;
inline constexpr std::uint32_t kErrorProcNotFound = 127;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorFileTooLarge = 223;
inline constexpr std::uint32_t kErrorNoData = 232;  // nothing configured (no DNS server)
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorDirectory = 267;  // "directory name invalid"
inline constexpr std::uint32_t kErrorNotOwner = 288;
inline constexpr std::uint32_t kErrorTooManyPosts = 298;
inline constexpr std::uint32_t kErrorArithmeticOverflow = 534;
inline constexpr std::uint32_t kErrorNoAccess = 998;
inline constexpr std::uint32_t kErrorRegistryCorrupt = 1015;
inline constexpr std::uint32_t kErrorKeyDeleted = 1018;
inline constexpr std::uint32_t kErrorIoDevice = 1117;
inline constexpr std::uint32_t kErrorPossibleDeadlock = 1131;
inline constexpr std::uint32_t kErrorTooManyLinks = 1142;
inline constexpr std::uint32_t kErrorCancelled = 1223;
inline constexpr std::uint32_t kErrorNoSystemResources = 1450;
inline constexpr std::uint32_t kErrorTimeout = 1460;
inline constexpr std::uint32_t kErrorCantResolveFilename = 1921;

// The Win32 number for an `errno` value, from the layer's one table.
// 0 answers kErrorSuccess; a value the table does not list answers
// kErrorGenFailure. Choices worth knowing:
//   EEXIST      -> 183 (already exists), what directory creation answers;
//                  80 (file exists) translates to the same result code.
//   ENAMETOOLONG-> 111, the number the result translation knows as
//                  "file name too long".
//   EAGAIN      -> 1450 (no system resources): thread and key creation.
//   ENOSYS      -> 1 (invalid function), ENOTSUP -> 50 (not supported).
//   EISDIR      -> 5: opening or deleting a directory as a file is denied.
//   ENOENT      -> 2; the file-system calls tell a missing parent (3)
//                  apart themselves.
//   ESRCH       -> 87: an id of no thread or process is an invalid argument.
std::uint32_t Win32ErrorFromErrno(int errno_value) noexcept;

}  // namespace zun::platform
