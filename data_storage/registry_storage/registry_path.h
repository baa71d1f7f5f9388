// Opening registry keys for the registry storage: the root names of paths,
// the access mask of a view, and the open-or-create step.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/registry/registry.h"
#include "zun/rtl/result.h"

namespace zun::data_storage {

struct RegistryPath {
  platform::RegistryKey root = platform::kNullRegistryKey;
  std::string_view sub_key;  // what follows the root and its one backslash
};

// Splits `path` into its root and subkey path: one leading backslash is
// skipped, the root is the first entry of the root table matching the
// path's beginning without regard to case, and must be followed by a
// backslash or the end. 0x80000046 when no root matches.
result_t ParseRegistryPath(std::string_view path, RegistryPath* out) noexcept;

// The view flag of the access mask: 0x100 for view 1, 0x200 for view 2,
// 0 for any other.
std::uint32_t RegistryViewFlag(std::uint8_t view) noexcept;

// Opens `sub_key` below `parent` with full access in `view`; when it is
// missing and `create` is set, creates it. The platform error translated on
// failure (a missing key without create: 0x80010102), with `*key` null.
result_t OpenRegistryKey(platform::RegistryKey parent, const char* sub_key, std::uint8_t view,
                         bool create, platform::RegistryKey* key) noexcept;

}  // namespace zun::data_storage
