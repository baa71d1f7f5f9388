#include "remoting/source/network_ps/proxy_mail_ps.h"

namespace zun::remoting {

constinit const PSInterfaceEntry kProxyResolverEntry =
    marshal::kInterfaceEntry<ProxyResolverProxy, network_ps::ResolverMethods>;
constinit const PSInterfaceEntry kMailSenderEntry =
    marshal::kInterfaceEntry<MailSenderProxy, network_ps::MailMethods>;

}  // namespace zun::remoting
