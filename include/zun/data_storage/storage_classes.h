// The class ids of the storage component, in the order its factory getter
// tests them, and the services of the root service locator made from them.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::data_storage::class_ids {

inline constexpr clsid_t kStorageSerializer = 0x79131e29;
inline constexpr clsid_t kBinarySerializer = 0x7bbedf0d;
inline constexpr clsid_t kStorageSerializerFactory = 0x66053a85;
inline constexpr clsid_t kBinarySerializerFactory = 0xa5fd79b7;
// The registry storage factory (two ids, one class).
inline constexpr clsid_t kRegistryStorageFactory = 0x7000ce82;
inline constexpr clsid_t kRegistryStorageFactory2 = 0x6df6c1d8;
inline constexpr clsid_t kJsonStorageFactory = 0x0d08a85c;
inline constexpr clsid_t kXmlStorageFactory = 0x624d978f;
inline constexpr clsid_t kXmlStorageFactory2 = 0x6332d8fd;
inline constexpr clsid_t kObjectStorageFactory = 0x3138f78d;
inline constexpr clsid_t kValuesFreeStorageAdapterFactory = 0x51efb850;

}  // namespace zun::data_storage::class_ids

namespace zun::data_storage::service_names {

// Interface id, class id and name of each root-locator service.
inline constexpr const char kBinarySerializer[] = "ZUN Binary Serializer";        // 0x239fc1db
inline constexpr const char kStorageSerializer[] = "ZUN Storage Serializer";      // 0x16fb48d6
inline constexpr const char kXmlStorageFactory[] = "ZUN XML Storage Factory";     // 0x570372fa
inline constexpr const char kXmlStorageFactory2[] = "ZUN XML Storage Factory 2";  // 0x47eaa67d
inline constexpr const char kRegistryStorageFactory[] =
    "ZUN Registry Storage Factory";  // 0x65507d11

}  // namespace zun::data_storage::service_names
