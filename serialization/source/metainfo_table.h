// The sorted table of (serialization id, descriptor) under a readers-writer
// lock that every metainfo registry keeps.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zun/rtl/sync/read_write_lock.h"
#include "zun/serialization/descriptor.h"
#include "zun/rtl/trace.h"

namespace zun::serialization {

class MetaInfoTable {
 public:
  MetaInfoTable() = default;
  MetaInfoTable(const MetaInfoTable&) = delete;
  MetaInfoTable& operator=(const MetaInfoTable&) = delete;

  // Creates the lock's semaphores; the table is unusable before.
  result_t Initialise() noexcept { return lock_.Initialise(); }

  // Appends the ids in ascending order.
  result_t AppendIds(std::vector<std::uint32_t>& ids);
  // 0 and the descriptor, or 0x8000004c.
  result_t Find(std::uint32_t id, const SerializationDescriptor** out) noexcept;
  // 0, or 0x8000004d for a taken id (reported once and traced through
  // `tracer` at level 300).
  result_t Register(const SerializationDescriptor* descriptor, ITracer* tracer);
  result_t Unregister(std::uint32_t id) noexcept;

 private:
  using Entry = std::pair<std::uint32_t, const SerializationDescriptor*>;
  std::vector<Entry>::iterator LowerBound(std::uint32_t id) noexcept;

  ReadWriteLock lock_;
  std::vector<Entry> entries_;
};

}  // namespace zun::serialization
