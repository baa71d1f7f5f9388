#include "remoting/source/network_ps/proxy_mail_metainfo_getter.h"

#include "remoting/source/metainfo/module_metainfo_table.h"
#include "remoting/source/network_ps/proxy_mail_ps_factory_table.h"
#include "zun/rtl/static_factory.h"

namespace zun::remoting {

result_t GetProxyMailMetaInfoFactory(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  return GetFactoryOf<ProxyMailPSFactoryTable, ModuleMetaInfoTable>(class_id, factory);
}

}  // namespace zun::remoting
