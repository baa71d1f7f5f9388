// The settings records of the remoting transports: what a connection is
// made to (a TCP pair of endpoints or a Unix-domain socket path) and the
// provider's settings. A transport provider reads them through the
// serializers; their descriptors carry the generated type operations
// (construct, create, destroy, assign), so a record can be made, copied and
// destroyed through its descriptor alone.
#pragma once

#include <cstdint>

#include "zun/rtl/string.h"
#include "zun/serialization/describe.h"

namespace zun {

// The base of every connection's description; it has no fields.
struct TransportConnectionInfo {};

// A transport provider's settings; none yet.
struct TransportProviderSettings {};

struct TcpTransportConnectionInfo : TransportConnectionInfo {
  string_t localAddress;
  std::uint16_t localPort = 0;
  string_t remoteAddress;
  std::uint16_t remotePort = 0;
};

struct UdsTransportConnectionInfo : TransportConnectionInfo {
  string_t path;
};

ZUN_DECLARE_SERIALIZABLE(TransportConnectionInfo, 0xe9df2714)
ZUN_DECLARE_SERIALIZABLE(TransportProviderSettings, 0xdfa803ee)
ZUN_DECLARE_SERIALIZABLE(TcpTransportConnectionInfo, 0x56428f2c)
ZUN_DECLARE_SERIALIZABLE(UdsTransportConnectionInfo, 0x27117c3b)

}  // namespace zun
