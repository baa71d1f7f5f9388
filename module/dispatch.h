// The class-id dispatch behind zunGetObjectFactory.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::module {

// Asks the component getters in order; the first answer other than
// 0x80000043 ends the walk. A final 0x80000043 leaves `factory` null.
result_t Dispatch(IServiceLocator* locator, clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::module
