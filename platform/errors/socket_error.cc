#include "platform/errors/socket_error.h"

#include <cerrno>

namespace zun::platform {
namespace {

struct SocketErrorRow {
  int errno_value;
  std::uint32_t wsa;
};

// EWOULDBLOCK and EOPNOTSUPP equal EAGAIN and ENOTSUP on Linux.
constexpr SocketErrorRow kSocketErrnoTable[] = {
    {0, 0},
    {EAGAIN, kWsaIoPending},
    {EINTR, kWsaInterrupted},
    {EBADF, kWsaBadHandle},
    {EACCES, kWsaAccessDenied},
    {EPERM, kWsaAccessDenied},
    {EFAULT, kWsaFault},
    {EINVAL, kWsaInvalidArgument},
    {EMFILE, kWsaTooManySockets},
    {ENFILE, kWsaTooManySockets},
    {EINPROGRESS, kWsaInProgress},
    {EALREADY, kWsaAlready},
    {ENOTSOCK, kWsaNotSocket},
    {EDESTADDRREQ, kWsaDestinationRequired},
    {EMSGSIZE, kWsaMessageSize},
    {EPROTOTYPE, kWsaProtocolType},
    {EPROTONOSUPPORT, kWsaProtocolNotSupported},
    {ESOCKTNOSUPPORT, kWsaSocketTypeNotSupported},
    {ENOTSUP, kWsaOperationNotSupported},
    {EAFNOSUPPORT, kWsaFamilyNotSupported},
    {EADDRINUSE, kWsaAddressInUse},
    {EADDRNOTAVAIL, kWsaAddressNotAvailable},
    {ENETDOWN, kWsaNetworkDown},
    {ENETUNREACH, kWsaNetworkUnreachable},
    {ENETRESET, kWsaNetworkReset},
    {ECONNABORTED, kWsaConnectionAborted},
    {ECONNRESET, kWsaConnectionReset},
    {ECONNREFUSED, kWsaConnectionReset},
    {ENOBUFS, kWsaNoBuffers},
    {ENOMEM, kWsaNoBuffers},
    {EISCONN, kWsaAlreadyConnected},
    {ENOTCONN, kWsaNotConnected},
    {ETIMEDOUT, kWsaTimedOut},
    {EHOSTDOWN, kWsaHostDown},
    {EHOSTUNREACH, kWsaHostUnreachable},
};

}  // namespace

std::uint32_t SocketErrorFromErrno(int errno_value) noexcept {
  for (const SocketErrorRow& row : kSocketErrnoTable) {
    if (row.errno_value == errno_value) return row.wsa;
  }
  return kWsaSystemCallFailure;
}

}  // namespace zun::platform
