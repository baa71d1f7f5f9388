// The property interface of the host object proxies: host properties by
// id, with the ones whose framework form differs handled here. Every proxy
// class starts from these two operations and adds its own ids in front.
#pragma once

#include <cstdint>

#include "remoting/source/host_objects/attached_host_object.h"
#include "zun/serialization/variant.h"

namespace zun::remoting {

// Read through the property interface, ends the proxy's use of its host
// object: allowed once the host's boolean kCloseRequested is set.
inline constexpr std::uint32_t kCloseNowProperty = 0x20500173;

// Reads property `id` of the attached object into `*value`:
//   kAccessMode        framework access bits (uint32)
//   kFullName, kName   wide strings
//   kCloseRequested    bool
//   kCloseNowProperty  needs `value` and kCloseRequested set (else
//                      0x8000004b); closes as AttachedHostObject::Close and
//                      stores the close's result (int32), answering 0
//   any other id       the host's value in the matching variant type
// 0x80010100 when no object is attached; 0x80000046 for a null `value`.
result_t GetHostProperty(AttachedHostObject& attached, std::uint32_t id, Variant* value) noexcept;

// Writes property `id`: kAccessMode from framework access bits, kFullName and
// kName from wide strings, kCloseRequested from a number or bool (non-zero
// is true), any other id in the host type matching the variant. 0x8000005d
// for a value of the wrong kind.
result_t SetHostProperty(AttachedHostObject& attached, std::uint32_t id,
                         const Variant& value) noexcept;

}  // namespace zun::remoting
