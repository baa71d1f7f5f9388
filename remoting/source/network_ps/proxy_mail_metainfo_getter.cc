#include "remoting/source/network_ps/proxy_mail_metainfo_getter.h"

#include "remoting/source/metainfo/module_metainfo_table.h"
#include "remoting/source/network_ps/proxy_mail_ps_factory_table.h"
#include "zun/rtl/static_factory.h"

namespace zun::remoting {

result_t GetProxyMailMetaInfoFactory(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  if (!factory) return results::kInvalidArgument;
  switch (class_id) {
    case class_ids::kProxyMailPSFactoryTable:
      *factory = StaticFactory<ProxyMailPSFactoryTable>::Get();
      return results::kOk;
    case class_ids::kModuleMetaInfoTable:
      *factory = StaticFactory<ModuleMetaInfoTable>::Get();
      return results::kOk;
    default:
      *factory = nullptr;
      return results::kNotImplemented;
  }
}

}  // namespace zun::remoting
