// The proxy/stub factory table of class 0x3d9491cc and the getter that
// serves it with the module metainfo table.
#include <gtest/gtest.h>

#include <algorithm>

#include "remoting/source/factories/interface_ps_factory.h"
#include "remoting/source/network_ps/proxy_mail_metainfo_getter.h"
#include "remoting/source/network_ps/proxy_mail_ps_factory_table.h"
#include "remoting/source/network_ps/tests/network_fakes.h"
#include "remoting/source/testing/factory_table_fixture.h"
#include "remoting/source/testing/remoting_services.h"
#include "zun/remoting/module_metainfo_table.h"
#include "zun/remoting/ps_factory.h"
#include "zun/rtl/live_objects.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/system/scheduler.h"

namespace zun::remoting::testing {
namespace {

using ProxyMailTableTest =
    FactoryTableFixture<&GetProxyMailMetaInfoFactory, class_ids::kProxyMailPSFactoryTable>;

TEST_F(ProxyMailTableTest, ServesTheTwoInterfacesInItsOrder) {
  ASSERT_EQ(ProxyMailPSFactoryTable::kTableEntries.size(), 2u);
  EXPECT_EQ(ProxyMailPSFactoryTable::kTableEntries[0].id, 0x5488d38au);
  EXPECT_EQ(ProxyMailPSFactoryTable::kTableEntries[1].id, 0xdd4c14c3u);
  std::vector<iid_t> ids;
  ASSERT_EQ(table_->GetFactoryIds(&ids), results::kOk);
  EXPECT_EQ(ids, (std::vector<iid_t>{0x5488d38au, 0xdd4c14c3u}));

  // Each makes proxies and stubs of its own interface only.
  FakeMailSender sender;
  auto mail = Factory(IMailSender::kIid);
  ASSERT_TRUE(mail);
  IStub* stub = nullptr;
  EXPECT_EQ(mail->CreateStub(IProxyResolver::kIid, &sender, &stub), results::kNoInterface);
  ASSERT_EQ(mail->CreateStub(IMailSender::kIid, &sender, &stub), results::kOk);
  EXPECT_EQ(sender.refs(), 1u);
  stub->Release();
  EXPECT_EQ(sender.refs(), 0u);
}

TEST_F(ProxyMailTableTest, TheSameFactoryOnEveryRequestAndNoOtherInterface) {
  auto first = Factory(IProxyResolver::kIid);
  auto second = Factory(IProxyResolver::kIid);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
  InterfacePtr<IObject> none;
  EXPECT_EQ(table_->GetFactory(IScheduler::kIid, none.Out()), results::kNotFound);
  EXPECT_FALSE(none);
}

TEST_F(ProxyMailTableTest, AnswersItsThreeIdsAndRefusesOthers) {
  for (iid_t iid : {0u, IPSFactoryRegistry::kIid, IPSFactoryRegistry::kRegistryIid}) {
    void* out = nullptr;
    ASSERT_EQ(table_->QueryInterface(iid, &out), results::kOk) << std::hex << iid;
    EXPECT_EQ(out, static_cast<IPSFactoryRegistry*>(table_.get()));
    static_cast<IObject*>(out)->Release();
  }
  void* out = &live_;
  EXPECT_EQ(table_->QueryInterface(IPSFactory::kIid, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ProxyMailTableTest, TableCountsAsLiveWhileReferenced) {
  const std::uint32_t before = LiveObjects::Count();
  table_.reset();
  EXPECT_EQ(LiveObjects::Count(), before - 1);
}

TEST(ProxyMailMetaInfoGetterTest, ServesItsTwoClassesAndNothingElse) {
  IObjectFactory* table = nullptr;
  IObjectFactory* again = nullptr;
  IObjectFactory* metainfo = nullptr;
  ASSERT_EQ(GetProxyMailMetaInfoFactory(nullptr, 0x3d9491cc, &table), results::kOk);
  ASSERT_EQ(GetProxyMailMetaInfoFactory(nullptr, 0x3d9491cc, &again), results::kOk);
  ASSERT_EQ(GetProxyMailMetaInfoFactory(nullptr, 0xb25dc118, &metainfo), results::kOk);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table, again);
  EXPECT_NE(metainfo, nullptr);
  EXPECT_NE(metainfo, table);
  // Releasing a static factory leaves it usable.
  table->Release();
  table->Release();

  for (clsid_t other : {0x2839fb5eu, 0u, 0x87fb2816u, 0x621f0cf0u}) {
    IObjectFactory* factory = table;
    EXPECT_EQ(GetProxyMailMetaInfoFactory(nullptr, other, &factory), results::kNotImplemented);
    EXPECT_EQ(factory, nullptr);
  }
  EXPECT_EQ(GetProxyMailMetaInfoFactory(nullptr, 0x3d9491cc, nullptr), results::kInvalidArgument);
}

TEST(ProxyMailMetaInfoGetterTest, CreationAnswersTheAskedInterfaceOrRefuses) {
  RemotingLocator locator;
  IObjectFactory* factory = nullptr;
  ASSERT_EQ(GetProxyMailMetaInfoFactory(nullptr, 0xb25dc118, &factory), results::kOk);
  InterfacePtr<IMetaInfoRegistry> table;
  ASSERT_EQ(factory->CreateInstance(&locator, 0xa53230cb, table.OutVoid()), results::kOk);
  EXPECT_TRUE(table);
  void* out = &locator;
  EXPECT_EQ(factory->CreateInstance(&locator, IPSFactoryRegistry::kIid, &out),
            results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(GetProxyMailMetaInfoFactory(nullptr, 0x3d9491cc, &factory), results::kOk);
  EXPECT_EQ(factory->CreateInstance(&locator, IMetaInfoRegistry::kIid, &out),
            results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  table.reset();
  EXPECT_EQ(locator.outstanding(), 0u);
  EXPECT_EQ(locator.allocator.live_blocks(), 0);
}

TEST(ProxyMailMetaInfoGetterTest, CreationWithoutMemoryFailsCleanly) {
  RemotingLocator locator;
  locator.allocator.set_fail(true);
  IObjectFactory* factory = nullptr;
  for (clsid_t id : {0x3d9491ccu, 0xb25dc118u}) {
    ASSERT_EQ(GetProxyMailMetaInfoFactory(nullptr, id, &factory), results::kOk);
    void* out = &locator;
    EXPECT_EQ(factory->CreateInstance(&locator, 0, &out), results::kOutOfMemory) << std::hex << id;
    EXPECT_EQ(out, nullptr);
  }
  bool traced = false;
  for (const auto& line : locator.tracer.lines())
    traced |= line.text.find("Exception during object construction: bad allocation") == 0;
  EXPECT_TRUE(traced);
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::remoting::testing
