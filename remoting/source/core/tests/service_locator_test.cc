// The service locator's proxy (remote GetInterface) and stub.
#include "remoting/source/core/fixed_messages.h"
#include "remoting/source/core/service_locator_proxy.h"
#include "remoting/source/core/service_locator_stub.h"
#include "remoting/source/core/tests/core_fixture.h"

namespace zun::remoting::testing {
namespace {

using Bytes = ByteVector;
using LocatorTest = CoreTest;

// A locator whose answer and service are set independently, so that a test can pair a success code
// with no object or a positive code with one. It lives on the stack; reference counts are for
// checking only.
class FakeLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) override {
    ++calls;
    last_iid = iid;
    last_param = param;
    if (Failed(answer) || !service) {
      *out = nullptr;
      return answer;
    }
    // The caller owns this reference; the stub tests rely on it to see whether the stub gives it
    // back.
    service->AddRef();
    *out = service;
    return answer;
  }
  result_t answer = results::kOk;
  IObject* service = nullptr;
  int calls = 0;
  iid_t last_iid = 0;
  std::uint32_t last_param = 0;
};

// The request is two 32-bit words, low byte first: the interface id, then the parameter, so
// 0x01020304 is sent as 04 03 02 01.
TEST_F(LocatorTest, ProxyGetInterfaceSendsTwoWordsAndMakesAProxy) {
  auto remote = MakeProxy<RemoteServiceLocatorProxy, IServiceLocator>(kServiceLocatorHandle);
  FakeReceiver service;
  connection_.proxy_object = &service;
  connection_.reply = FixedReply(results::kFalse, 77);
  void* out = nullptr;
  // The remote success code, positive ones too, is the result.
  EXPECT_EQ(remote->GetInterface(IScheduleReceiver::kIid, 0x01020304, &out), results::kFalse);
  EXPECT_EQ(out, static_cast<IObject*>(&service));
  static_cast<IObject*>(out)->Release();
  ASSERT_EQ(connection_.sent.size(), 1u);
  EXPECT_EQ(connection_.sent[0].handle, kServiceLocatorHandle);
  EXPECT_EQ(connection_.sent[0].method, kGetInterfaceMethod);
  EXPECT_EQ(connection_.sent[0].request, (Bytes{0x21, 0x32, 0xfb, 0x34, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(connection_.proxy_requests[0].handle, 77u);
}

TEST_F(LocatorTest, ProxyGetInterfaceReplyOfFiveBytes) {
  auto remote = MakeProxy<RemoteServiceLocatorProxy, IServiceLocator>(kServiceLocatorHandle);
  // The result is complete and says success, but only one of the handle's eight bytes is there.
  // The length is judged before the result is used.
  connection_.reply = {0, 0, 0, 0, 1};
  void* out = &connection_;
  EXPECT_EQ(remote->GetInterface(0x10, 0, &out), kReplyUnusable);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(Lines(500).size(), 1u);
  EXPECT_EQ(Lines(500)[0],
            "ZUN remoting: GetInterface reply is too short. Received 5 bytes of "
            "12expected.");
}

// The handle 12 in the reply is ignored, because a negative result decides the call: the remote
// code goes to the caller and the table is not asked.
TEST_F(LocatorTest, ProxyGetInterfaceNegativeResultMakesNoProxy) {
  auto remote = MakeProxy<RemoteServiceLocatorProxy, IServiceLocator>(kServiceLocatorHandle);
  connection_.reply = FixedReply(results::kNoInterface, 12);
  void* out = nullptr;
  EXPECT_EQ(remote->GetInterface(0x10, 0, &out), results::kNoInterface);
  EXPECT_TRUE(connection_.proxy_requests.empty());
}

// Handle 0 stands for no object. A success that brings none would leave the caller with a null
// pointer and a good result, so it is turned into kReplyUnusable without asking the table.
TEST_F(LocatorTest, ProxyGetInterfaceSuccessWithoutHandleIsUnusable) {
  auto remote = MakeProxy<RemoteServiceLocatorProxy, IServiceLocator>(kServiceLocatorHandle);
  connection_.reply = FixedReply(results::kOk, 0);
  void* out = nullptr;
  EXPECT_EQ(remote->GetInterface(0x10, 0, &out), kReplyUnusable);
  EXPECT_TRUE(connection_.proxy_requests.empty());
}

TEST_F(LocatorTest, ProxyGetInterfaceWithoutAProxyIsTraced) {
  auto remote = MakeProxy<RemoteServiceLocatorProxy, IServiceLocator>(kServiceLocatorHandle);
  connection_.create_proxy_result = results::kNoInterface;
  connection_.reply = FixedReply(results::kOk, 5);
  void* out = nullptr;
  EXPECT_EQ(remote->GetInterface(0x10, 0, &out), kReplyUnusable);
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting: GetInterface method of a remote service locator cannot create a proxy "
            "object for the requested interface. iid = 16, handle = 5");
}

// Unlike the proxy of an ordinary interface, this one does not forward QueryInterface. It knows
// its own ids, refuses others locally and sends nothing.
TEST_F(LocatorTest, ProxyAnswersQueriesItself) {
  auto remote = MakeProxy<RemoteServiceLocatorProxy, IServiceLocator>(kServiceLocatorHandle);
  void* out = nullptr;
  EXPECT_EQ(remote->QueryInterface(IServiceLocator::kIid, &out), results::kOk);
  EXPECT_EQ(out, remote.get());
  // Balances the reference taken by the successful query, since out is a raw pointer.
  remote->Release();
  EXPECT_EQ(remote->QueryInterface(0x10, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(connection_.sent.empty());
  EXPECT_EQ(static_cast<RemoteServiceLocatorProxy*>(remote.get())->Unsupported(),
            results::kNotSupported);
}

// The path is request, target, registration, reply. The target hands out a counted reference, the
// stub registers the object and then drops that reference; as the scripted table takes none, the
// count ends at 0.
TEST_F(LocatorTest, StubGetInterfaceRegistersTheServiceAndReleasesIt) {
  FakeLocator target;
  FakeReceiver service;
  target.service = &service;
  auto stub = MakeStub<RemoteServiceLocatorStub>(&target);
  // The first word is the receiver's interface id 0x34fb3221, the second the parameter 9.
  const std::uint8_t request[8] = {0x21, 0x32, 0xfb, 0x34, 9, 0, 0, 0};
  Bytes reply;
  EXPECT_EQ(stub->Invoke(kGetInterfaceMethod, request, 8, &reply, &connection_), results::kOk);
  EXPECT_EQ(target.last_iid, IScheduleReceiver::kIid);
  EXPECT_EQ(target.last_param, 9u);
  EXPECT_EQ(reply, FixedReply(results::kOk, 40));
  ASSERT_EQ(connection_.registered.size(), 1u);
  EXPECT_EQ(service.refs(), 0u);
}

// A failed registration is the result of Invoke itself, unlike a failure of the target, which
// travels inside the reply. The reference from the target must be dropped on this path as well.
TEST_F(LocatorTest, StubFailedRegistrationReleasesTheService) {
  FakeLocator target;
  FakeReceiver service;
  target.service = &service;
  connection_.register_result = results::kOutOfMemory;
  auto stub = MakeStub<RemoteServiceLocatorStub>(&target);
  const std::uint8_t request[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  Bytes reply;
  EXPECT_EQ(stub->Invoke(kGetInterfaceMethod, request, 8, &reply, &connection_),
            results::kOutOfMemory);
  EXPECT_EQ(service.refs(), 0u);
  EXPECT_EQ(Lines(500).back(), "Failed to register stub, res = -2147483583, iid = 1");
}

// Two results are kept apart: Invoke returns kOk because the call was carried out, and the reply
// holds what the target answered. With kFalse the target does hand out a service, but it is not
// registered, the handle is 0 and the reference is still released.
TEST_F(LocatorTest, StubRegistersOnlyAnExactZero) {
  FakeLocator target;
  FakeReceiver service;
  target.service = &service;
  target.answer = results::kFalse;
  auto stub = MakeStub<RemoteServiceLocatorStub>(&target);
  const std::uint8_t request[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  Bytes reply;
  EXPECT_EQ(stub->Invoke(kGetInterfaceMethod, request, 8, &reply, &connection_), results::kOk);
  EXPECT_EQ(reply, FixedReply(results::kFalse, 0));
  EXPECT_TRUE(connection_.registered.empty());
  EXPECT_EQ(service.refs(), 0u);

  target.answer = results::kNotFound;
  EXPECT_EQ(stub->Invoke(kGetInterfaceMethod, request, 8, &reply, &connection_), results::kOk);
  EXPECT_EQ(reply, FixedReply(results::kNotFound, 0));
}

TEST_F(LocatorTest, StubRefusesARequestThatIsNotTwoWords) {
  FakeLocator target;
  auto stub = MakeStub<RemoteServiceLocatorStub>(&target);
  // 7 and 9 lie on either side of the required 8 bytes, so the size must match exactly: longer
  // requests are refused, not cut. The target is not called for any of them.
  for (std::uint32_t size : {0u, 4u, 7u, 9u, 12u}) {
    std::unique_ptr<std::uint8_t[]> request(new std::uint8_t[size + 1]());
    Bytes reply;
    EXPECT_EQ(stub->Invoke(kGetInterfaceMethod, request.get(), size, &reply, &connection_),
              kCallFailed);
  }
  EXPECT_EQ(target.calls, 0);
}

TEST_F(LocatorTest, StubAnswersQueryInterfaceAndNothingElse) {
  FakeLocator target;
  auto stub = MakeStub<RemoteServiceLocatorStub>(&target);
  // These bytes are 0x84b5bc07, low byte first, which is the 2226502663 that the trace below names
  // as the interface.
  const std::uint8_t request[4] = {0x07, 0xbc, 0xb5, 0x84};
  Bytes reply;
  EXPECT_EQ(stub->Invoke(kQueryInterfaceMethod, request, 4, &reply, &connection_), results::kOk);
  EXPECT_EQ(reply, FixedReply(results::kOk, 40));
  EXPECT_EQ(connection_.registered[0].iid, IServiceLocator::kIid);
  // This stub has no ordinary methods, so even id 0 falls through to the special methods and is
  // unknown there.
  EXPECT_EQ(stub->Invoke(0, request, 4, &reply, &connection_), results::kMethodNotFound);
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, InvokeSpecialMethod: Unknown method id. methodId = 0, interface = "
            "2226502663");
  EXPECT_EQ(target.calls, 0);
}

}  // namespace
}  // namespace zun::remoting::testing
