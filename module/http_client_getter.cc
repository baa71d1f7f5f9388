// The HTTP client: the plain factory (0x69dcd555) and the factory with
// proxy support (0x5284bbc5).
#include "module/component_getters.h"
#include "network_services/source/http_client/http_client_factory.h"

namespace zun::module {

result_t HttpClientModule::GetObjectFactory(IServiceLocator*, clsid_t class_id,
                                            IObjectFactory** factory) {
  return http_client::GetHttpClientFactory(class_id, factory);
}

}  // namespace zun::module
