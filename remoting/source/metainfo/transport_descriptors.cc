// Descriptors of the remoting transports' settings records.
#include "zun/remoting/transport_settings.h"

namespace zun {

ZUN_DEFINE_SERIALIZABLE(TransportConnectionInfo)
ZUN_DEFINE_SERIALIZABLE(TransportProviderSettings)
ZUN_DEFINE_SERIALIZABLE(TcpTransportConnectionInfo,
                        ZUN_BASE(TcpTransportConnectionInfo, TransportConnectionInfo),
                        ZUN_FIELD(TcpTransportConnectionInfo, localAddress),
                        ZUN_FIELD(TcpTransportConnectionInfo, localPort),
                        ZUN_FIELD(TcpTransportConnectionInfo, remoteAddress),
                        ZUN_FIELD(TcpTransportConnectionInfo, remotePort))
ZUN_DEFINE_SERIALIZABLE(UdsTransportConnectionInfo,
                        ZUN_BASE(UdsTransportConnectionInfo, TransportConnectionInfo),
                        ZUN_FIELD(UdsTransportConnectionInfo, path))

}  // namespace zun
