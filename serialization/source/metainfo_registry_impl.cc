#include "serialization/source/metainfo_registry_impl.h"

#include <algorithm>

#include "platform/check/internal_check.h"
#include "zun/rtl/exception.h"

namespace zun::services {

namespace {
constexpr char kTracePrefix[] = "MetaInfoRegistryImpl: ";
}

MetaInfoRegistryImpl::~MetaInfoRegistryImpl() = default;

result_t MetaInfoRegistryImpl::Construct() {
  if (result_t r = own_.Initialise(); Failed(r)) return r;
  return providers_lock_.Initialise();
}

result_t MetaInfoRegistryImpl::GetIds(std::vector<std::uint32_t>* ids) noexcept {
  if (!ids) return results::kInvalidArgument;
  return Guarded(tracer(), kTracePrefix, [&] {
    ids->clear();
    if (result_t r = own_.AppendIds(*ids); Failed(r)) return r;
    SharedLock guard(providers_lock_);
    if (Failed(guard.result())) return guard.result();
    for (const auto& provider : providers_) {
      std::vector<std::uint32_t> theirs;
      if (Succeeded(provider->GetIds(&theirs)))
        ids->insert(ids->end(), theirs.begin(), theirs.end());
    }
    return results::kOk;
  });
}

result_t MetaInfoRegistryImpl::AskProviders(std::uint32_t id,
                                            const SerializationDescriptor** out) noexcept {
  *out = nullptr;
  SharedLock guard(providers_lock_);
  if (Failed(guard.result())) return guard.result();
  for (const auto& provider : providers_) {
    if (Succeeded(provider->GetMetaInfo(id, out)) && *out) return results::kOk;
    *out = nullptr;
  }
  return results::kNotFound;
}

result_t MetaInfoRegistryImpl::GetMetaInfo(std::uint32_t id,
                                           const SerializationDescriptor** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  return Guarded(tracer(), kTracePrefix, [&] {
    if (id == 0) {
      ZUN_INTERNAL_CHECK_FAILED();
      throw CheckFailedException("source/metainfo_registry_impl", 113);
    }
    if (Succeeded(own_.Find(id, out)) && *out) return results::kOk;
    return AskProviders(id, out);
  });
}

void MetaInfoRegistryImpl::TraceKnown(const char* operation, std::uint32_t id) noexcept {
  ZUN_TRACE_NOTICE(tracer()) << "zun::services::MetaInfoRegistryImpl::" << operation << " @"
                             << Hex(static_cast<const void*>(this)) << " Meta info id " << id
                             << " has already registred";
}

result_t MetaInfoRegistryImpl::RegisterMetaInfo(
    const SerializationDescriptor* descriptor) noexcept {
  if (!ZUN_INTERNAL_CHECK(descriptor != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), kTracePrefix, [&] {
    const SerializationDescriptor* known = nullptr;
    if (Succeeded(AskProviders(descriptor->id, &known)))
      TraceKnown("RegisterMetaInfo", descriptor->id);
    return own_.Register(descriptor, tracer());
  });
}

result_t MetaInfoRegistryImpl::UnregisterMetaInfo(std::uint32_t id) noexcept {
  if (id == 0) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kNotFound;
  }
  return own_.Unregister(id);
}

result_t MetaInfoRegistryImpl::Register(IMetaInfoRegistry* provider) noexcept {
  // The registry asking itself would take its own provider lock twice.
  if (!ZUN_INTERNAL_CHECK(provider != nullptr)) return results::kInvalidArgument;
  if (provider == static_cast<IMetaInfoRegistry*>(this)) return results::kInvalidArgument;
  return Guarded(tracer(), kTracePrefix, [&] {
    std::vector<std::uint32_t> ids;
    provider->GetIds(&ids);
    for (std::uint32_t id : ids) {
      const SerializationDescriptor* known = nullptr;
      if (Succeeded(AskProviders(id, &known))) TraceKnown("Register", id);
    }
    ExclusiveLock guard(providers_lock_);
    if (Failed(guard.result())) return guard.result();
    for (const auto& p : providers_)
      if (p.get() == provider) return results::kFound;
    providers_.emplace_back(provider);
    return results::kOk;
  });
}

result_t MetaInfoRegistryImpl::Unregister(IMetaInfoRegistry* provider) noexcept {
  InterfacePtr<IMetaInfoRegistry> removed;
  {
    ExclusiveLock guard(providers_lock_);
    if (Failed(guard.result())) return guard.result();
    auto it = std::find_if(providers_.begin(), providers_.end(),
                           [&](const auto& p) { return p.get() == provider; });
    if (it == providers_.end()) return results::kNotFound;
    removed = std::move(*it);
    providers_.erase(it);
  }
  // Released outside the lock: its last release may call back.
  return results::kOk;
}

}  // namespace zun::services
