// The values-free storage adapter: a storage node over an inner node whose
// tree holds no named values. Each value of the adapter lives in the inner
// tree as a child holding it under the empty name (in the XML storage: an
// element with text); only "unique_id" stays a value of the inner node.
// Names that do not begin with an ASCII letter (the "0000", "0001", ...
// of list elements) are stored as children named "item" and found again by
// their place among the "item" children of their kind. A node with nothing
// in it carries the value "empty" = 1 (32-bit) unless option bit 0 is set.
//
// From 32 inner children on, an adapter keeps its child lists (in order and
// sorted by name) until it changes them itself; other adapters over the same
// inner node do not see its changes in their lists. One thread at a time.
//
// Made by class 0x51efb850.
#pragma once

#include <cstdint>

#include "zun/data_storage/storage_node.h"

namespace zun::data_storage {

namespace values_free_options {
// No "empty" marker in new nodes; a name lookup of a node falls back to the
// value children when the lists are kept.
inline constexpr std::uint32_t kNoEmptyMarker = 0x1;
}  // namespace values_free_options

struct IValuesFreeStorageAdapterFactory : IObject {
  static constexpr iid_t kIid = 0xcfd465f9;

  // The adapter over `node` with options 0; 0x80000046 for a null node or
  // out pointer.
  virtual result_t CreateAdapter(IStorageNode* node, IStorageNode** adapter) = 0;

 protected:
  ~IValuesFreeStorageAdapterFactory() = default;
};

}  // namespace zun::data_storage
