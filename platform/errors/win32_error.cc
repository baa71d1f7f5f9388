/*
 * Turns errno values into the Win32 numbers of the layer by walking a constant table from the top
 * and answering the first row that matches. Several errno values share a number, so the mapping
 * cannot be reversed: EPERM, EACCES and EISDIR all become 5.
 */
#include "platform/errors/win32_error.h"

#include <cerrno>

namespace zun::platform {
namespace {

struct ErrnoRow {
  int errno_value;
  std::uint32_t win32;
};

// The one errno -> Win32 table of the layer. Aliases (EWOULDBLOCK, EOPNOTSUPP,
// EDEADLOCK) equal their partners on Linux and are not listed twice.
constexpr ErrnoRow kErrnoTable[] = {
    {0, kErrorSuccess},
    {EPERM, kErrorAccessDenied},
    {ENOENT, kErrorFileNotFound},
    {ESRCH, kErrorInvalidParameter},
    {EIO, kErrorIoDevice},
    {EBADF, kErrorInvalidHandle},
    {EAGAIN, kErrorNoSystemResources},
    {ENOMEM, kErrorNotEnoughMemory},
    {EACCES, kErrorAccessDenied},
    {EFAULT, kErrorNoAccess},
    {EBUSY, kErrorSharingViolation},
    {EEXIST, kErrorAlreadyExists},
    {EXDEV, kErrorNotSameDevice},
    {ENODEV, kErrorInvalidDrive},
    {ENOTDIR, kErrorPathNotFound},
    {EISDIR, kErrorAccessDenied},
    {EINVAL, kErrorInvalidParameter},
    {ENFILE, kErrorTooManyOpenFiles},
    {EMFILE, kErrorTooManyOpenFiles},
    {ETXTBSY, kErrorSharingViolation},
    {EFBIG, kErrorFileTooLarge},
    {ENOSPC, kErrorDiskFull},
    {EDQUOT, kErrorDiskFull},
    {EROFS, kErrorWriteProtect},
    {EMLINK, kErrorTooManyLinks},
    {EPIPE, kErrorBrokenPipe},
    {ERANGE, kErrorInsufficientBuffer},
    {EDEADLK, kErrorPossibleDeadlock},
    {ENAMETOOLONG, kErrorBufferOverflow},
    {ENOSYS, kErrorInvalidFunction},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {ELOOP, kErrorCantResolveFilename},
    {ENOTSUP, kErrorNotSupported},
    {ETIMEDOUT, kErrorTimeout},
    {EOVERFLOW, kErrorArithmeticOverflow},
    {ECANCELED, kErrorCancelled},
};

}  // namespace

std::uint32_t Win32ErrorFromErrno(int errno_value) noexcept {
  // A second row for the same errno value would compile, unlike a repeated case label in a switch,
  // and would never be reached.
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.errno_value == errno_value) return row.win32;
  }
  // Values without a row, negative ones included, end here, so no nonzero errno is ever reported
  // as kErrorSuccess.
  return kErrorGenFailure;
}

}  // namespace zun::platform
