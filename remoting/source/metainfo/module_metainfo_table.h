// The module metainfo table (class 0xb25dc118): a preset metainfo registry
// whose set is the sixteen descriptors below, registered in this order on
// each creation. It answers GetMetaInfo for them and 0x8000004c for any
// other id (the mail sender's Recipient and Attachment among them: their
// descriptors are used directly, not registered).
#pragma once

#include <array>
#include <span>

#include "serialization/source/preset_registries.h"
#include "zun/remoting/module_metainfo_table.h"

namespace zun::remoting {

// The sixteen descriptors in registration order.
extern const std::array<const SerializationDescriptor*, 16> kModuleMetaInfoSet;

// kModuleMetaInfoSet for the table's class, empty for any other id.
std::span<const SerializationDescriptor* const> ModuleMetaInfoSet(clsid_t class_id) noexcept;

using ModuleMetaInfoTable =
    services::PresetMetaInfoRegistry<class_ids::kModuleMetaInfoTable, &ModuleMetaInfoSet>;

}  // namespace zun::remoting
