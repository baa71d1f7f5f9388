// The URL normalizer; it compares its id itself.
#include "module/component_getters.h"
#include "network_services/source/url_normalizer/normalizer.h"

namespace zun::module {

result_t UrlNormalizerModule::GetObjectFactory(IServiceLocator*, clsid_t class_id,
                                               IObjectFactory** factory) {
  return network_services::url_normalizer::GetUrlNormalizerFactory(class_id, factory);
}

}  // namespace zun::module
