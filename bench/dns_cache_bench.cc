// A DNS cache hit (the lookup of a resolved name and the copy of its four
// address texts) from 1, 8 and 16 threads, against oneTBB's
// concurrent_hash_map holding the same vectors: each thread asks for a name
// of its own, and (OneName) every thread for the same name.
#include <benchmark/benchmark.h>
#include <tbb/concurrent_hash_map.h>

#include <functional>
#include <string_view>

#include "network_services/source/dns/dns_cache/dns_cache.h"
#include "zun/rtl/testing/test_services.h"

namespace {

using zun::string_t;
using zun::wstring_t;

// A tracer that takes no level, without shared state: the cache's trace
// lines cost what a disabled level costs.
class QuietTracer final : public zun::testing::StackObject<zun::ITracer> {
 public:
  // Leaves the buffer pointer unwritten, so a caller has to go by the result: kNotMatched means
  // that there is no record to fill or commit.
  zun::result_t BeginRecord(std::uint32_t, char**, std::uint32_t) override {
    return zun::results::kNotMatched;
  }
  zun::result_t CommitRecord(char*, std::uint32_t) override { return zun::results::kOk; }
};

class BenchLocator final : public zun::testing::StackObject<zun::IServiceLocator> {
 public:
  zun::result_t GetInterface(zun::iid_t iid, std::uint32_t, void** out) override {
    // The allocator and the tracer are handed out as members of this object, so the locator has to
    // outlive whatever was created with it. Other interface ids get a null pointer and
    // kNoInterface.
    if (iid == zun::IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == zun::ITracer::kIid) return tracer.QueryInterface(iid, out);
    *out = nullptr;
    return zun::results::kNoInterface;
  }
  zun::testing::TestAllocator allocator;
  QuietTracer tracer;
};

// Both caches are filled from this one vector, so a hit on either side copies the same four
// strings.
const std::vector<string_t> kAddresses{string_t("192.0.2.1"), string_t("192.0.2.2"),
                                       string_t("2001:db8::1"), string_t("2001:db8::2")};
const wstring_t kName(u"service.example.test");
constexpr int kNames = 64;

// Two letters after kName keep the names distinct: the first counts i modulo 26, the second the
// full rounds. 0 gives "aa", 27 gives "bb" and 63, the last one used, gives "lc".
wstring_t NameOf(int i) {
  wstring_t name(kName);
  name.push_back(static_cast<char16_t>(u'a' + i % 26));
  name.push_back(static_cast<char16_t>(u'a' + i / 26));
  return name;
}

struct Cache {
  Cache() {
    zun::CreateObject(&locator, &cache);
    cache->QueryInterface(zun::IResolverEvents::kIid, reinterpret_cast<void**>(&events));
    const zun::CacheQueryParameters query{{0, false, 0}, 0};
    std::vector<string_t> out;
    for (int i = 0; i < kNames; ++i) {
      // Nothing is stored for the name yet, so the result of this lookup is not looked at. The
      // answer then goes in under the same lookup parameters that CacheHit asks with; other values
      // there could turn its hits into misses.
      events->OnForwardResolution(NameOf(i), &query, &out);
      events->OnForwardResolved(NameOf(i), &query.lookup, kAddresses);
    }
  }
  BenchLocator locator;
  zun::network_services::dns::DnsCache* cache = nullptr;
  zun::IResolverEvents* events = nullptr;
};

// The first caller builds and fills the cache while other threads wait in the static's
// initialization. CacheHit calls this ahead of its loop, so the filling is not timed.
Cache& SharedCache() {
  static Cache cache;
  return cache;
}

// Each thread has its own name, query and output vector; the cache behind `events` is the only
// thing shared between the threads.
void CacheHit(benchmark::State& state, const wstring_t& name) {
  zun::IResolverEvents* events = SharedCache().events;
  const zun::CacheQueryParameters query{{0, false, 0}, 0};
  std::vector<string_t> out;
  for (auto _ : state) {
    if (events->OnForwardResolution(name, &query, &out) != zun::results::kOk) state.SkipWithError("miss");
    benchmark::DoNotOptimize(out.data());
  }
}

// With 16 threads the indices 0 to 15 give 16 different names, so no two threads ask for the same
// entry.
void BM_DnsCacheHit(benchmark::State& state) { CacheHit(state, NameOf(state.thread_index() % kNames)); }
// Wall-clock time is what shows waiting: a thread blocked on a lock uses no CPU time.
BENCHMARK(BM_DnsCacheHit)->Threads(1)->Threads(8)->Threads(16)->UseRealTime();

void BM_DnsCacheHitOneName(benchmark::State& state) { CacheHit(state, NameOf(0)); }
BENCHMARK(BM_DnsCacheHitOneName)->Threads(8)->Threads(16)->UseRealTime();

struct WideHash {
  // Hashes the characters through a view, which agrees with equal(): equal names must give equal
  // hashes, or find() would miss them.
  static std::size_t hash(const wstring_t& key) {
    return std::hash<std::u16string_view>()(key.view());
  }
  static bool equal(const wstring_t& a, const wstring_t& b) { return a == b; }
};
using TbbMap = tbb::concurrent_hash_map<wstring_t, std::vector<string_t>, WideHash>;

TbbMap& SharedMap() {
  // Filled inside the initializer, so no thread can see a map that holds only some of the names.
  static TbbMap map = [] {
    TbbMap m;
    for (int i = 0; i < kNames; ++i) m.insert({NameOf(i), kAddresses});
    return m;
  }();
  return map;
}

void MapHit(benchmark::State& state, const wstring_t& name) {
  TbbMap& map = SharedMap();
  std::vector<string_t> out;
  for (auto _ : state) {
    // The accessor holds a read lock on the element until the end of the iteration, so the copy
    // below is made under it. Readers of one name share that lock but still write to its state,
    // which is what the OneName run measures.
    TbbMap::const_accessor found;
    if (!map.find(found, name)) state.SkipWithError("miss");
    out = found->second;
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_TbbHashMapHit(benchmark::State& state) { MapHit(state, NameOf(state.thread_index() % kNames)); }
BENCHMARK(BM_TbbHashMapHit)->Threads(1)->Threads(8)->Threads(16)->UseRealTime();

void BM_TbbHashMapHitOneName(benchmark::State& state) { MapHit(state, NameOf(0)); }
BENCHMARK(BM_TbbHashMapHitOneName)->Threads(8)->Threads(16)->UseRealTime();

}  // namespace
