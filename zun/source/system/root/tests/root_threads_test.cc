// The root and its registries from many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "serialization/source/serialization_factory.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/allocators_factory.h"
#include "zun/source/system/root/root_service_locator.h"
#include "zun/source/system/root/tests/root_test_support.h"
#include "zun/source/system/sync_objects/sync_objects_getter.h"
#include "zun/source/system/threads/threads_factory.h"
#include "zun/source/system/timer/timer_factory.h"
#include "zun/source/system/tracer.h"
#include "zun/system/timer.h"

namespace zun::services {
namespace {

using testing_root::kGetters;

constexpr int kThreads = 8;

// The first requests for ITimer come from eight threads at once, and they must end up with one and
// the same object.
TEST(RootThreads, OneTimerForEveryConcurrentFirstRequest) {
  void* out = nullptr;
  ASSERT_EQ(RootServiceLocator::Create(nullptr, kGetters, IServiceLocator::kIid, &out),
            results::kOk);
  // Adopt takes over the reference that Create returned, so the root goes away with this pointer.
  auto root = InterfacePtr<IServiceLocator>::Adopt(static_cast<IServiceLocator*>(out));
  // Sized before the threads start, so each thread writes its own element and needs no lock.
  std::vector<ITimer*> seen(kThreads, nullptr);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread counts itself in and waits until the count is 8, so no request starts before
      // every thread is running.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      void* timer = nullptr;
      if (Succeeded(root->GetInterface(ITimer::kIid, 0, &timer))) {
        seen[t] = static_cast<ITimer*>(timer);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (ITimer* timer : seen) {
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer, seen[0]);
    // Gives back the reference that one GetInterface call added.
    timer->Release();
  }
}

// Answers any interface id with itself and one more reference, so the count shows what is still
// held.
class Service final : public testing::StackObject<IObject> {
 public:
  result_t QueryInterface(iid_t, void** out) override {
    *out = this;
    AddRef();
    return results::kOk;
  }
};

TEST(RegistryThreads, LookupsRunBesideRegistrations) {
  ServicesRegistry registry(nullptr);
  ASSERT_EQ(registry.Initialise(), results::kOk);
  Service services[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Thread 3, for one, uses id 103 under key 4. Keys start at 1 because the registry refuses
      // key 0, and no two threads share an id or a key, so the results of a round do not depend on
      // the other threads.
      const std::uint32_t id = 100 + t;
      for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(registry.RegisterServices(t + 1, &id, 1, &services[t]), results::kOk);
        void* found = nullptr;
        ASSERT_EQ(registry.Lookup(id, 0, &found), results::kOk);
        EXPECT_EQ(found, &services[t]);
        services[t].Release();
        ASSERT_EQ(registry.UnregisterServices(t + 1), results::kOk);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const Service& s : services) EXPECT_EQ(s.refs(), 0u);
}

}  // namespace
}  // namespace zun::services
