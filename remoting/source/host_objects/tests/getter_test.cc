// The getter of the host-object family: its own nine ids, foreign ids, and
// how it reaches the host's root.
#include <gtest/gtest.h>

#include "remoting/source/host_objects/file_io_proxy_getter.h"
#include "remoting/source/host_objects/host_root.h"
#include "remoting/source/host_objects/tests/host_doubles.h"
#include "zun/remoting/host_object_proxies.h"
#include "zun/rtl/live_objects.h"

namespace zun::remoting::testing {
namespace {

constexpr clsid_t kOwnIds[] = {0x621f0cf0, 0x75dbfb2a, 0x311e10a1, 0xd008f851, 0x20318c3d,
                               0x869ef196, 0x325e6bc8, 0x119ee611, 0x025856de};

// The interface each class is made for here.
iid_t InterfaceOf(clsid_t id) {
  switch (id) {
    case class_ids::kNfioFileFactory:
      return INfioFileFactory::kIid;
    case class_ids::kNfioHostFileFactory:
      return INfioHostFileFactory::kIid;
    case class_ids::kNfioObjectFactory:
      return INfioObjectFactory::kIid;
    default:
      return host::IHostObjectHolder::kIid;
  }
}

class GetterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetHostRootForTesting();
    live_ = LiveObjects::Count();
    provider_.root = &root_;
  }
  void TearDown() override {
    ForgetHostRootForTesting();
    EXPECT_EQ(LiveObjects::Count(), live_);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(provider_.refs(), 0u);
    EXPECT_EQ(locator_.base.allocator.live_blocks(), 0);
  }

  ScriptedRoot root_;
  RootProvider provider_;
  BridgeLocator locator_;
  std::uint32_t live_ = 0;
};

TEST_F(GetterTest, AForeignIdIsNotImplementedWithoutAskingTheLocator) {
  for (clsid_t id : {0u, 0x27c14243u, 0x12345678u, 0x3d9491ccu}) {
    IObjectFactory* factory = reinterpret_cast<IObjectFactory*>(1);
    EXPECT_EQ(GetFileIoProxyFactory(&locator_, id, &factory), results::kNotImplemented);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(GetFileIoProxyFactory(nullptr, id, &factory), results::kNotImplemented);
  }
  EXPECT_EQ(locator_.asks, 0);
  EXPECT_EQ(HostRootObject(), nullptr);
}

TEST_F(GetterTest, OwnIdsAnswerTheProvidersFailureWhileTheHostHasNone) {
  for (clsid_t id : kOwnIds) {
    IObjectFactory* factory = reinterpret_cast<IObjectFactory*>(1);
    EXPECT_EQ(GetFileIoProxyFactory(&locator_, id, &factory), results::kNoInterface);
    EXPECT_EQ(factory, nullptr);
    // A null locator is a failure, not a call.
    EXPECT_EQ(GetFileIoProxyFactory(nullptr, id, &factory), results::kInvalidArgument);
    EXPECT_EQ(factory, nullptr);
  }
  EXPECT_EQ(locator_.asks, 9);
  EXPECT_EQ(HostRootObject(), nullptr);
  locator_.provider = &provider_;
  provider_.answer = results::kAccessDenied;
  IObjectFactory* factory = nullptr;
  EXPECT_EQ(GetFileIoProxyFactory(&locator_, kOwnIds[0], &factory), results::kAccessDenied);
  EXPECT_EQ(HostRootObject(), nullptr);
}

TEST_F(GetterTest, TheRootIsFetchedOnceAndEveryOwnClassIsMade) {
  locator_.provider = &provider_;
  for (clsid_t id : kOwnIds) {
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetFileIoProxyFactory(&locator_, id, &factory), results::kOk) << std::hex << id;
    ASSERT_NE(factory, nullptr);
    IObjectFactory* again = nullptr;
    // Kept: later calls need no locator.
    ASSERT_EQ(GetFileIoProxyFactory(nullptr, id, &again), results::kOk);
    EXPECT_EQ(again, factory);
    void* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(&locator_, InterfaceOf(id), &object), results::kOk);
    ASSERT_NE(object, nullptr);
    static_cast<IObject*>(object)->Release();
    EXPECT_EQ(factory->CreateInstance(&locator_, 0x12345678, &object), results::kNoInterface);
    EXPECT_EQ(object, nullptr);
    factory->Release();
    again->Release();
  }
  EXPECT_EQ(provider_.calls, 1);
  EXPECT_EQ(HostRootObject(), &root_);
}

TEST_F(GetterTest, ARootlessProviderLeavesTheFactoriesUninitialised) {
  locator_.provider = &provider_;
  provider_.root = nullptr;
  InterfacePtr<IObjectFactory> factory;
  ASSERT_EQ(GetFileIoProxyFactory(&locator_, class_ids::kNfioObjectFactory, factory.Out()),
            results::kOk);
  InterfacePtr<INfioObjectFactory> objects;
  ASSERT_EQ(factory->CreateInstance(&locator_, INfioObjectFactory::kIid, objects.OutVoid()),
            results::kOk);
  InterfacePtr<IIO> io;
  EXPECT_EQ(objects->CreateObject(io.Out()), results::kNotInitialized);
}

}  // namespace
}  // namespace zun::remoting::testing
