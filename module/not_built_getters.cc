// Getters of the components that this build does not carry yet. Each answers
// as a getter answers a foreign id; a component that lands replaces its line
// here with its real getter.
#include "module/component_getters.h"

namespace zun::module {

result_t NotBuilt(IServiceLocator*, clsid_t, IObjectFactory** factory) {
  *factory = nullptr;
  return results::kNotImplemented;
}

#define ZUN_NOT_BUILT(getter) \
  result_t getter(IServiceLocator* l, clsid_t id, IObjectFactory** f) { return NotBuilt(l, id, f); }

ZUN_NOT_BUILT(GetSignedCatalogToolsFactory)
ZUN_NOT_BUILT(GetObjectFactory_FileSignatureVerifier)

}  // namespace zun::module
