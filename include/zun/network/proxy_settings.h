// The proxy records that a component exchanges with the host's proxy
// resolver (IProxyResolver, zun/remoting/network_interfaces.h): the
// destination, and each proxy with its credentials. They cross processes as
// the binary serializer's objects; their descriptors are registered by the
// module metainfo table (class 0xb25dc118).
//
// The proxy settings provider of the module keeps a local form of its own
// (zun/network/proxy_provider_settings.h); these are the records of the
// resolver's wire.
#pragma once

#include <cstdint>

#include "zun/rtl/string.h"
#include "zun/serialization/describe.h"

namespace zun {

// Where a connection goes (or where a proxy listens).
struct Endpoint {
  wstring_t host;
  std::uint16_t prot = 0;  // the port; the serialized key is "prot"

  bool operator==(const Endpoint&) const = default;
};

struct ProxyAuth {
  wstring_t username;
  wstring_t password;
  // 0 none, 1 basic, 2 NTLM. Not serialized: the resolver's wire carries
  // the two texts only, and the method stays in the process that set it.
  std::uint32_t method = 0;

  bool operator==(const ProxyAuth&) const = default;
};

struct ProxySettings {
  Endpoint proxyEndpoint;
  ProxyAuth proxyAuth;
  // The meaning belongs to the resolver's implementation.
  std::uint32_t proxyType = 0;

  bool operator==(const ProxySettings&) const = default;
};

ZUN_DECLARE_SERIALIZABLE(Endpoint, 0x9afe36f1)
ZUN_DECLARE_SERIALIZABLE(ProxyAuth, 0xe20966f4)
ZUN_DECLARE_SERIALIZABLE(ProxySettings, 0xe05b823d)

}  // namespace zun
