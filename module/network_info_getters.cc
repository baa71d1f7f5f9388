// The getters of network information: the info provider and the category
// component; each compares its id itself.
#include "module/component_getters.h"
#include "network_services/source/network_category/wlan_info_provider.h"
#include "network_services/source/network_info/network_info_provider_impl.h"

namespace zun::module {

result_t NetworkInfoModule::GetObjectFactory(IServiceLocator*, clsid_t class_id,
                                             IObjectFactory** factory) {
  return network_services::network_info::GetNetworkInfoFactory(class_id, factory);
}

result_t NetworkCategoryModule::GetObjectFactory(IServiceLocator*, clsid_t class_id,
                                                 IObjectFactory** factory) {
  return network_services::network_category::GetNetworkCategoryFactory(class_id, factory);
}

}  // namespace zun::module
