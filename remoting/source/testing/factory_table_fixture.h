// A proxy/stub factory table under test, made through its class's getter
// with a locator that has a real binary serializer; the fixture checks that
// every object and block is handed back.
#pragma once

#include <gtest/gtest.h>

#include "remoting/source/testing/remoting_services.h"
#include "zun/remoting/ps_factory.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/live_objects.h"
#include "zun/system/ps_factory_registry.h"

namespace zun::remoting::testing {

template <result_t (*kGetter)(IServiceLocator*, clsid_t, IObjectFactory**), clsid_t kClassId>
class FactoryTableFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    live_ = LiveObjects::Count();
    ASSERT_EQ(locator_.Start(), results::kOk);
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(kGetter(nullptr, kClassId, &factory), results::kOk);
    ASSERT_EQ(factory->CreateInstance(&locator_, IPSFactoryRegistry::kIid, table_.OutVoid()),
              results::kOk);
  }
  void TearDown() override {
    table_.reset();
    locator_.Stop();
    EXPECT_EQ(LiveObjects::Count(), live_);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }
  InterfacePtr<IPSFactory> Factory(iid_t iid) {
    InterfacePtr<IObject> object;
    EXPECT_EQ(table_->GetFactory(iid, object.Out()), results::kOk);
    InterfacePtr<IPSFactory> factory;
    if (object) object.As(factory);
    return factory;
  }

  RemotingLocator locator_;
  InterfacePtr<IPSFactoryRegistry> table_;
  std::uint32_t live_ = 0;
};

}  // namespace zun::remoting::testing
