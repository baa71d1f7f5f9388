// The factory getter of the storage component. It knows eleven class ids
// (zun/data_storage/storage_classes.h) and answers, in that order:
//
//   0x79131e29  storage serializer (the locator's metainfo registry)
//   0x7bbedf0d  binary serializer (the serialization component's factory)
//   0x66053a85  storage serializer factory
//   0xa5fd79b7  binary serializer factory
//   0x7000ce82  registry storage factory
//   0x6df6c1d8  registry storage factory (the same class and static factory)
//   0x0d08a85c  JSON storage factory
//   0x624d978f  XML storage factory
//   0x6332d8fd  XML storage factory 2
//   0x3138f78d  object storage factory
//   0x51efb850  values-free storage adapter factory
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::data_storage {

// 0 and the class's static factory (the same object every time), or
// 0x80000043 and null for any other id. 0x80000046 for a null `factory`.
result_t GetObjectFactory(IServiceLocator* locator, clsid_t class_id,
                          IObjectFactory** factory) noexcept;

}  // namespace zun::data_storage
