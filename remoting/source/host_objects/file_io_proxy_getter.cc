#include "remoting/source/host_objects/file_io_proxy_getter.h"

#include "remoting/source/host_objects/host_disk_proxy.h"
#include "remoting/source/host_objects/host_interface31_proxy.h"
#include "remoting/source/host_objects/host_io_proxies.h"
#include "remoting/source/host_objects/host_root.h"
#include "remoting/source/host_objects/host_value_proxy.h"
#include "remoting/source/host_objects/nfio_factories.h"
#include "zun/rtl/static_factory.h"

namespace zun::remoting {
namespace {

IObjectFactory* FactoryOf(clsid_t class_id) noexcept {
  switch (class_id) {
    case HostIOProxy::kClassId:
      return StaticFactory<HostIOProxy>::Get();
    case HostValueProxy::kClassId:
      return StaticFactory<HostValueProxy>::Get();
    case HostIORawProxy::kClassId:
      return StaticFactory<HostIORawProxy>::Get();
    case HostFileProxy::kClassId:
      return StaticFactory<HostFileProxy>::Get();
    case HostDiskProxy::kClassId:
      return StaticFactory<HostDiskProxy>::Get();
    case HostInterface31Proxy::kClassId:
      return StaticFactory<HostInterface31Proxy>::Get();
    case NfioFileFactory::kClassId:
      return StaticFactory<NfioFileFactory>::Get();
    case NfioHostFileFactory::kClassId:
      return StaticFactory<NfioHostFileFactory>::Get();
    case NfioObjectFactory::kClassId:
      return StaticFactory<NfioObjectFactory>::Get();
    default:
      return nullptr;
  }
}

}  // namespace

result_t GetFileIoProxyFactory(IServiceLocator* locator, clsid_t class_id,
                               IObjectFactory** factory) {
  if (!factory) return results::kInvalidArgument;
  *factory = nullptr;
  // The id first: a foreign id is no business of the host's root.
  IObjectFactory* own = FactoryOf(class_id);
  if (!own) return results::kNotImplemented;
  if (result_t r = FetchHostRoot(locator); Failed(r)) return r;
  own->AddRef();
  *factory = own;
  return results::kOk;
}

}  // namespace zun::remoting
