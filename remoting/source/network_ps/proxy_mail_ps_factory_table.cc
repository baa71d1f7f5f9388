#include "remoting/source/network_ps/proxy_mail_ps_factory_table.h"

#include "remoting/source/factories/interface_ps_factory.h"
#include "remoting/source/network_ps/proxy_mail_ps.h"

namespace zun::remoting {

constinit const std::array<FactoryTableEntry, 2> ProxyMailPSFactoryTable::kTableEntries{{
    {IMailSender::kIid, &MakeInterfacePSFactory<kMailSenderEntry>},
    {IProxyResolver::kIid, &MakeInterfacePSFactory<kProxyResolverEntry>},
}};

result_t ProxyMailPSFactoryTable::Construct() {
  return AddEntries(kTableEntries.data(), kTableEntries.size());
}

}  // namespace zun::remoting
