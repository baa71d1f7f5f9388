#include "zun/source/system/factory_registry.h"

#include <algorithm>

#include "zun/rtl/exception_boundary.h"

namespace zun::services {

std::vector<FactoryRegistry::Entry>::iterator FactoryRegistry::Find(iid_t id) {
  return std::lower_bound(entries_.begin(), entries_.end(), id,
                          [](const Entry& e, iid_t key) { return e.id < key; });
}

result_t FactoryRegistry::Register(iid_t id, IObject* factory) {
  if (id == 0 || !factory) return results::kInvalidArgument;
  return Guarded(nullptr, nullptr, [&] {
    std::lock_guard guard(lock_);
    auto it = Find(id);
    if (it != entries_.end() && it->id == id) return results::kFound;
    entries_.insert(it, Entry{id, nullptr, InterfacePtr<IObject>(factory)});
    return results::kOk;
  });
}

result_t FactoryRegistry::Unregister(iid_t id) {
  InterfacePtr<IObject> removed;
  {
    std::lock_guard guard(lock_);
    auto it = Find(id);
    if (it == entries_.end() || it->id != id) return results::kNotFound;
    removed = std::move(it->factory);
    entries_.erase(it);
  }
  // `removed` is released outside the lock: its destruction may call back.
  return results::kOk;
}

result_t FactoryRegistry::Get(IServiceLocator* locator, iid_t id, IObject** out) {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  std::lock_guard guard(lock_);
  auto it = Find(id);
  if (it == entries_.end() || it->id != id) return results::kNotFound;
  if (!it->factory) {
    if (!it->creator) return results::kInvalidState;
    InterfacePtr<IObject> made;
    if (result_t r = it->creator(locator, made.Out()); Failed(r)) return r;
    // The creator may have changed the table; find the entry again.
    it = Find(id);
    if (it == entries_.end() || it->id != id) return results::kNotFound;
    if (!it->factory) it->factory = std::move(made);
  }
  *out = it->factory.get();
  (*out)->AddRef();
  return results::kOk;
}

result_t FactoryRegistry::RegisterTable(const FactoryTableEntry* table, std::uint32_t count) {
  if (!table && count) return results::kInvalidArgument;
  return Guarded(nullptr, nullptr, [&] {
    std::lock_guard guard(lock_);
    std::vector<Entry> merged;
    merged.reserve(entries_.size() + count);
    for (Entry& e : entries_) merged.push_back({e.id, e.creator, e.factory});
    for (std::uint32_t i = 0; i < count; ++i) {
      if (table[i].id == 0) return results::kInvalidArgument;
      merged.push_back({table[i].id, table[i].creator, {}});
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Entry& a, const Entry& b) { return a.id < b.id; });
    auto dup = std::adjacent_find(merged.begin(), merged.end(),
                                  [](const Entry& a, const Entry& b) { return a.id == b.id; });
    if (dup != merged.end()) return results::kFound;
    entries_.swap(merged);
    return results::kOk;
  });
}

result_t FactoryRegistry::AppendIds(std::vector<iid_t>* ids) {
  if (!ids) return results::kInvalidArgument;
  return Guarded(nullptr, nullptr, [&] {
    std::lock_guard guard(lock_);
    for (const Entry& e : entries_) ids->push_back(e.id);
    return results::kOk;
  });
}

}  // namespace zun::services
