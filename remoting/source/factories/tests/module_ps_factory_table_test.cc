// The module's proxy/stub factory table and the per-interface factories.
#include <gtest/gtest.h>

#include "remoting/source/factories/interface_ps_factory.h"
#include "remoting/source/factories/module_ps_factory_table.h"
#include "remoting/source/interfaces/carried_interfaces.h"
#include "remoting/source/testing/factory_table_fixture.h"
#include "remoting/source/testing/remoting_services.h"
#include "zun/remoting/disk_information.h"
#include "zun/rtl/live_objects.h"
#include "zun/source/system/ps_factory_registry_impl.h"
#include "zun/system/scheduler.h"
#include "zun/system/threads.h"

namespace zun::remoting::testing {
namespace {

using FactoryTableTest =
    FactoryTableFixture<&GetPSFactoryTableFactory, class_ids::kPSFactoryRegistry>;

TEST_F(FactoryTableTest, ServesTheTenInterfacesAndTheReceiver) {
  std::vector<iid_t> ids;
  ASSERT_EQ(table_->GetFactoryIds(&ids), results::kOk);
  std::vector<iid_t> expected{0x84b5bc07,
                              0x1daa4e9a,
                              0xef80ce2c,
                              0xc37cf79a,
                              0x9215f5ec,
                              0xba90afad,
                              0xbccf76d2,
                              0xf3c0101d,
                              0x9890be5d,
                              0xac667d1a,
                              IScheduleReceiver::kIid};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  // The fixed order of the ten.
  const auto& ten = ModulePSFactoryTable::kTableEntries;
  EXPECT_EQ(ten.front().id, IServiceLocator::kIid);
  EXPECT_EQ(ten[1].id, IScheduler::kIid);
  EXPECT_EQ(ten.back().id, IPhysicalDiskEnumerator::kIid);
  for (const PSInterfaceEntry* entry :
       {&kServiceLocatorEntry, &kSchedulerEntry, &kTaskHandleEntry, &kDiskPartitionEntry,
        &kDiskPartitionEnumeratorEntry, &kDiskInformationEntry, &kLogicalDriveEntry,
        &kLogicalDriveEnumeratorEntry, &kPhysicalDiskEntry, &kPhysicalDiskEnumeratorEntry,
        &kScheduleReceiverEntry}) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), entry->interface_id), ids.end());
    auto factory = Factory(entry->interface_id);
    EXPECT_TRUE(factory);
  }
}

TEST_F(FactoryTableTest, TheSameFactoryOnEveryRequest) {
  auto first = Factory(IPhysicalDiskEnumerator::kIid);
  auto second = Factory(IPhysicalDiskEnumerator::kIid);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
  InterfacePtr<IObject> none;
  EXPECT_EQ(table_->GetFactory(0x12345678, none.Out()), results::kNotFound);
}

TEST_F(FactoryTableTest, FactoryRefusesAnotherInterfaceAndMissingArguments) {
  auto factory = Factory(IScheduler::kIid);
  ASSERT_TRUE(factory);
  const std::uint32_t live = LiveObjects::Count();
  const int blocks = locator_.allocator.live_blocks();
  void* proxy = &live_;
  struct NoConnection final : zun::testing::StackObject<IObject> {
  } object;
  EXPECT_EQ(factory->CreateProxy(ITaskHandle::kIid, reinterpret_cast<RemoteConnection*>(&object), 5,
                                 &proxy),
            results::kNoInterface);
  EXPECT_EQ(proxy, nullptr);
  EXPECT_EQ(factory->CreateProxy(IScheduler::kIid, nullptr, 5, &proxy), results::kInvalidArgument);
  IStub* stub = nullptr;
  EXPECT_EQ(factory->CreateStub(ITaskHandle::kIid, &object, &stub), results::kNoInterface);
  EXPECT_EQ(factory->CreateStub(IScheduler::kIid, nullptr, &stub), results::kInvalidArgument);
  EXPECT_EQ(stub, nullptr);
  EXPECT_EQ(LiveObjects::Count(), live);
  EXPECT_EQ(locator_.allocator.live_blocks(), blocks);
}

TEST_F(FactoryTableTest, FactoryWithoutSerializerMakesNothing) {
  locator_.serve_serializer = false;
  auto factory = Factory(ITaskHandle::kIid);
  ASSERT_TRUE(factory);
  struct Target final : zun::testing::StackObject<IObject> {
  } object;
  IStub* stub = nullptr;
  EXPECT_EQ(factory->CreateStub(ITaskHandle::kIid, &object, &stub), results::kNoInterface);
  EXPECT_EQ(stub, nullptr);
  // Fetched once it is there, and then kept.
  locator_.serve_serializer = true;
  EXPECT_EQ(factory->CreateStub(ITaskHandle::kIid, &object, &stub), results::kOk);
  EXPECT_EQ(object.refs(), 1u);
  stub->Release();
  EXPECT_EQ(object.refs(), 0u);
}

TEST_F(FactoryTableTest, FactoriesCountAsLive) {
  const std::uint32_t before = LiveObjects::Count();
  InterfacePtr<IObject> made;
  ASSERT_EQ(InterfacePSFactory::Create(&locator_, kTaskHandleEntry, made.Out()), results::kOk);
  EXPECT_EQ(LiveObjects::Count(), before + 1);
  void* out = nullptr;
  EXPECT_EQ(made->QueryInterface(IPSFactory::kIid, &out), results::kOk);
  made->Release();
  EXPECT_EQ(made->QueryInterface(IPSFactoryRegistry::kIid, &out), results::kNoInterface);
  made.reset();
  EXPECT_EQ(LiveObjects::Count(), before);
}

TEST_F(FactoryTableTest, RegistryWarnsOfTablesThatServeTheSameIds) {
  services::PSFactoryRegistryImpl* registry = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &registry), results::kOk);
  auto holder = InterfacePtr<services::PSFactoryRegistryImpl>::Adopt(registry);
  InterfacePtr<IPSFactoryRegistry> second;
  IObjectFactory* factory = nullptr;
  GetPSFactoryTableFactory(nullptr, class_ids::kPSFactoryRegistry, &factory);
  ASSERT_EQ(factory->CreateInstance(&locator_, IPSFactoryRegistry::kIid, second.OutVoid()),
            results::kOk);
  EXPECT_EQ(registry->Register(table_.get()), results::kOk);
  EXPECT_EQ(registry->Register(second.get()), results::kOk);
  const std::string needle =
      " Factory id " + std::to_string(IScheduler::kIid) + " has already registred";
  int warnings = 0;
  for (const auto& line : locator_.tracer.lines())
    if (line.level == 500 &&
        line.text.find("zun::services::PSFactoryRegistryImpl::Register @0x") == 0 &&
        line.text.find(needle) != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 1);
  // The factory comes from the table registered first.
  InterfacePtr<IObject> found;
  ASSERT_EQ(registry->GetFactory(IScheduler::kIid, found.Out()), results::kOk);
  EXPECT_EQ(found.get(), Factory(IScheduler::kIid).get());
  EXPECT_EQ(registry->Unregister(second.get()), results::kOk);
  EXPECT_EQ(registry->Unregister(table_.get()), results::kOk);
}

}  // namespace
}  // namespace zun::remoting::testing
