// Getters of the components built into this module so far.
#include "module/component_getters.h"
#include "zun/rtl/static_factory.h"
#include "zun/source/system/ps_factory_registry.h"

namespace zun::module {

result_t GetObjectFactory_PSFactoryRegistry(IServiceLocator*, clsid_t class_id,
                                            IObjectFactory** factory) {
  if (class_id != class_ids::kPSFactoryRegistry) return NotBuilt(nullptr, class_id, factory);
  *factory = StaticFactory<services::StandalonePSFactoryRegistry>::Get();
  return results::kOk;
}

}  // namespace zun::module
