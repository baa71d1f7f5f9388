#include "remoting/source/host_objects/create_zun_proxy.h"

#include "zun/host/host_objects.h"
#include "zun/rtl/interface_ptr.h"

namespace zun::remoting {

result_t CreateZunProxy(IServiceLocator* locator, OwnedHostObject& object, IIO** io) noexcept {
  *io = nullptr;
  InterfacePtr<host::IHostProxyFactory> proxies;
  if (result_t r = locator->GetInterface(host::IHostProxyFactory::kIid, 0, proxies.OutVoid());
      Failed(r))
    return r;
  if (!proxies) return results::kNoInterface;
  const result_t r =
      proxies->CreateZunProxy(host::host_iids::kIO, object.get(), 0, reinterpret_cast<void**>(io));
  if (Succeeded(r)) object.Release();
  return r;
}

}  // namespace zun::remoting
