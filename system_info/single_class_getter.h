// The factory getter of a component that serves one class.
#pragma once

#include "zun/rtl/static_factory.h"

namespace zun::system_info {

// 0 and T's one factory for `own_id`; 0x80000043 and null for any other id.
template <class T>
result_t GetSingleClassFactory(clsid_t class_id, clsid_t own_id,
                               IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  if (class_id != own_id) {
    *factory = nullptr;
    return results::kNotImplemented;
  }
  *factory = StaticFactory<T>::Get();
  return results::kOk;
}

}  // namespace zun::system_info
