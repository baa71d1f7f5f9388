// The service locator of the other side (handle 1) through its proxy and
// stub: a service asked for there comes back as a proxy here.
#include "remoting/source/interfaces/carried_interfaces.h"
#include "remoting/source/interfaces/tests/fake_objects.h"
#include "remoting/source/interfaces/tests/interfaces_fixture.h"

namespace zun::remoting::testing {
namespace {

// A service lookup crosses the connection and is answered by a plain local object.
// OtherSideLocator is wrapped in a stub served under the service locator handle, and the proxy
// made for that handle on the same connection forwards GetInterface to it. The scheduler pointer
// has to be set before the lookup, because the matching branch calls through it. The fake's start
// counter then proves that the returned interface leads back to the original scheduler.
class OtherSideLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IScheduler::kIid) return scheduler->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  FakeScheduler* scheduler = nullptr;
};

using ServiceLocatorPsTest = InterfacesTest;

TEST_F(ServiceLocatorPsTest, ServiceOfTheOtherSideComesBackAsAProxy) {
  auto& scheduler = Make<FakeScheduler>();
  auto& other = Make<OtherSideLocator>();
  other.scheduler = &scheduler;
  // The other side serves its locator under handle 1.
  IStub* stub = nullptr;
  const StubCreationContext context{&locator_, &locator_.allocator, &locator_.tracer,
                                    locator_.serializer.get(), &other};
  ASSERT_EQ(kServiceLocatorEntry.create_stub(context, &stub), results::kOk);
  connection_->Serve(kServiceLocatorHandle, stub);
  // The reference from create_stub is given up once Serve has run, so the test keeps none of its
  // own.
  stub->Release();

  void* out = nullptr;
  ASSERT_EQ(connection_->CreateProxy(kServiceLocatorHandle, connection_.get(),
                                     IServiceLocator::kIid, &out),
            results::kOk);
  auto remote = InterfacePtr<IServiceLocator>::Adopt(static_cast<IServiceLocator*>(out));
  InterfacePtr<IScheduler> found;
  ASSERT_EQ(remote->GetInterface(IScheduler::kIid, 0, found.OutVoid()), results::kOk);
  EXPECT_EQ(found->StartScheduling(), results::kOk);
  EXPECT_EQ(scheduler.starts, 1);

  InterfacePtr<IObject> none;
  // The locator above matches no id but the scheduler's, so both the error code and the null
  // pointer must come back through the proxy.
  EXPECT_EQ(remote->GetInterface(ITaskHandle::kIid, 0, none.OutVoid()), results::kNoInterface);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace zun::remoting::testing
