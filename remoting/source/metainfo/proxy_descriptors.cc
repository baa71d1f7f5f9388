// Descriptors of the proxy resolver's records, the mail sender's message
// parts and the proxy settings provider's records. Numbers are written with
// the settings structures' codes: 32-bit as code 18, 16-bit as code 17, the
// recipient's type as one byte (code 15).
#include "zun/network/mail_message.h"
#include "zun/network/proxy_provider_settings.h"
#include "zun/network/proxy_settings.h"

namespace zun {

namespace codes = type_codes;

// Lists the serialized fields of the resolver's and the mail sender's records, then those of the
// provider's settings, in the order in which they are written. A member that is itself a record,
// such as proxyEndpoint, is embedded by value, and its field row carries the id of that record
// instead of a type code. Numbers get their code by hand through ZUN_FIELD_AS; strings and flags
// take it from the member's type. Member names become the field names, prot included, so they have
// to stay as spelled.
ZUN_DEFINE_SERIALIZABLE(Endpoint, ZUN_FIELD(Endpoint, host),
                        ZUN_FIELD_AS(Endpoint, prot, codes::kInt16))
ZUN_DEFINE_SERIALIZABLE(ProxyAuth, ZUN_FIELD(ProxyAuth, username), ZUN_FIELD(ProxyAuth, password))
ZUN_DEFINE_SERIALIZABLE(ProxySettings, ZUN_FIELD(ProxySettings, proxyEndpoint),
                        ZUN_FIELD(ProxySettings, proxyAuth),
                        ZUN_FIELD_AS(ProxySettings, proxyType, codes::kInt32))

ZUN_DEFINE_SERIALIZABLE(Recipient, ZUN_FIELD_AS(Recipient, type, codes::kByte),
                        ZUN_FIELD(Recipient, address), ZUN_FIELD(Recipient, displayName))
ZUN_DEFINE_SERIALIZABLE(Attachment, ZUN_FIELD(Attachment, filePath),
                        ZUN_FIELD(Attachment, displayName))

}  // namespace zun

namespace zun::proxy_provider {

namespace codes = type_codes;

// The ProxySettings below shares its name with the record in zun but not its id (0x5ee7e474
// against 0xe05b823d), so one registry can hold both. Host and port lie directly in it, not in an
// Endpoint.
ZUN_DEFINE_SERIALIZABLE(ProxyAuthentication,
                        ZUN_FIELD_AS(ProxyAuthentication, authType, codes::kInt32),
                        ZUN_FIELD(ProxyAuthentication, userName),
                        ZUN_FIELD(ProxyAuthentication, password))
ZUN_DEFINE_SERIALIZABLE(ProxySettings, ZUN_FIELD(ProxySettings, proxyHost),
                        ZUN_FIELD_AS(ProxySettings, proxyPort, codes::kInt16),
                        ZUN_FIELD(ProxySettings, proxyAuth),
                        ZUN_FIELD_AS(ProxySettings, proxyType, codes::kInt32))
ZUN_DEFINE_SERIALIZABLE(
    ProxySettingsProviderSettings, ZUN_FIELD_AS(ProxySettingsProviderSettings, mode, codes::kInt32),
    ZUN_FIELD(ProxySettingsProviderSettings, defaultProxy),
    ZUN_FIELD(ProxySettingsProviderSettings, useIESetting),
    ZUN_FIELD(ProxySettingsProviderSettings, useProxyForLocalAddresses),
    ZUN_FIELD_AS(ProxySettingsProviderSettings, cacheTimeout, codes::kInt32),
    ZUN_FIELD_AS(ProxySettingsProviderSettings, cacheClientSettingsTimeout, codes::kInt32),
    ZUN_FIELD_AS(ProxySettingsProviderSettings, cacheErrorResolvingTimeout, codes::kInt32))

}  // namespace zun::proxy_provider
