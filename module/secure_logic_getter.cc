// The getter of the secure logic (TLS sessions over memory).
#include "module/component_getters.h"
#include "network_services/source/secure_logic/secure_logic_factory.h"

namespace zun::module {

result_t SecureLogicModule::GetObjectFactory(IServiceLocator*, clsid_t class_id,
                                             IObjectFactory** factory) {
  return network_services::secure_logic::GetSecureLogicFactory(class_id, factory);
}

}  // namespace zun::module
