// The factory getter of the serialization component: the class ids it
// serves, each with its static factory.
//
//   0x7bbedf0d  binary serializer (the locator's metainfo registry, no source)
//   0xd7f83506  the system metainfo registry
//   0x525425f5, 0xe8a0f48b, 0xca52fe06  the preset metainfo registries
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::serialization {

// 0 and the class's static factory, or 0x80000043 and null for any other id.
result_t GetObjectFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::serialization
