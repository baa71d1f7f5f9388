/*
 * Creates a provider through the component's factory getter, as a client would, and drops the
 * factory once the object exists. The caller owns the returned reference and must release it.
 */
#include "network_services/source/network_info/tests/network_info_support.h"

#include "network_services/source/network_info/network_info_provider_impl.h"

namespace zun::network_services::network_info::testing {

INetworkInfoProvider* CreateProvider(zun::testing::TestLocator& locator, result_t& result) {
  IObjectFactory* factory = nullptr;
  result = GetNetworkInfoFactory(class_ids::kNetworkInfoProvider, &factory);
  if (Failed(result)) return nullptr;
  void* out = nullptr;
  result = factory->CreateInstance(&locator, INetworkInfoProvider::kIid, &out);
  // Needed whether or not the creation worked.
  factory->Release();
  return static_cast<INetworkInfoProvider*>(out);
}

}  // namespace zun::network_services::network_info::testing
