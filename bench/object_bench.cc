// Creating, querying and releasing an object through its static factory,
// against std::make_shared of an equivalent class.
#include <benchmark/benchmark.h>

#include <memory>

#include "zun/rtl/static_factory.h"
#include "zun/rtl/testing/test_services.h"

namespace {

// Measures the life of a small counter object: create it, obtain its interface, call it once and
// let it go. Two variants go through zun's static factory, one built with a service locator and
// one without, and a std::shared_ptr variant is the yardstick. The factory is fetched once before
// each loop, so its lookup is not part of the time.
struct ICounter : zun::IObject {
  static constexpr zun::iid_t kIid = 0x2001;
  virtual int Next() = 0;
};

class Counter final : public zun::ServiceObject<Counter, ICounter> {
 public:
  // The factory passes on the locator given to CreateInstance, which is why this benchmark
  // supplies a TestLocator that outlives every counter.
  explicit Counter(zun::IServiceLocator* locator) : ServiceObject(locator) {}
  int Next() override { return ++value_; }

 private:
  int value_ = 0;
};

class HeapCounter final : public zun::HeapObject<HeapCounter, ICounter> {
 public:
  int Next() override { return ++value_; }

 private:
  int value_ = 0;
};

// The same payload for the peer, with the usual virtual destructor.
struct PlainCounter {
  virtual ~PlainCounter() = default;
  virtual int Next() { return ++value_; }
  int value_ = 0;
};

void BM_StaticFactoryServiceObject(benchmark::State& state) {
  zun::testing::TestLocator locator;
  zun::IObjectFactory* factory = zun::StaticFactory<Counter>::Get();
  for (auto _ : state) {
    void* out = nullptr;
    factory->CreateInstance(&locator, ICounter::kIid, &out);
    // The void pointer was filled for ICounter::kIid, so it must be cast back to exactly ICounter,
    // not to Counter.
    auto* counter = static_cast<ICounter*>(out);
    benchmark::DoNotOptimize(counter->Next());
    counter->Release();
  }
}
BENCHMARK(BM_StaticFactoryServiceObject);

void BM_StaticFactoryHeapObject(benchmark::State& state) {
  zun::IObjectFactory* factory = zun::StaticFactory<HeapCounter>::Get();
  for (auto _ : state) {
    void* out = nullptr;
    // HeapCounter takes no locator, so null is passed.
    factory->CreateInstance(nullptr, ICounter::kIid, &out);
    auto* counter = static_cast<ICounter*>(out);
    benchmark::DoNotOptimize(counter->Next());
    // Gives back the reference received from CreateInstance; without it every iteration would
    // leave an object behind.
    counter->Release();
  }
}
BENCHMARK(BM_StaticFactoryHeapObject);

void BM_MakeShared(benchmark::State& state) {
  for (auto _ : state) {
    // make_shared puts the object and its reference counts in one allocation.
    std::shared_ptr<PlainCounter> counter = std::make_shared<PlainCounter>();
    // A copy stands for the reference the query hands out.
    std::shared_ptr<PlainCounter> queried = counter;
    benchmark::DoNotOptimize(queried->Next());
  }
}
BENCHMARK(BM_MakeShared);

}  // namespace
