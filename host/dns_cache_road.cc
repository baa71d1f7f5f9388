// The DNS cache through the module: the root serves a DnsCache, a caching
// forward front made through 0x6c3802c3 resolves a literal twice, and the
// second answer comes from the cache. It resolves no name: the resolver asks
// for IPv6 too, and this machine's hosts file has no IPv6 line, so such a
// lookup would leave the machine.
#include <atomic>
#include <cstring>
#include <vector>

#include "host/steps.h"
#include "zun/network/dns_cache.h"
#include "zun/system/registries.h"
#include "zun/rtl/trace.h"

namespace zunhost {
namespace {

// The literal holds 23 characters including the tab, and sizeof gives 24 because it counts the
// terminating zero.
constexpr char kFoundInCache[] = "dnscache\tfound in cache";

// Counts the records that are exactly "dnscache\tfound in cache".
class FoundInCacheChannel final : public zun::ITraceChannel {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  // Reaching zero deletes nothing: the channel is a local of DnsCacheRoad, so the count is
  // bookkeeping and the scope ends its life.
  std::uint32_t Release() override { return --refs_; }
  zun::result_t QueryInterface(zun::iid_t iid, void** out) override {
    if (iid != 0 && iid != zun::ITraceChannel::kIid) return *out = nullptr, zun::results::kNoInterface;
    *out = this;
    AddRef();
    return zun::results::kOk;
  }
  zun::result_t Write(const zun::TraceRecord& record) override {
    const std::size_t n = static_cast<std::size_t>(record.message_end - record.message_begin);
    // The lengths are compared first, so memcmp never reads past a record shorter than the 23
    // characters, and a longer record with the same beginning does not count.
    if (n == sizeof kFoundInCache - 1 && std::memcmp(record.message_begin, kFoundInCache, n) == 0)
      ++found_;
    return zun::results::kOk;
  }
  int found() const { return found_; }

 private:
  std::atomic<std::uint32_t> refs_{0};
  std::atomic<int> found_{0};
};

// The root for everything but the tracer, which is the road's own.
class TracedLocator final : public zun::IServiceLocator {
 public:
  // Both pointers are kept without taking a reference, so the root and the tracer must outlive
  // every use of this locator.
  TracedLocator(zun::IServiceLocator* root, zun::ITracer* tracer) : root_(root), tracer_(tracer) {}
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  zun::result_t QueryInterface(zun::iid_t iid, void** out) override {
    if (iid != 0 && iid != zun::IServiceLocator::kIid) return *out = nullptr, zun::results::kNoInterface;
    *out = this;
    AddRef();
    return zun::results::kOk;
  }
  zun::result_t GetInterface(zun::iid_t iid, std::uint32_t param, void** out) override {
    // The tracer is answered here, whatever param is; any other interface comes from the root, so
    // what is registered there is also reachable through this locator.
    if (iid == zun::ITracer::kIid) return tracer_->QueryInterface(iid, out);
    return root_->GetInterface(iid, param, out);
  }
  std::uint32_t refs() const { return refs_; }

 private:
  zun::IServiceLocator* root_;
  zun::ITracer* tracer_;
  std::atomic<std::uint32_t> refs_{0};
};

constexpr std::uint32_t kCacheServiceKey = 0x4bc2df50;

}  // namespace

// Acquires the tracer, registries, cache and front in turn, and gives them back only after the
// last user of each is done. Each failure is reported as a step, and what was already obtained is
// still released.
void DnsCacheRoad(const Module& module, HostServices& services, zun::IServiceLocator* root,
                  Steps& steps) {
  FoundInCacheChannel channel;
  auto* tracer = Create<zun::ITracer>(module, services, steps, 0x16fafd30,
                                      "create a tracer for the DNS cache");
  if (!tracer) return;
  void* raw = nullptr;
  if (steps.Check("point it at a counting channel",
                  tracer->QueryInterface(zun::ITracerSettings::kIid, &raw))) {
    auto* settings = static_cast<zun::ITracerSettings*>(raw);
    // The tracer now points at a local object, which is why the channel is taken off again before
    // this function returns.
    settings->SetChannel(&channel);
    settings->SetMaxLevel(700);
    settings->Release();
  }
  TracedLocator locator(root, tracer);
  auto* registry = Service<zun::IRootFactoryRegistry>(root, steps, zun::IRootFactoryRegistry::kIid,
                                                      "get the root's factory registry");
  auto* services_registry = Service<zun::IServicesRegistry>(
      root, steps, zun::IServicesRegistry::kIid, "get the root's services registry");
  zun::IObjectFactory* resolvers = nullptr;
  zun::IForwardResolver* front = nullptr;
  // The cache traces through the road's tracer.
  zun::IDnsCache* cache = nullptr;
  zun::IObjectFactory* caches = nullptr;
  // A failed factory lookup leaves its code in made and skips CreateInstance, so the one step
  // below reports whichever call failed.
  zun::result_t made = module.get_factory(&locator, zun::class_ids::kDnsCache, &caches);
  if (zun::Succeeded(made)) made = caches->CreateInstance(&locator, zun::IDnsCache::kIid, &raw);
  if (steps.Check("create a DnsCache (0x89a14d89)", made)) cache = static_cast<zun::IDnsCache*>(raw);
  // The conditions run left to right and stop at the first failure, so nothing is registered
  // without both registries and a cache. A failed lookup of the resolver's factory is reported as
  // kNotImplemented, not with its own code.
  if (registry && services_registry && cache &&
      steps.Check("register the forward resolver's factory",
                  zun::Succeeded(module.get_factory(root, zun::class_ids::kForwardResolver, &resolvers))
                      ? registry->RegisterFactory(zun::class_ids::kForwardResolver, resolvers)
                      : zun::results::kNotImplemented) &&
      steps.Check("serve the DnsCache under 0x4bc2df50",
                  services_registry->RegisterServices(kCacheServiceKey, &zun::IDnsCache::kIid, 1,
                                                      cache))) {
    zun::IObjectFactory* fronts = nullptr;
    zun::result_t r = module.get_factory(&locator, zun::class_ids::kCachingResolvers, &fronts);
    // The front gets the road's locator, so it sees the counting tracer together with the root's
    // registrations, which must already be in place.
    if (zun::Succeeded(r)) r = fronts->CreateInstance(&locator, zun::IForwardResolver::kIid, &raw);
    if (steps.Check("create a caching forward front (0x6c3802c3)", r)) {
      front = static_cast<zun::IForwardResolver*>(raw);
      for (const char* step : {"resolve the literal 127.0.0.1", "resolve it again"}) {
        std::vector<zun::string_t> addresses;
        r = front->Resolve(zun::wstring_t(u"127.0.0.1"), nullptr, &addresses);
        if (zun::Succeeded(r) && (addresses.size() != 1 || addresses[0] != "127.0.0.1"))
          r = zun::results::kUnexpected;
        steps.Check(step, r);
      }
      // Exactly one hit over both passes is wanted: 0 means the second missed the cache, 2 that
      // the first already found an entry.
      steps.Check("the second answer came from the cache (\"dnscache\\tfound in cache\")",
                  channel.found() == 1 ? zun::results::kOk : zun::results::kNotFound);
      front->Release();
    }
    // Runs even when the front could not be made, since both registrations stand once this block
    // is entered; they are undone in reverse order.
    services_registry->UnregisterServices(kCacheServiceKey);
    registry->UnregisterFactory(zun::class_ids::kForwardResolver);
  }
  if (cache) cache->Release();
  if (services_registry) services_registry->Release();
  if (registry) registry->Release();
  if (void* settings = nullptr;
      zun::Succeeded(tracer->QueryInterface(zun::ITracerSettings::kIid, &settings))) {
    static_cast<zun::ITracerSettings*>(settings)->SetChannel(nullptr);
    static_cast<zun::ITracerSettings*>(settings)->Release();
  }
  tracer->Release();
  // The count starts at 0, so any other value means something still holds a pointer to a local
  // about to vanish. It covers the front and the factories too, as they were given the same
  // locator.
  steps.Check("the DNS cache let go of the road's locator",
              locator.refs() == 0 ? zun::results::kOk : zun::results::kUnexpected);
}

}  // namespace zunhost
