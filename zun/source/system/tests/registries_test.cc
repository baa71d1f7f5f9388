/*
 * Tests the three root registries, for object factories, services and proxy factories, as plain
 * local objects. Each test fills a registry inside an inner scope and looks at reference counts
 * after the scope ends, which shows that destroying the registry gives back what it held.
 * Stack-based dummies serve as factories and services, so their counts stay readable. Bad
 * arguments come back as the unknown exception result from all three.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/check/internal_check.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/root_factory_registry.h"
#include "zun/source/system/root_ps_factory_registry.h"
#include "zun/source/system/services_registry.h"

namespace zun::services {
namespace {

int g_checks = 0;
void CountCheck(const char*, int) { ++g_checks; }

// Redirects internal check reports to a counter for its lifetime and restores the earlier hook
// afterwards, also when an assertion leaves the test early.
class CheckCounter {
 public:
  CheckCounter() : previous_(platform::SetInternalCheckHook(&CountCheck)) { g_checks = 0; }
  ~CheckCounter() { platform::SetInternalCheckHook(previous_); }

 private:
  platform::InternalCheckHook previous_;
};

class Factory final : public testing::StackObject<IObjectFactory> {
 public:
  // Leaves the out pointer alone; the tests here use a factory for its identity and reference
  // count and do not create anything with it.
  result_t CreateInstance(IServiceLocator*, iid_t, void**) override { return results::kOk; }
};

// Answers any interface id with itself and records which ids it was asked.
class Service final : public testing::StackObject<IObject> {
 public:
  result_t QueryInterface(iid_t iid, void** out) override {
    asked.push_back(iid);
    *out = this;
    AddRef();
    return results::kOk;
  }
  std::vector<iid_t> asked;
};

TEST(RootFactoryRegistry, Table) {
  CheckCounter checks;
  testing::TestAllocator allocator;
  Factory first, second;
  {
    RootFactoryRegistry registry(&allocator);
    ASSERT_EQ(registry.Initialise(), results::kOk);
    EXPECT_EQ(registry.RegisterFactory(5, &first), results::kOk);
    EXPECT_EQ(registry.RegisterFactory(5, &second), results::kAlreadyExists);
    EXPECT_EQ(first.refs(), 1u);
    // A refused registration must not take a reference, and the first factory stays in place.
    EXPECT_EQ(second.refs(), 0u);
    IObjectFactory* out = nullptr;
    ASSERT_EQ(registry.GetFactory(5, &out), results::kOk);
    EXPECT_EQ(out, &first);
    out->Release();
    EXPECT_EQ(registry.GetFactory(6, &out), results::kNotFound);
    EXPECT_EQ(registry.UnregisterFactory(6), results::kNotFound);
    EXPECT_EQ(registry.UnregisterFactory(6), results::kNotFound);
    // Both calls above fail alike, but the failed check they share is counted once.
    EXPECT_EQ(g_checks, 1);  // reported the first time only
    // Argument checks become 0x80000072.
    EXPECT_EQ(registry.RegisterFactory(0, &first), results::kUnknownException);
    EXPECT_EQ(registry.RegisterFactory(7, nullptr), results::kUnknownException);
    EXPECT_EQ(registry.GetFactory(5, nullptr), results::kUnknownException);
    EXPECT_EQ(registry.UnregisterFactory(0), results::kUnknownException);
    // The registry is not reference counted: both calls answer 0 and its lifetime is that of the
    // enclosing scope.
    EXPECT_EQ(registry.AddRef(), 0u);
    EXPECT_EQ(registry.Release(), 0u);
  }
  // Destroying the registry releases what it held and frees its storage.
  EXPECT_EQ(first.refs(), 0u);
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(allocator.refs(), 0u);
}

TEST(ServicesRegistry, Table) {
  testing::TestAllocator allocator;
  Service seven, two;
  {
    ServicesRegistry registry(&allocator);
    ASSERT_EQ(registry.Initialise(), results::kOk);
    const std::uint32_t ids_7[] = {3, 1};
    const std::uint32_t ids_2[] = {3};
    ASSERT_EQ(registry.RegisterServices(7, ids_7, 2, &seven), results::kOk);
    ASSERT_EQ(registry.RegisterServices(2, ids_2, 1, &two), results::kOk);
    // One reference for each interface id it was registered under, here 3 and 1.
    EXPECT_EQ(seven.refs(), 2u);

    void* out = nullptr;
    // Both services offer id 3. With service id 0 the caller names none and gets `two`, although
    // `seven` was registered first; naming 7 below selects `seven`.
    ASSERT_EQ(registry.Lookup(3, 0, &out), results::kOk);
    EXPECT_EQ(out, &two);
    two.Release();
    ASSERT_EQ(registry.Lookup(3, 7, &out), results::kOk);
    EXPECT_EQ(out, &seven);
    seven.Release();
    // Proves that neither registration nor the first lookup queried this service; the single entry
    // comes from the lookup that named it.
    EXPECT_EQ(seven.asked, std::vector<iid_t>{3});
    EXPECT_EQ(registry.Lookup(4, 0, &out), results::kNoInterface);
    // Service 2 offers just id 3. Naming it limits the search, so service 7, which does offer id
    // 1, is not tried.
    EXPECT_EQ(registry.Lookup(1, 2, &out), results::kNoInterface);

    EXPECT_EQ(registry.RegisterServices(7, ids_2, 1, &two), results::kAlreadyDone);
    // Still the one reference from service 2: the refused registration under the taken id 7 took
    // none.
    EXPECT_EQ(two.refs(), 1u);
    // Removing an unknown service id counts as success, unlike in the factory registry above.
    EXPECT_EQ(registry.UnregisterServices(99), results::kOk);
    EXPECT_EQ(registry.UnregisterServices(7), results::kOk);
    // Removal drops both references, for ids 3 and 1, at once.
    EXPECT_EQ(seven.refs(), 0u);
    EXPECT_EQ(registry.Lookup(1, 0, &out), results::kNoInterface);

    // An empty id list, a null service and a zero service id are each refused.
    EXPECT_EQ(registry.RegisterServices(5, ids_2, 0, &two), results::kUnknownException);
    EXPECT_EQ(registry.RegisterServices(5, ids_2, 1, nullptr), results::kUnknownException);
    EXPECT_EQ(registry.RegisterServices(0, ids_2, 1, &two), results::kUnknownException);
    EXPECT_EQ(registry.UnregisterServices(0), results::kUnknownException);
  }
  EXPECT_EQ(two.refs(), 0u);
  EXPECT_EQ(allocator.live_blocks(), 0);
}

TEST(RootPSFactoryRegistry, Table) {
  Service factory;
  {
    RootPSFactoryRegistry registry;
    EXPECT_EQ(registry.RegisterFactory(9, &factory), results::kOk);
    EXPECT_EQ(registry.RegisterFactory(9, &factory), results::kAlreadyDone);
    IObject* out = nullptr;
    ASSERT_EQ(registry.GetFactory(9, &out), results::kOk);
    EXPECT_EQ(out, &factory);
    out->Release();
    EXPECT_EQ(registry.GetFactory(8, &out), results::kNotFound);
    // This registry gives the same answer for removing an unknown id as for registering a taken
    // one.
    EXPECT_EQ(registry.UnregisterFactory(8), results::kAlreadyDone);
    EXPECT_EQ(registry.RegisterFactory(0, &factory), results::kUnknownException);
    // The list is optional: null is accepted and not treated as an argument error.
    EXPECT_EQ(registry.GetFactoryIds(nullptr), results::kOk);
    // It lists nothing, and says so: what the caller's list held is gone.
    std::vector<iid_t> ids{7, 9};
    EXPECT_EQ(registry.GetFactoryIds(&ids), results::kOk);
    EXPECT_TRUE(ids.empty());
    void* self = nullptr;
    EXPECT_EQ(registry.QueryInterface(IPSFactoryRegistry::kRegistryIid, &self), results::kOk);
    EXPECT_EQ(self, static_cast<IPSFactoryRegistry*>(&registry));
  }
  // Id 9 was never unregistered, so its reference was dropped when the registry was destroyed.
  EXPECT_EQ(factory.refs(), 0u);
}

}  // namespace
}  // namespace zun::services
