// Windows Sockets error numbers: the failure vocabulary of the socket calls
// of the layer (platform/socket), as the DNS client's traces print them.
//
// They are kept apart from the Win32 numbers (win32_error.h): the socket
// calls answer these, and callers print them, never translate them.
#pragma once

#include <cstdint>

namespace zun::platform {

inline constexpr std::uint32_t kWsaIoPending = 997;  // no datagram yet: wait
inline constexpr std::uint32_t kWsaInterrupted = 10004;
inline constexpr std::uint32_t kWsaBadHandle = 10009;
inline constexpr std::uint32_t kWsaAccessDenied = 10013;
inline constexpr std::uint32_t kWsaFault = 10014;
inline constexpr std::uint32_t kWsaInvalidArgument = 10022;
inline constexpr std::uint32_t kWsaTooManySockets = 10024;
inline constexpr std::uint32_t kWsaInProgress = 10036;
inline constexpr std::uint32_t kWsaAlready = 10037;
inline constexpr std::uint32_t kWsaNotSocket = 10038;
inline constexpr std::uint32_t kWsaDestinationRequired = 10039;
inline constexpr std::uint32_t kWsaMessageSize = 10040;
inline constexpr std::uint32_t kWsaProtocolType = 10041;
inline constexpr std::uint32_t kWsaProtocolNotSupported = 10043;
inline constexpr std::uint32_t kWsaSocketTypeNotSupported = 10044;
inline constexpr std::uint32_t kWsaOperationNotSupported = 10045;
inline constexpr std::uint32_t kWsaFamilyNotSupported = 10047;
inline constexpr std::uint32_t kWsaAddressInUse = 10048;
inline constexpr std::uint32_t kWsaAddressNotAvailable = 10049;
inline constexpr std::uint32_t kWsaNetworkDown = 10050;
inline constexpr std::uint32_t kWsaNetworkUnreachable = 10051;
inline constexpr std::uint32_t kWsaNetworkReset = 10052;
inline constexpr std::uint32_t kWsaConnectionAborted = 10053;
inline constexpr std::uint32_t kWsaConnectionReset = 10054;
inline constexpr std::uint32_t kWsaNoBuffers = 10055;
inline constexpr std::uint32_t kWsaAlreadyConnected = 10056;
inline constexpr std::uint32_t kWsaNotConnected = 10057;
inline constexpr std::uint32_t kWsaTimedOut = 10060;
inline constexpr std::uint32_t kWsaConnectionRefused = 10061;
inline constexpr std::uint32_t kWsaHostDown = 10064;
inline constexpr std::uint32_t kWsaHostUnreachable = 10065;
inline constexpr std::uint32_t kWsaSystemCallFailure = 10107;
inline constexpr std::uint32_t kWsaHostNotFound = 11001;
inline constexpr std::uint32_t kWsaNoRecovery = 11003;

// The Windows Sockets number for an `errno` value of a socket call. 0
// answers 0; a value the table does not list answers 10107 (system call
// failure). Choices worth knowing:
//   EAGAIN       -> 997: a non-blocking receive found nothing yet, what an
//                   overlapped receive answers while it is pending.
//   ECONNREFUSED -> 10054: on a UDP socket it is the ICMP port-unreachable
//                   of an earlier datagram, which Windows reports as a reset.
//   EPERM        -> 10013: a packet filter refused the datagram.
//   ENOMEM       -> 10055 (no buffer space).
std::uint32_t SocketErrorFromErrno(int errno_value) noexcept;

}  // namespace zun::platform
