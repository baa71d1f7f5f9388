// The module metainfo table (class 0xb25dc118): a metainfo registry
// (IMetaInfoRegistry, zun/serialization/metainfo_registry.h) that comes
// filled with the descriptors of the records this module's components store
// and carry across processes: the settings of the indexed key/value storage
// factory, the HTTP client's records (zun/network/http_records.h), the proxy
// settings provider's (zun/network/proxy_provider_settings.h), the memory
// monitor's settings, and the proxy resolver's records
// (zun/network/proxy_settings.h). A host merges it into its metainfo
// registry (IMetaInfoRegistrar::Register) so that its serializers know them.
// Each creation makes a new table of its own.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::class_ids {

inline constexpr clsid_t kModuleMetaInfoTable = 0xb25dc118;

}  // namespace zun::class_ids
