// What the tests of the generated proxies and stubs share: the module's
// factory table behind a loopback connection, so that a proxy's bytes reach
// the stub of a fake object in this process, and helpers that export a fake
// and hand back a proxy of it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "remoting/source/factories/module_ps_factory_table.h"
#include "remoting/source/testing/loopback_connection.h"
#include "remoting/source/testing/remoting_services.h"
#include "zun/remoting/remoting_results.h"
#include "zun/rtl/live_objects.h"

namespace zun::remoting::testing {

inline ReceiverId Id(std::uint8_t first) {
  ReceiverId id;
  for (int i = 0; i < 16; ++i) id.bytes[i] = static_cast<std::uint8_t>(first + i);
  return id;
}

class InterfacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live_ = LiveObjects::Count();
    ASSERT_EQ(locator_.Start(), results::kOk);
    ModulePSFactoryTable* table = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &table), results::kOk);
    table_ = InterfacePtr<ModulePSFactoryTable>::Adopt(table);
    connection_ = std::make_unique<LoopbackConnection>(table_.get());
  }
  void TearDown() override {
    connection_->Clear();
    // The real objects go after their stubs.
    objects_.clear();
    EXPECT_EQ(connection_->refs(), 0u);
    connection_.reset();
    table_.reset();
    locator_.Stop();
    EXPECT_EQ(LiveObjects::Count(), live_);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  // A real object that lives until the stubs that call it are gone.
  template <class T>
  T& Make() {
    auto object = std::make_shared<T>();
    objects_.push_back(object);
    return *object;
  }

  template <class I>
  InterfacePtr<I> Export(I* object) {
    return connection_->Export(object);
  }
  template <class I>
  result_t Send(I* object, std::uint16_t method, const ByteVector& request, ByteVector* reply) {
    return connection_->Send(object, method, request, reply);
  }

  RemotingLocator locator_;
  InterfacePtr<ModulePSFactoryTable> table_;
  std::unique_ptr<LoopbackConnection> connection_;
  std::uint32_t live_ = 0;
  std::vector<std::shared_ptr<void>> objects_;
};

}  // namespace zun::remoting::testing
