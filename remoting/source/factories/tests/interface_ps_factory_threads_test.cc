// A fresh factory used from several threads at once fetches the serializer
// and keeps exactly one reference to it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "remoting/source/factories/interface_ps_factory.h"
#include "remoting/source/interfaces/carried_interfaces.h"
#include "remoting/source/testing/remoting_services.h"
#include "zun/system/threads.h"

namespace zun::remoting::testing {
namespace {

TEST(InterfacePSFactoryThreads, SerializerIsFetchedOnce) {
  RemotingLocator locator;
  ASSERT_EQ(locator.Start(), results::kOk);
  IBinarySerializer* serializer = locator.serializer.get();
  const std::uint32_t base = serializer->AddRef() - 1;
  serializer->Release();
  for (int round = 0; round < 20; ++round) {
    InterfacePtr<IObject> made;
    ASSERT_EQ(InterfacePSFactory::Create(&locator, kTaskHandleEntry, made.Out()), results::kOk);
    InterfacePtr<IPSFactory> factory;
    ASSERT_EQ(made.As(factory), results::kOk);
    struct Target final : zun::testing::StackObject<IObject> {
    } target;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        IStub* stub = nullptr;
        if (Succeeded(factory->CreateStub(ITaskHandle::kIid, &target, &stub))) stub->Release();
      });
    }
    for (auto& thread : threads) thread.join();
    // The factory's one reference, besides the locator's own.
    EXPECT_EQ(serializer->AddRef() - 1, base + 1);
    serializer->Release();
    EXPECT_EQ(target.refs(), 0u);
  }
  locator.Stop();
}

}  // namespace
}  // namespace zun::remoting::testing
