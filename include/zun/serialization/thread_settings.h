// The serialization descriptors of the thread services' settings structures
// (the structures themselves are the thread services': zun/system/threads.h).
// Field types are 32-bit integers (type code 18) and one-byte bools (code
// 38), as the thread services have always registered them.
#pragma once

#include "zun/serialization/describe.h"
#include "zun/system/threads.h"

namespace zun {

ZUN_DECLARE_SERIALIZABLE(ThreadPoolParams, ThreadPoolParams::kSerializationId)
ZUN_DECLARE_SERIALIZABLE(ThreadPoolSettings, ThreadPoolSettings::kSerializationId)
ZUN_DECLARE_SERIALIZABLE(ThreadManagerSettings, ThreadManagerSettings::kSerializationId)

}  // namespace zun
