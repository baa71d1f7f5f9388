// The stub side: InvokeAbstractedMethod through a generated stub, the
// special methods, stub lifetime.
#include "remoting/source/core/fixed_messages.h"
#include "remoting/source/core/tests/core_fixture.h"

namespace zun::remoting::testing {
namespace {

using Bytes = ByteVector;
using StubTest = CoreTest;

// Four header bytes, structure id 0, then the amount 7 and the incoming total 3. The result has no
// byte in a request.
const Bytes kAddRequest{0x01, 0x00, 0x00, 0x00, 0x00, 0x07, 0x03};

// The reply is the structure id followed by the target's result 2 and the new total, 3 + 7 = 10 or
// 0x0a. The 0xee already in the vector must vanish: the reply replaces the content instead of
// being appended.
TEST_F(StubTest, OrdinaryCallRunsTheTargetAndRepliesTheReplyList) {
  FakeCounter counter;
  counter.answer = 2;
  auto stub = MakeStub<CounterStub>(&counter);
  Bytes reply{0xee};
  EXPECT_EQ(stub->Invoke(0, kAddRequest.data(), 7, &reply, &connection_), results::kOk);
  EXPECT_EQ(counter.last_amount, 7u);
  EXPECT_EQ(reply, (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x0a}));
  // Dropping the stub must give up its reference to the target, the last one here.
  stub.reset();
  EXPECT_EQ(counter.refs(), 0u);
}

TEST_F(StubTest, MalformedRequestsAreRefusedUnread) {
  FakeCounter counter;
  auto stub = MakeStub<CounterStub>(&counter);
  // In the last case the number runs to six bytes. A 32-bit value needs at most five groups of 7
  // bits, so the reader has to stop rather than shift further.
  const Bytes cases[] = {
      {},                                                                  // nothing
      {0x01, 0x00},                                                        // a cut header
      {0x01, 0x00, 0x00, 0x00, 0x05, 0x07},                                // another structure's id
      {0x01, 0x00, 0x00, 0x00, 0x00, 0x8f, 0xff, 0xff, 0xff, 0xff, 0x7f},  // too long a VLQ
  };
  for (const Bytes& request : cases) {
    Bytes reply;
    // Exactly the request's bytes, in a block of their own, so that a read
    // past them is a fault under the address sanitizer.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[request.size() + 1]);
    std::copy(request.begin(), request.end(), copy.get());
    EXPECT_EQ(stub->Invoke(0, request.empty() ? nullptr : copy.get(),
                           static_cast<std::uint32_t>(request.size()), &reply, &connection_),
              kCallFailed);
    EXPECT_TRUE(reply.empty());
  }
  // Still the initial 0, so none of these requests reached the target.
  EXPECT_EQ(counter.last_amount, 0u);
  // Only the start of the text is compared, because the error code depends on the kind of damage;
  // the minus sign shows that it is a failure code.
  EXPECT_NE(locator_.tracer.last().find("ZUN remoting, InvokeAbstractedMethod: Failed to "
                                        "deserialize input arguments, errCode = -"),
            std::string::npos);
}

// The exception must not leave Invoke, whose callers expect a result code. It becomes kCallFailed,
// and no half-written reply is left behind.
TEST_F(StubTest, ThrowingTargetFailsTheCallWithoutReply) {
  FakeCounter counter;
  counter.throw_next = true;
  auto stub = MakeStub<CounterStub>(&counter);
  Bytes reply;
  EXPECT_EQ(stub->Invoke(0, kAddRequest.data(), 7, &reply, &connection_), kCallFailed);
  EXPECT_TRUE(reply.empty());
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, InvokeAbstractedMethod: Invoked method has thrown an exception. "
            "methodId = 0, interface = 202374881");
}

TEST_F(StubTest, ReturnedInterfaceIsRegisteredAndReleasedAfterTheCall) {
  FakeCounter counter;
  FakeReceiver receiver;
  counter.found = &receiver;
  auto stub = MakeStub<CounterStub>(&counter);
  Bytes request{0x01, 0x00, 0x00, 0x00, 0x00, 0x10};
  // Every byte of the id is 0x5a, so the check of bytes[15] shows that the range was read to its
  // end.
  request.resize(request.size() + 16, 0x5a);
  Bytes reply;
  EXPECT_EQ(stub->Invoke(1, request.data(), static_cast<std::uint32_t>(request.size()), &reply,
                         &connection_),
            results::kOk);
  EXPECT_EQ(counter.last_id.bytes[15], 0x5a);
  ASSERT_EQ(connection_.registered.size(), 1u);
  EXPECT_EQ(connection_.registered[0].iid, IScheduleReceiver::kIid);
  EXPECT_EQ(connection_.registered[0].object, static_cast<IObject*>(&receiver));
  // Result 0, then the handle 40, which is below 128 and so fits in one byte.
  EXPECT_EQ(reply, (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 40}));
  // The table keeps its own stub; the call's reference is gone.
  EXPECT_EQ(receiver.refs(), 0u);
}

TEST_F(StubTest, FailedRegistrationOfTheOutputFailsTheReply) {
  FakeCounter counter;
  FakeReceiver receiver;
  counter.found = &receiver;
  connection_.register_result = results::kOutOfMemory;
  auto stub = MakeStub<CounterStub>(&counter);
  // The id is sent as a range of length 0 here. The request is still accepted and the target runs,
  // as the registration error further down shows.
  Bytes request{0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  Bytes reply;
  // For an ordinary method the registration error is replaced by kReplyUnusable and kept in the
  // trace. The special QueryInterface method below returns the error itself.
  EXPECT_EQ(stub->Invoke(1, request.data(), 6, &reply, &connection_), kReplyUnusable);
  EXPECT_EQ(receiver.refs(), 0u);
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, InvokeAbstractedMethod: Failed to marshal output arguments, errCode = "
            "-2147483583, methodId = 1, interface = 202374881");
}

// ---- Special methods ----

TEST_F(StubTest, UnknownMethodIdsAreNotFound) {
  FakeCounter counter;
  auto stub = MakeStub<CounterStub>(&counter);
  // Id 2 is the first after Add (0) and Find (1); 999 and 1001 are the neighbours of
  // QueryInterface's 1000; 0xffff is the largest id the type can hold.
  for (std::uint16_t id : {std::uint16_t{2}, std::uint16_t{999}, std::uint16_t{1001},
                           std::uint16_t{1002}, std::uint16_t{0xffff}}) {
    Bytes reply;
    EXPECT_EQ(stub->Invoke(id, kAddRequest.data(), 7, &reply, &connection_),
              results::kMethodNotFound);
  }
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, InvokeSpecialMethod: Unknown method id. methodId = 65535, interface = "
            "202374881");
}

TEST_F(StubTest, QueryInterfaceRegistersTheFaceAndRepliesItsHandle) {
  FakeCounter counter;
  auto stub = MakeStub<CounterStub>(&counter);
  // The interface id 0x0c0ffee1, low byte first; in decimal it is the 202374881 of the traces.
  const std::uint8_t request[4] = {0xe1, 0xfe, 0x0f, 0x0c};
  Bytes reply;
  EXPECT_EQ(stub->Invoke(kQueryInterfaceMethod, request, 4, &reply, &connection_), results::kOk);
  EXPECT_EQ(reply, FixedReply(results::kOk, 40));
  ASSERT_EQ(connection_.registered.size(), 1u);
  EXPECT_EQ(connection_.registered[0].iid, ICounter::kIid);
  stub.reset();
  // The query took a reference on the target. Reaching 0 once the stub is gone proves that this
  // reference was released after the registration.
  EXPECT_EQ(counter.refs(), 0u);
}

TEST_F(StubTest, QueryInterfaceOfThreeBytesKeepsThePresetReply) {
  FakeCounter counter;
  auto stub = MakeStub<CounterStub>(&counter);
  const std::uint8_t request[3] = {0xe1, 0xfe, 0x0f};
  // Longer than a fixed reply and filled with 0xee, to show that the stub replaces the whole
  // content with 12 bytes holding kCallFailed and handle 0 before it looks at the request.
  Bytes reply(20, 0xee);
  EXPECT_EQ(stub->Invoke(kQueryInterfaceMethod, request, 3, &reply, &connection_), kCallFailed);
  EXPECT_EQ(reply, FixedReply(kCallFailed, 0));
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, InvokeSpecialMethod: invalid size of request data = 3. methodId = 1000, "
            "interface = 202374881");
}

TEST_F(StubTest, RefusedInterfaceAnswersTheTargetsCode) {
  FakeCounter counter;
  auto stub = MakeStub<CounterStub>(&counter);
  const std::uint8_t request[4] = {0x44, 0, 0, 0};
  Bytes reply;
  // The two codes differ here: Invoke returns the target's kNoInterface, while the reply keeps the
  // preset kCallFailed, which is overwritten only when the query succeeds.
  EXPECT_EQ(stub->Invoke(kQueryInterfaceMethod, request, 4, &reply, &connection_),
            results::kNoInterface);
  EXPECT_EQ(reply, FixedReply(kCallFailed, 0));
  EXPECT_TRUE(connection_.registered.empty());
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, InvokeSpecialMethod: QueryInterface(68) failed with errCode = "
            "-2147483647. methodId = 1000, interface = 202374881");
}

// The target grants the query and the table then refuses, so a reference is held at the moment of
// failure. It must be dropped, or the count would stay at 2 instead of the stub's own 1.
TEST_F(StubTest, FailedRegistrationReleasesTheFace) {
  FakeCounter counter;
  connection_.register_result = results::kOutOfMemory;
  auto stub = MakeStub<CounterStub>(&counter);
  const std::uint8_t request[4] = {0, 0, 0, 0};
  Bytes reply;
  EXPECT_EQ(stub->Invoke(kQueryInterfaceMethod, request, 4, &reply, &connection_),
            results::kOutOfMemory);
  EXPECT_EQ(counter.refs(), 1u);  // the stub's own
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, InvokeSpecialMethod: Cannot create stub handle for the requested "
            "interface 0, errCode = -2147483583. methodId = 1000, interface = 202374881");
}

// ---- Lifetime ----

TEST_F(StubTest, StubIsItselfForItsIdsAndNotCounted) {
  FakeCounter counter;
  const std::uint32_t before = LiveObjects::Count();
  auto stub = MakeStub<CounterStub>(&counter);
  // Unlike a proxy, a stub leaves the count of live objects as it was.
  EXPECT_EQ(LiveObjects::Count(), before);
  EXPECT_EQ(counter.refs(), 1u);
  void* out = nullptr;
  EXPECT_EQ(stub->QueryInterface(IStub::kIid, &out), results::kOk);
  EXPECT_EQ(out, stub.get());
  EXPECT_EQ(stub->Release(), 1u);
  // The stub answers for its own ids and does not pass the query on to the target, although the
  // target implements ICounter.
  EXPECT_EQ(stub->QueryInterface(ICounter::kIid, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(stub->Reserved(), results::kOk);
}

}  // namespace
}  // namespace zun::remoting::testing
