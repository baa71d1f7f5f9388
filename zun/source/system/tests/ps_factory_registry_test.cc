/*
 * Tests two registries that map interface ids to proxy factories: a standalone one holding single
 * factories and creation tables, and one that adds whole registries as further tables behind its
 * own entries. Both fixtures use the same stack-based dummies and the same creation counter, which
 * each SetUp resets. Teardown drops the registries first and then expects every dummy's reference
 * count and the locator's count to be zero, so a test must release each factory it looks up.
 */
#include "zun/source/system/ps_factory_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "zun/rtl/testing/test_services.h"

namespace zun::services {
namespace {

// Its last Release does not delete it, so tests can read the reference count after the registry is
// gone.
class Dummy final : public testing::StackObject<IObject> {};

Dummy g_made;
int g_creations = 0;
// Counts its calls and hands out the same global object with a reference added, which the receiver
// has to release.
result_t MakeDummy(IServiceLocator*, IObject** out) {
  ++g_creations;
  *out = &g_made;
  g_made.AddRef();
  return results::kOk;
}
result_t FailToMake(IServiceLocator*, IObject** out) {
  *out = nullptr;
  return results::kNotReady;
}

class PSFactoryRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_creations = 0;
    StandalonePSFactoryRegistry* registry = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &registry), results::kOk);
    // CreateObject already gave one reference; Adopt takes it over without adding another, so the
    // reset in TearDown is the final release.
    registry_ = InterfacePtr<StandalonePSFactoryRegistry>::Adopt(registry);
  }
  void TearDown() override {
    // The registry holds references to its factories, so it must go before the counts are read.
    registry_.reset();
    EXPECT_EQ(factory_.refs(), 0u);
    EXPECT_EQ(g_made.refs(), 0u);
    EXPECT_EQ(locator_.outstanding(), 0u);
  }

  testing::TestLocator locator_;
  Dummy factory_;
  InterfacePtr<StandalonePSFactoryRegistry> registry_;
};

TEST_F(PSFactoryRegistryTest, RegistersLooksUpAndUnregisters) {
  EXPECT_EQ(registry_->RegisterFactory(7, &factory_), results::kOk);
  // A taken id is refused even when the factory is the same one.
  EXPECT_EQ(registry_->RegisterFactory(7, &factory_), results::kFound);
  EXPECT_EQ(registry_->RegisterFactory(0, &factory_), results::kInvalidArgument);
  EXPECT_EQ(registry_->RegisterFactory(8, nullptr), results::kInvalidArgument);
  IObject* found = nullptr;
  ASSERT_EQ(registry_->GetFactory(7, &found), results::kOk);
  EXPECT_EQ(found, &factory_);
  // A successful lookup adds a reference for the caller.
  found->Release();
  EXPECT_EQ(registry_->GetFactory(9, &found), results::kNotFound);
  // A miss clears the out pointer, which still held the factory from the lookup above.
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(registry_->UnregisterFactory(7), results::kOk);
  EXPECT_EQ(registry_->UnregisterFactory(7), results::kNotFound);
  EXPECT_EQ(factory_.refs(), 0u);
}

TEST_F(PSFactoryRegistryTest, TableEntriesAreMadeOnceOnFirstUse) {
  // Deliberately out of order, with one creator that fails and one that is null; registering them
  // succeeds all the same, as creators are not run until a lookup.
  const FactoryTableEntry table[] = {{30, &MakeDummy}, {10, &FailToMake}, {20, nullptr}};
  ASSERT_EQ(registry_->RegisterFactories(table, 3), results::kOk);
  EXPECT_EQ(g_creations, 0);
  for (int i = 0; i < 3; ++i) {
    IObject* found = nullptr;
    ASSERT_EQ(registry_->GetFactory(30, &found), results::kOk);
    EXPECT_EQ(found, &g_made);
    found->Release();
  }
  EXPECT_EQ(g_creations, 1);
  // The entry already present shows that ids are appended, not replaced. The table's 30, 10, 20
  // come out ascending after it.
  std::vector<iid_t> ids{99};
  ASSERT_EQ(registry_->GetFactoryIds(&ids), results::kOk);
  EXPECT_EQ(ids, (std::vector<iid_t>{99, 10, 20, 30}));
  IObject* found = nullptr;
  // A failing creator's own answer reaches the caller, while an entry without a creator gives an
  // invalid state.
  EXPECT_EQ(registry_->GetFactory(10, &found), results::kNotReady);
  EXPECT_EQ(registry_->GetFactory(20, &found), results::kInvalidState);
}

TEST_F(PSFactoryRegistryTest, TableWithATakenIdRegistersNothing) {
  ASSERT_EQ(registry_->RegisterFactory(20, &factory_), results::kOk);
  const FactoryTableEntry table[] = {{10, &MakeDummy}, {20, &MakeDummy}};
  EXPECT_EQ(registry_->RegisterFactories(table, 2), results::kFound);
  IObject* found = nullptr;
  // Id 10 precedes the clash at 20 in the table, yet it must not have been kept: a table is
  // registered as a whole or not at all.
  EXPECT_EQ(registry_->GetFactory(10, &found), results::kNotFound);
  // An id repeated within one table counts as a clash too, with nothing registered under it
  // before.
  const FactoryTableEntry twice[] = {{40, &MakeDummy}, {40, &MakeDummy}};
  EXPECT_EQ(registry_->RegisterFactories(twice, 2), results::kFound);
}

TEST_F(PSFactoryRegistryTest, AnswersItsRegistryIds) {
  for (iid_t iid : {0u, IPSFactoryRegistry::kIid, IPSFactoryRegistry::kRegistryIid}) {
    void* out = nullptr;
    ASSERT_EQ(registry_->QueryInterface(iid, &out), results::kOk) << std::hex << iid;
    // Compared after a cast to the interface, because a base class pointer may differ from the
    // object's address.
    EXPECT_EQ(out, static_cast<IPSFactoryRegistry*>(registry_.get()));
    registry_->Release();
  }
}

}  // namespace
}  // namespace zun::services

#include "zun/source/system/ps_factory_registry_impl.h"

namespace zun::services {
namespace {

// Sets up the combining registry next to a standalone one whose table makes id 30. The two start
// unconnected; a test joins them with Register.
class PSFactoryRegistryImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_creations = 0;
    PSFactoryRegistryImpl* impl = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &impl), results::kOk);
    impl_ = InterfacePtr<PSFactoryRegistryImpl>::Adopt(impl);
    StandalonePSFactoryRegistry* table = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &table), results::kOk);
    table_ = InterfacePtr<StandalonePSFactoryRegistry>::Adopt(table);
    const FactoryTableEntry entries[] = {{30, &MakeDummy}};
    ASSERT_EQ(table_->RegisterFactories(entries, 1), results::kOk);
  }
  void TearDown() override {
    impl_.reset();
    table_.reset();
    EXPECT_EQ(own_.refs(), 0u);
    EXPECT_EQ(g_made.refs(), 0u);
    EXPECT_EQ(locator_.outstanding(), 0u);
  }

  testing::TestLocator locator_;
  Dummy own_;
  InterfacePtr<PSFactoryRegistryImpl> impl_;
  InterfacePtr<StandalonePSFactoryRegistry> table_;
};

TEST_F(PSFactoryRegistryImplTest, OwnFactoriesFirstThenTablesInOrder) {
  ASSERT_EQ(impl_->Register(table_.get()), results::kOk);
  ASSERT_EQ(impl_->Register(table_.get()), results::kOk);  // not added twice
  ASSERT_EQ(impl_->RegisterFactory(7, &own_), results::kOk);
  IObject* found = nullptr;
  ASSERT_EQ(impl_->GetFactory(7, &found), results::kOk);
  EXPECT_EQ(found, &own_);
  found->Release();
  ASSERT_EQ(impl_->GetFactory(30, &found), results::kOk);
  EXPECT_EQ(found, &g_made);
  found->Release();
  // Neither the own factories nor the joined table know 31, so the search runs through both and
  // fails.
  EXPECT_EQ(impl_->GetFactory(31, &found), results::kNotFound);

  std::vector<iid_t> ids;
  ASSERT_EQ(impl_->GetFactoryIds(&ids), results::kOk);
  // Own id 7 comes first, then the table's 30, which appears once although the table was
  // registered twice.
  EXPECT_EQ(ids, (std::vector<iid_t>{7, 30}));

  // A clash with a table is traced, not refused; the registry's own id twice is.
  EXPECT_EQ(impl_->RegisterFactory(30, &own_), results::kOk);
  EXPECT_NE(locator_.tracer.last().find("has already registred"), std::string::npos);
  EXPECT_EQ(impl_->RegisterFactory(30, &own_), results::kFound);

  EXPECT_EQ(impl_->Unregister(table_.get()), results::kOk);
  // One removal is enough after two registrations, since the second added nothing.
  EXPECT_EQ(impl_->Unregister(table_.get()), results::kNotFound);
  EXPECT_EQ(impl_->UnregisterFactory(7), results::kOk);
  // Removes the registry's own entry for 30; the table that also had this id was taken out above.
  EXPECT_EQ(impl_->UnregisterFactory(30), results::kOk);
}

TEST_F(PSFactoryRegistryImplTest, AnswersBothInterfaces) {
  for (iid_t iid :
       {0u, IPSFactoryRegistry::kIid, IPSFactoryRegistry::kRegistryIid, IPSFactoryTables::kIid}) {
    void* out = nullptr;
    ASSERT_EQ(impl_->QueryInterface(iid, &out), results::kOk) << std::hex << iid;
    // Each successful query adds a reference, and TearDown's count would show one left behind.
    static_cast<IObject*>(out)->Release();
  }
}

}  // namespace
}  // namespace zun::services
