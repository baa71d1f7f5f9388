#include "remoting/source/host_objects/file_io_proxy_getter.h"

#include "remoting/source/host_objects/host_disk_proxy.h"
#include "remoting/source/host_objects/host_interface31_proxy.h"
#include "remoting/source/host_objects/host_io_proxies.h"
#include "remoting/source/host_objects/host_root.h"
#include "remoting/source/host_objects/host_value_proxy.h"
#include "remoting/source/host_objects/nfio_factories.h"
#include "zun/rtl/static_factory.h"

namespace zun::remoting {

result_t GetFileIoProxyFactory(IServiceLocator* locator, clsid_t class_id,
                               IObjectFactory** factory) {
  // The id first: a foreign id is no business of the host's root.
  if (result_t r = GetFactoryOf<HostIOProxy, HostValueProxy, HostIORawProxy, HostFileProxy,
                                HostDiskProxy, HostInterface31Proxy, NfioFileFactory,
                                NfioHostFileFactory, NfioObjectFactory>(class_id, factory);
      Failed(r))
    return r;
  if (result_t r = FetchHostRoot(locator); Failed(r)) {
    (*factory)->Release();
    *factory = nullptr;
    return r;
  }
  return results::kOk;
}

}  // namespace zun::remoting
