#include "serialization/source/metainfo_table.h"

#include <algorithm>
#include <cstdio>

#include "platform/check/internal_check.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::serialization {

std::vector<MetaInfoTable::Entry>::iterator MetaInfoTable::LowerBound(std::uint32_t id) noexcept {
  return std::lower_bound(entries_.begin(), entries_.end(), id,
                          [](const Entry& e, std::uint32_t key) { return e.first < key; });
}

result_t MetaInfoTable::AppendIds(std::vector<std::uint32_t>& ids) {
  SharedLock guard(lock_);
  if (Failed(guard.result())) return guard.result();
  ids.reserve(ids.size() + entries_.size());
  for (const Entry& e : entries_) ids.push_back(e.first);
  return results::kOk;
}

result_t MetaInfoTable::Find(std::uint32_t id, const SerializationDescriptor** out) noexcept {
  *out = nullptr;
  SharedLock guard(lock_);
  if (Failed(guard.result())) return guard.result();
  auto it = LowerBound(id);
  if (it == entries_.end() || it->first != id) return results::kNotFound;
  *out = it->second;
  return results::kOk;
}

result_t MetaInfoTable::Register(const SerializationDescriptor* descriptor, ITracer* tracer) {
  const SerializationDescriptor* taken = nullptr;
  {
    ExclusiveLock guard(lock_);
    if (Failed(guard.result())) return guard.result();
    auto it = LowerBound(descriptor->id);
    if (it == entries_.end() || it->first != descriptor->id) {
      entries_.insert(it, Entry{descriptor->id, descriptor});
      return results::kOk;
    }
    taken = it->second;
  }
  ZUN_INTERNAL_CHECK_FAILED();
  char id[16];
  std::snprintf(id, sizeof(id), "0x%08x", static_cast<unsigned>(descriptor->id));
  ZUN_TRACE_ERROR(tracer) << "Failed to register metainfo: duplicate serialization id " << id
                          << " (" << (taken->name ? taken->name : "") << " and "
                          << (descriptor->name ? descriptor->name : "") << ")";
  return results::kFound;
}

result_t MetaInfoTable::Unregister(std::uint32_t id) noexcept {
  ExclusiveLock guard(lock_);
  if (Failed(guard.result())) return guard.result();
  auto it = LowerBound(id);
  if (it == entries_.end() || it->first != id) return results::kNotFound;
  entries_.erase(it);
  return results::kOk;
}

}  // namespace zun::serialization
