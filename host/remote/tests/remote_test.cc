// The remote glue in one process: the module's table in a root's registry,
// the scheduler provider, and two sides of a connection over a socket pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "host/remote/proxy_stub_table.h"
#include "host/remote/scheduler_provider.h"
#include "host/remote/side.h"
#include "host/remote/tests/remote_test_support.h"
#include "zun/remoting/disk_information.h"
#include "zun/remoting/ps_factory.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/system/shutdown.h"
#include "zun/system/threads.h"

namespace zunhost::remote::testing {
namespace {

namespace results = zun::results;
using zun::iid_t;
using zun::InterfacePtr;
using zun::IPSFactoryRegistry;
using zun::IScheduler;

// Every interface the module's table carries.
constexpr iid_t kCarried[] = {zun::IServiceLocator::kIid,
                              IScheduler::kIid,
                              zun::ITaskHandle::kIid,
                              zun::IDiskPartition::kIid,
                              zun::IDiskPartitionEnumerator::kIid,
                              zun::IDiskInformation::kIid,
                              zun::ILogicalDrive::kIid,
                              zun::ILogicalDriveEnumerator::kIid,
                              zun::IPhysicalDisk::kIid,
                              zun::IPhysicalDiskEnumerator::kIid,
                              zun::IScheduleReceiver::kIid};

// Asks by kRegistryIid, the id under which a locator offers its registry; a new table is asked for
// by kIid instead.
InterfacePtr<IPSFactoryRegistry> RegistryOf(zun::IServiceLocator* root) {
  InterfacePtr<IPSFactoryRegistry> registry;
  EXPECT_EQ(root->GetInterface(IPSFactoryRegistry::kRegistryIid, 0, registry.OutVoid()),
            results::kOk);
  return registry;
}

// True only when the id has an entry and that entry also answers IPSFactory, so an object of some
// other kind under the id does not count.
bool Serves(IPSFactoryRegistry* registry, iid_t iid) {
  InterfacePtr<zun::IObject> factory;
  if (zun::Failed(registry->GetFactory(iid, factory.Out()))) return false;
  InterfacePtr<zun::remoting::IPSFactory> ps;
  return zun::Succeeded(factory.As(ps));
}

// Checks the tests for leaked objects. The count is taken when the fixture is built and compared
// when it is destroyed, after the locals of the test body are gone. A reference still held by
// then, such as an unbroken cycle between a root and its table, makes the test fail.
class RemoteGlueTest : public ::testing::Test {
 protected:
  ~RemoteGlueTest() override { EXPECT_EQ(zun::LiveObjects::Count(), live_before_); }

  const std::uint32_t live_before_ = zun::LiveObjects::Count();
};

TEST_F(RemoteGlueTest, TheTableGoesIntoTheRootRegistryAndOutAgain) {
  SideRoot side;
  ASSERT_EQ(side.Open(/*with_scheduler=*/false), results::kOk);
  ASSERT_TRUE(side.registration().registered());
  auto registry = RegistryOf(side.root());
  for (iid_t iid : kCarried) EXPECT_TRUE(Serves(registry.get(), iid)) << std::hex << iid;

  // One registration holds one table.
  EXPECT_EQ(RegisterProxyStubTable(side.root(), TableFactory(), &side.registration()),
            results::kInvalidArgument);
  // A second table's ids are served already: they keep the first one's
  // factories, and revoking the second takes none of them away.
  InterfacePtr<zun::IObject> first;
  // Kept to compare with the entry found after the second table has come and gone.
  ASSERT_EQ(registry->GetFactory(IScheduler::kIid, first.Out()), results::kOk);
  ProxyStubRegistration second;
  // Succeeds although the ids are served already: RegisterProxyStubTable skips a taken id and does
  // not treat it as a failure.
  ASSERT_EQ(RegisterProxyStubTable(side.root(), TableFactory(), &second), results::kOk);
  second.Revoke();
  EXPECT_FALSE(second.registered());
  InterfacePtr<zun::IObject> still;
  ASSERT_EQ(registry->GetFactory(IScheduler::kIid, still.Out()), results::kOk);
  EXPECT_EQ(still, first);

  // The second call finds the registration empty and must do no harm. After that the registry may
  // serve none of the table's ids.
  side.registration().Revoke();
  side.registration().Revoke();
  for (iid_t iid : kCarried) EXPECT_FALSE(Serves(registry.get(), iid)) << std::hex << iid;
}

TEST_F(RemoteGlueTest, RegistrationRefusesMissingArguments) {
  SideRoot side;
  ASSERT_EQ(side.Open(false), results::kOk);
  side.registration().Revoke();
  // The refused calls share this registration, and a refusal must leave it empty; the last call
  // gets no registration at all.
  ProxyStubRegistration registration;
  EXPECT_EQ(RegisterProxyStubTable(nullptr, TableFactory(), &registration),
            results::kInvalidArgument);
  EXPECT_EQ(RegisterProxyStubTable(side.root(), nullptr, &registration), results::kInvalidArgument);
  EXPECT_EQ(RegisterProxyStubTable(side.root(), TableFactory(), nullptr),
            results::kInvalidArgument);
  EXPECT_FALSE(registration.registered());
}

// A registry that keeps whole tables, as the framework's registry service
// does, behind a locator of test services.
class TablesRegistry final
    : public zun::HeapObject<TablesRegistry, IPSFactoryRegistry, zun::IPSFactoryTables> {
 public:
  // Answers with a failure, so a registration that went factory by factory instead of through
  // Register could not pass the test.
  result_t RegisterFactory(iid_t, zun::IObject*) noexcept override {
    return results::kNotImplemented;
  }
  result_t UnregisterFactory(iid_t) noexcept override { return results::kNotImplemented; }
  result_t GetFactory(iid_t, zun::IObject**) noexcept override { return results::kNotFound; }
  result_t GetFactoryIds(std::vector<iid_t>*) noexcept override { return results::kOk; }
  // Holds a reference to the table until Unregister, unless `refusal` has been set to a failure.
  result_t Register(IPSFactoryRegistry* table) noexcept override {
    if (zun::Failed(refusal)) return refusal;
    tables.emplace_back(table);
    return results::kOk;
  }
  result_t Unregister(IPSFactoryRegistry* table) noexcept override {
    // The raw pointer is wrapped to compare it with the stored ones; the temporary takes a
    // reference and drops it again.
    auto it = std::find(tables.begin(), tables.end(), InterfacePtr<IPSFactoryRegistry>(table));
    if (it == tables.end()) return results::kNotFound;
    tables.erase(it);
    return results::kOk;
  }

  std::vector<InterfacePtr<IPSFactoryRegistry>> tables;
  // A test sets this to a failure code to make Register turn a table away.
  result_t refusal = results::kOk;
};

// Answers the registry's id with a TablesRegistry and passes other requests on to plain test
// services.
class TablesLocator final : public zun::testing::StackObject<zun::IServiceLocator> {
 public:
  // Adopt takes over the reference the new object starts with. Wrapping the pointer the usual way
  // would add a second one, and the registry would outlive the locator.
  TablesLocator() : registry(InterfacePtr<TablesRegistry>::Adopt(new TablesRegistry())) {}
  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) override {
    if (iid != IPSFactoryRegistry::kRegistryIid) return services.GetInterface(iid, param, out);
    // The caller receives a reference of its own. The cast that follows picks which of the
    // object's interface bases to hand out, since `out` carries no type.
    registry->AddRef();
    *out = static_cast<IPSFactoryRegistry*>(registry.get());
    return results::kOk;
  }

  zun::testing::TestLocator services;
  InterfacePtr<TablesRegistry> registry;
};

TEST_F(RemoteGlueTest, ARegistryThatKeepsTablesGetsTheWholeTable) {
  TablesLocator locator;
  {
    // Lives in an inner block so that it is gone before the references are counted at the end of
    // the test.
    ProxyStubRegistration registration;
    ASSERT_EQ(RegisterProxyStubTable(&locator, TableFactory(), &registration), results::kOk);
    ASSERT_EQ(locator.registry->tables.size(), 1u);
    EXPECT_EQ(locator.registry->tables[0].get(), registration.table());
    registration.Revoke();
    EXPECT_TRUE(locator.registry->tables.empty());

    // From here on Register fails. RegisterProxyStubTable must pass that code on and leave the
    // caller's registration, empty since Revoke, as it was.
    locator.registry->refusal = results::kInvalidState;
    EXPECT_EQ(RegisterProxyStubTable(&locator, TableFactory(), &registration),
              results::kInvalidState);
    EXPECT_FALSE(registration.registered());
  }
  locator.registry.reset();
  // The registration and its table are gone by now, so neither the locator nor the services behind
  // it may have a reference left outside.
  EXPECT_EQ(locator.refs() + locator.services.outstanding(), 0u);
}

// ---- The scheduler provider ----

TEST_F(RemoteGlueTest, TheProviderMakesOneSchedulerOnDemandAndShutsItDown) {
  SideRoot side;
  ASSERT_EQ(side.Open(/*with_scheduler=*/true), results::kOk);
  // Made on the first request through the root, which asks its locators;
  // the scheduler's construction asks the root for its services meanwhile.
  InterfacePtr<IScheduler> first, second, direct;
  ASSERT_EQ(side.root()->GetInterface(IScheduler::kIid, 0, first.OutVoid()), results::kOk);
  ASSERT_EQ(side.root()->GetInterface(IScheduler::kIid, 0, second.OutVoid()), results::kOk);
  // Asked directly, without the root in between, the provider must give the same object; the
  // comparisons show that one scheduler answers all three requests.
  ASSERT_EQ(side.provider()->GetInterface(IScheduler::kIid, 0, direct.OutVoid()), results::kOk);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, direct);
  // Starts out non-null, so that finding null afterwards proves the provider wrote to it.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(side.provider()->GetInterface(zun::ITaskHandle::kIid, 0, &other),
            results::kNoInterface);
  EXPECT_EQ(other, nullptr);

  InterfacePtr<zun::IShutdown> stop;
  ASSERT_EQ(InterfacePtr<zun::IServiceLocator>(side.provider()).As(stop), results::kOk);
  EXPECT_EQ(stop->Shutdown(), results::kOk);
  // `first` still holds the scheduler, so the object is alive to answer. The code shows that the
  // provider shut it down and did not just let go of it.
  EXPECT_EQ(first->StartScheduling(), results::kInvalidState);
  second.reset();
  // A provider that has been shut down refuses the request and does not make a second scheduler.
  EXPECT_EQ(side.provider()->GetInterface(IScheduler::kIid, 0, second.OutVoid()),
            results::kInvalidState);
  // Once shut_down_ is set, a repeated Shutdown returns success at once.
  EXPECT_EQ(stop->Shutdown(), results::kOk);
}

TEST_F(RemoteGlueTest, TheProvidersLastReleaseShutsTheSchedulerDown) {
  SideRoot side;
  ASSERT_EQ(side.Open(true), results::kOk);
  InterfacePtr<zun::IServiceLocator> provider;  // not added to the root
  ASSERT_EQ(CreateSchedulerProvider(side.root(), SchedulerFactory(), provider.Out()), results::kOk);
  InterfacePtr<IScheduler> scheduler;
  ASSERT_EQ(provider->GetInterface(IScheduler::kIid, 0, scheduler.OutVoid()), results::kOk);
  // Works while the provider lives, so the refusal further down can be put down to the provider's
  // release.
  EXPECT_EQ(scheduler->StartScheduling(), results::kOk);
  // This is the last reference: the provider's destructor calls Shutdown, which shuts the
  // scheduler down. The test's own reference keeps the scheduler object alive for the next call.
  provider.reset();
  EXPECT_EQ(scheduler->StopScheduling(), results::kInvalidState);
}

// Fails as often as told, then makes what the scheduler's factory makes.
class FailingFactory final : public zun::testing::StackObject<zun::IObjectFactory> {
 public:
  // With `failures` at 1 the first call is refused and the second is passed on, which leaves
  // `calls` at 2.
  result_t CreateInstance(zun::IServiceLocator* locator, iid_t iid, void** out) override {
    ++calls;
    if (failures > 0) {
      --failures;
      *out = nullptr;
      return results::kOutOfMemory;
    }
    return SchedulerFactory()->CreateInstance(locator, iid, out);
  }
  int failures = 1;
  int calls = 0;
};

TEST_F(RemoteGlueTest, AFailedCreationIsAnsweredAndTriedAgain) {
  SideRoot side;
  ASSERT_EQ(side.Open(true), results::kOk);
  // Declared outside the inner block because the provider holds a counted reference to this stack
  // object. The provider has to go first, and the count of 0 at the end confirms that it let go.
  FailingFactory factory;
  {
    InterfacePtr<zun::IServiceLocator> provider;
    ASSERT_EQ(CreateSchedulerProvider(side.root(), &factory, provider.Out()), results::kOk);
    InterfacePtr<IScheduler> scheduler;
    EXPECT_EQ(provider->GetInterface(IScheduler::kIid, 0, scheduler.OutVoid()),
              results::kOutOfMemory);
    EXPECT_FALSE(scheduler);
    // The failure was not remembered and scheduler_ stayed empty, so the same request reaches the
    // factory again and now succeeds.
    EXPECT_EQ(provider->GetInterface(IScheduler::kIid, 0, scheduler.OutVoid()), results::kOk);
    EXPECT_TRUE(scheduler);
    EXPECT_EQ(factory.calls, 2);
  }
  EXPECT_EQ(factory.refs(), 0u);
}

TEST_F(RemoteGlueTest, ProviderAndSideRefuseMissingArguments) {
  SideRoot side;
  ASSERT_EQ(side.Open(false), results::kOk);
  // Non-null at first, so that the null seen after the refused call must come from
  // CreateSchedulerProvider itself.
  zun::IServiceLocator* provider = reinterpret_cast<zun::IServiceLocator*>(1);
  EXPECT_EQ(CreateSchedulerProvider(nullptr, SchedulerFactory(), &provider),
            results::kInvalidArgument);
  EXPECT_EQ(provider, nullptr);
  EXPECT_EQ(CreateSchedulerProvider(side.root(), nullptr, &provider), results::kInvalidArgument);
  EXPECT_EQ(CreateSchedulerProvider(side.root(), SchedulerFactory(), nullptr),
            results::kInvalidArgument);

  transport::SeqPacketSocket mine, theirs;
  ASSERT_EQ(transport::SeqPacketSocket::Pair(&mine, &theirs), results::kOk);
  transport::Connection* connection = nullptr;
  // The socket is passed by value, so `mine` is given up even though the call is refused. The next
  // call therefore tests a socket that was empty from the start.
  EXPECT_EQ(StartSide(nullptr, std::move(mine), &connection), results::kInvalidArgument);
  EXPECT_EQ(StartSide(side.root(), transport::SeqPacketSocket(), &connection),
            results::kInvalidArgument);
  EXPECT_EQ(connection, nullptr);
  zun::IServiceLocator* locator = nullptr;
  EXPECT_EQ(GetRemoteLocator(nullptr, &locator), results::kInvalidArgument);
  // Connection and output are both null here; the output is tested first, so the call is refused
  // before the connection matters.
  EXPECT_EQ(GetRemoteService(nullptr, IScheduler::kIid, nullptr), results::kInvalidArgument);
}

TEST_F(RemoteGlueTest, ASideNeedsTheTableFirst) {
  SideRoot side;
  ASSERT_EQ(side.Open(false), results::kOk);
  // Open has registered the table already, so it is taken out again to get a root whose registry
  // cannot serve the connection.
  side.registration().Revoke();
  transport::SeqPacketSocket mine, theirs;
  ASSERT_EQ(transport::SeqPacketSocket::Pair(&mine, &theirs), results::kOk);
  // No factory for the locator's stub (handle 1).
  EXPECT_EQ(side.Connect(std::move(mine)), results::kNotFound);
  EXPECT_EQ(side.connection(), nullptr);
}

// ---- Two sides in one process ----

TEST_F(RemoteGlueTest, ASideReachesThePeersSchedulerThroughItsLocator) {
  // `a` is opened without a scheduler and `b` with one, so a scheduler that `a` reaches through
  // the connection has to be the one of `b`.
  SideRoot a, b;
  ASSERT_EQ(a.Open(false), results::kOk);
  ASSERT_EQ(b.Open(true), results::kOk);
  transport::SeqPacketSocket mine, theirs;
  ASSERT_EQ(transport::SeqPacketSocket::Pair(&mine, &theirs), results::kOk);
  ASSERT_EQ(a.Connect(std::move(mine)), results::kOk);
  ASSERT_EQ(b.Connect(std::move(theirs)), results::kOk);

  InterfacePtr<zun::IServiceLocator> locator;
  ASSERT_EQ(GetRemoteLocator(a.connection(), locator.Out()), results::kOk);
  InterfacePtr<IScheduler> scheduler;
  // The request travels to the root of `b`, whose provider makes the scheduler on demand; what
  // arrives here is a proxy for it.
  ASSERT_EQ(locator->GetInterface(IScheduler::kIid, 0, scheduler.OutVoid()), results::kOk);
  auto receiver = InterfacePtr<Receiver>::Adopt(new Receiver());
  zun::ReceiverId id;
  id.bytes[0] = 1;
  // The receiver lives on the side of `a`, so this call sends an interface the other way. The id
  // list read back must then hold just this one id.
  ASSERT_EQ(scheduler->AttachReceiver(id, receiver.get()), results::kOk);
  std::vector<zun::ReceiverId> ids;
  ASSERT_EQ(scheduler->GetReceiverIds(&ids), results::kOk);
  EXPECT_EQ(ids, std::vector<zun::ReceiverId>{id});
  // Detached while the connection can still carry the call, so that the scheduler of `b` lets go
  // of the receiver before the sides close.
  ASSERT_EQ(scheduler->DetachReceiver(id), results::kOk);
  // The proxies are released before the connection under them is closed. The fixture's count of
  // live objects is compared only after both sides are gone.
  scheduler.reset();
  locator.reset();
  a.Close();
  b.Close();
}

}  // namespace
}  // namespace zunhost::remote::testing
