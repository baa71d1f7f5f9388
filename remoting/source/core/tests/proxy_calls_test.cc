// The proxy side: SyncMethodProxy, the remote QueryInterface, proxy
// lifetime.
#include "remoting/source/core/tests/core_fixture.h"

namespace zun::remoting::testing {
namespace {

using Bytes = ByteVector;

// Add(7, &total) with total 3: header, unique_id 0, the placeholder of the
// result (nothing), 7, 3.
const Bytes kAddRequest{0x01, 0x00, 0x00, 0x00, 0x00, 0x07, 0x03};
// Result 5, total 300.
const Bytes kAddReply{0x01, 0x00, 0x00, 0x00, 0x00, 0x05, 0x82, 0x2c};

using ProxyTest = CoreTest;

// Covers an in-out argument: total goes out as 3 and comes back as 300. The reply's 0x82 0x2c is a
// variable-length number, high group first: (2 << 7) + 0x2c = 256 + 44 = 300. The 5 before it is
// handed to the caller unchanged, so a positive result is not flattened to 0.
TEST_F(ProxyTest, OrdinaryCallSendsTheRequestListAndReadsTheReplyList) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  connection_.reply = kAddReply;
  // Taken after MakeProxy, because creating the proxy uses this allocator too; the later
  // comparison then sees just what the call itself took and gave back.
  const int blocks = locator_.allocator.live_blocks();
  std::uint32_t total = 3;
  EXPECT_EQ(counter->Add(7, &total), 5);  // the remote method's own success code
  EXPECT_EQ(total, 300u);
  ASSERT_EQ(connection_.sent.size(), 1u);
  EXPECT_EQ(connection_.sent[0].handle, kHandle);
  EXPECT_EQ(connection_.sent[0].method, 0);
  EXPECT_EQ(connection_.sent[0].request, kAddRequest);
  // The request buffer went back to the allocator.
  EXPECT_EQ(locator_.allocator.live_blocks(), blocks);
}

// A transport error reaches the caller unchanged when the upper half of the code, without the sign
// bit, is 2, as in 0x80020001. The timeout and the unspecified platform error become kCallFailed.
// Add and the remote QueryInterface must follow the same rule.
TEST_F(ProxyTest, TransportFailuresOfFacilityTwoPassOthersBecomeCallFailed) {
  struct Case {
    result_t transport;
    result_t seen;
  };
  for (const Case c :
       {Case{kReplyUnusable, kReplyUnusable}, Case{ResultCode(0x80020001), ResultCode(0x80020001)},
        Case{results::kTimeout, kCallFailed}, Case{results::kPlatformUnspecified, kCallFailed}}) {
    SCOPED_TRACE(c.transport);
    connection_.send_result = c.transport;
    auto counter = MakeProxy<CounterProxy, ICounter>();
    std::uint32_t total = 0;
    EXPECT_EQ(counter->Add(1, &total), c.seen);
    // Starts non-null, so the check below proves that a failed query clears the pointer rather
    // than leaving it alone.
    void* out = &total;
    EXPECT_EQ(counter->QueryInterface(0x11, &out), c.seen);
    EXPECT_EQ(out, nullptr);
  }
  // The first line belongs to the first case: -2147352026 is 0x80020226 printed as a signed
  // number, the kReplyUnusable that the transport returned. The trace keeps the transport's own
  // code even where the caller sees kCallFailed.
  EXPECT_EQ(Lines(800).front(),
            "ZUN remoting, SyncMethodProxy: SendReceive failed, errCode = -2147352026. methodId = "
            "0, interface = 202374881, handle = 7");
}

// The connection reports success but its scripted reply is still empty. Size 0 is caught before
// any decoding and has its own trace text, so it can be told apart from a reply that fails to
// decode.
TEST_F(ProxyTest, EmptyReplyIsUnusable) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  std::uint32_t total = 0;
  EXPECT_EQ(counter->Add(1, &total), kReplyUnusable);
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, SyncMethodProxy: Illegal reply size = 0. methodId = 0, interface = "
            "202374881, handle = 7");
}

TEST_F(ProxyTest, UndecodableReplyIsUnusable) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  connection_.reply = {0x01, 0x00, 0x00, 0x00, 0x05, 0x00};  // another structure's id
  std::uint32_t total = 0;
  EXPECT_EQ(counter->Add(1, &total), kReplyUnusable);
  // The decoder's code, -2147483574 or 0x8000004a, appears in the trace alone; the caller gets
  // kReplyUnusable.
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, SyncMethodProxy: Failed to deserialize output arguments, errCode = "
            "-2147483574. methodId = 0, interface = 202374881, handle = 7");
}

TEST_F(ProxyTest, ReplyThatEndsBeforeItsResultIsUnusable) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  std::uint32_t total = 4;
  // The first reply stops right after the structure id. The second stops inside the result: 0x85
  // has its top bit set, which announces another byte that does not come.
  for (const Bytes& reply :
       {Bytes{0x01, 0x00, 0x00, 0x00, 0x00}, Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x85}}) {
    connection_.reply = reply;
    EXPECT_EQ(counter->Add(1, &total), kReplyUnusable);
  }
  // Without a readable result the caller's argument keeps its old value.
  EXPECT_EQ(total, 4u);
}

// A failed remote method still sends a complete reply, and its outputs are taken over. The result
// bytes 0x88 0x80 0x80 0x80 0x4c give (8 << 28) + 0x4c = 0x8000004c, kNotFound as an unsigned
// number, and the 9 after them lands in total.
TEST_F(ProxyTest, RemoteFailureResultIsTheCallsResult) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  connection_.reply = {0x01, 0x00, 0x00, 0x00, 0x00, 0x88, 0x80, 0x80, 0x80, 0x4c, 0x09};
  std::uint32_t total = 0;
  EXPECT_EQ(counter->Add(1, &total), results::kNotFound);
  EXPECT_EQ(total, 9u);
}

// The null check has to come before the send: once the request is out, the remote method may have
// run although the caller is told the argument was invalid.
TEST_F(ProxyTest, MissingOutputPointerIsRefusedBeforeSending) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  EXPECT_EQ(counter->Add(1, nullptr), results::kInvalidArgument);
  EXPECT_TRUE(connection_.sent.empty());
}

// An interface output travels as a handle. A non-zero handle is turned into an object through the
// connection's table, together with the interface id the method declares; handle 0 means a null
// pointer and the table is not asked.
TEST_F(ProxyTest, ReceivedHandleBecomesAProxyAndZeroANullPointer) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  FakeReceiver made;
  connection_.proxy_object = &made;
  ReceiverId id;
  id.bytes[0] = 0xab;
  // Result 0, the placeholder of the id, handle 0x55.
  connection_.reply = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x55};
  IScheduleReceiver* receiver = nullptr;
  EXPECT_EQ(counter->Find(id, &receiver), results::kOk);
  EXPECT_EQ(receiver, &made);
  ASSERT_EQ(connection_.proxy_requests.size(), 1u);
  EXPECT_EQ(connection_.proxy_requests[0].handle, 0x55u);
  EXPECT_EQ(connection_.proxy_requests[0].iid, IScheduleReceiver::kIid);
  // Gives back the reference that CreateProxy took for the caller.
  receiver->Release();
  // The request: the id as a 16-byte range, the handle's placeholder.
  Bytes expected{0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0xab};
  // 0x10 is the length of the range and 0xab its first byte, so 15 zeros complete the id. The
  // handle's placeholder adds no byte, which makes 5 + 1 + 16 = 22 bytes in all.
  expected.resize(expected.size() + 15, 0);
  EXPECT_EQ(connection_.sent[0].request, expected);

  // The second round reuses receiver, which still points at the first object, so the null check
  // shows that handle 0 overwrites the pointer. The request count staying at 1 shows that no proxy
  // was asked for.
  connection_.reply = {0x01, 0x00, 0x00, 0x00, 0x00, 0x88, 0x80, 0x80, 0x80, 0x4c, 0x00};
  EXPECT_EQ(counter->Find(id, &receiver), results::kNotFound);
  EXPECT_EQ(receiver, nullptr);
  EXPECT_EQ(connection_.proxy_requests.size(), 1u);
}

// The remote result is 0, yet the call fails, since its output cannot be delivered. The table's
// kNoInterface shows up only in the trace, as -2147483647.
TEST_F(ProxyTest, HandleWithoutProxyIsUnusable) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  connection_.create_proxy_result = results::kNoInterface;
  connection_.reply = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x55};
  IScheduleReceiver* receiver = nullptr;
  EXPECT_EQ(counter->Find(ReceiverId{}, &receiver), kReplyUnusable);
  EXPECT_EQ(receiver, nullptr);
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, SyncMethodProxy: Failed to demarshal output arguments, errCode = "
            "-2147483647. methodId = 1, interface = 202374881, handle = 7");
}

// ---- Remote QueryInterface ----

TEST_F(ProxyTest, QueryInterfaceSendsTheIdAndMakesAProxyOfTheFacet) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  FakeReceiver facet;
  connection_.proxy_object = &facet;
  // All eight bytes of the handle differ, so a reader that cut it to 32 bits or mixed up the byte
  // order would be noticed in the proxy request below.
  connection_.reply = FixedReply(results::kOk, 0x1122334455667788u);
  void* out = nullptr;
  EXPECT_EQ(counter->QueryInterface(IScheduleReceiver::kIid, &out), results::kOk);
  EXPECT_EQ(out, static_cast<IObject*>(&facet));
  static_cast<IObject*>(out)->Release();
  ASSERT_EQ(connection_.sent.size(), 1u);
  EXPECT_EQ(connection_.sent[0].method, 1000);
  // This message has a fixed layout without the header and structure id of ordinary calls: just
  // the interface id 0x34fb3221, low byte first.
  EXPECT_EQ(connection_.sent[0].request, (Bytes{0x21, 0x32, 0xfb, 0x34}));
  EXPECT_EQ(connection_.proxy_requests[0].handle, 0x1122334455667788u);
}

// A fixed reply is 4 bytes of result and 8 of handle. Dropping the last byte leaves a whole result
// of 0, which still must not be used on its own.
TEST_F(ProxyTest, QueryInterfaceReplyOfElevenBytesIsTooShort) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  connection_.reply = FixedReply(results::kOk, 5);
  connection_.reply.pop_back();
  void* out = nullptr;
  EXPECT_EQ(counter->QueryInterface(0x44, &out), kReplyUnusable);
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, InternalQueryInterface: QueryInterface reply is too short: 11 of 12 "
            "expected bytes., handle = 7, queried interface = 68");
}

// kNotFound is treated as an ordinary answer: it reaches the caller, the pointer is cleared and
// nothing is traced. The next test shows another remote failure, which does leave a trace.
TEST_F(ProxyTest, QueryInterfaceNotFoundPassesWithoutTrace) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  connection_.reply = FixedReply(results::kNotFound, 0);
  void* out = &connection_;
  EXPECT_EQ(counter->QueryInterface(0x44, &out), results::kNotFound);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(locator_.tracer.lines().empty());
  EXPECT_TRUE(connection_.proxy_requests.empty());
}

TEST_F(ProxyTest, QueryInterfaceRemoteFailureIsTracedSigned) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  connection_.reply = FixedReply(results::kNoInterface, 0);
  void* out = nullptr;
  EXPECT_EQ(counter->QueryInterface(0x44, &out), results::kNoInterface);
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, InternalQueryInterface: QueryInterface failed on remote side, errCode "
            "= -2147483647, handle = 7, queried interface = 68");
}

// As with ordinary calls, a local failure to build the proxy does not reach the caller as its own
// code: kOutOfMemory is traced as -2147483583 and kReplyUnusable is returned.
TEST_F(ProxyTest, QueryInterfaceWithoutAProxyIsUnusable) {
  auto counter = MakeProxy<CounterProxy, ICounter>();
  connection_.create_proxy_result = results::kOutOfMemory;
  connection_.reply = FixedReply(results::kOk, 9);
  void* out = nullptr;
  EXPECT_EQ(counter->QueryInterface(0x44, &out), kReplyUnusable);
  EXPECT_EQ(locator_.tracer.last(),
            "ZUN remoting, InternalQueryInterface: Cannot create a proxy for a queried interface, "
            "errCode = -2147483583, handle = 7, queried interface = 68, facet handle = 9");
}

// ---- Lifetime ----

TEST_F(ProxyTest, ProxyCountsAsLiveUntilTheTableLetsItGo) {
  // The live count is shared by the whole process, so the checks compare with this value instead
  // of with fixed numbers.
  const std::uint32_t before = LiveObjects::Count();
  auto counter = MakeProxy<CounterProxy, ICounter>();
  EXPECT_EQ(LiveObjects::Count(), before + 1);
  EXPECT_EQ(counter->AddRef(), 2u);
  EXPECT_EQ(counter->Release(), 1u);
  EXPECT_EQ(connection_.release_proxy_calls, 0);

  // The table handed the proxy out again: it stays.
  connection_.release_proxy_answer = 1;
  // Detached, so that the smart pointer does not release a second time when the test ends; from
  // here on the counting is done by hand.
  ICounter* raw = counter.Detach();
  // The count drops to 0 and the proxy asks the table whether it may go. The answer 1 keeps the
  // object alive: Release returns 1, although the next AddRef also gives 1 and so started from 0.
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(connection_.release_proxy_calls, 1);
  EXPECT_EQ(LiveObjects::Count(), before + 1);

  // Taken again from 0 by the table, then let go.
  EXPECT_EQ(raw->AddRef(), 1u);
  connection_.release_proxy_answer = 0;
  // This time the table answers 0 and the proxy is destroyed, so raw must not be used afterwards.
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(connection_.release_proxy_calls, 2);
  EXPECT_EQ(LiveObjects::Count(), before);
}

// With offer_table off, the connection refuses the query for its object table. Creation then
// fails, clears the preset pointer and does not ask the table to release a handle.
TEST_F(ProxyTest, ConnectionWithoutObjectTableMakesNoProxy) {
  connection_.offer_table = false;
  void* out = &connection_;
  EXPECT_EQ(CounterProxy::Create(ProxyContext(), &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(connection_.release_proxy_calls, 0);
}

TEST_F(ProxyTest, NoMemoryNoProxy) {
  locator_.allocator.set_fail(true);
  void* out = &connection_;
  EXPECT_EQ(CounterProxy::Create(ProxyContext(), &out), results::kOutOfMemory);
  EXPECT_EQ(out, nullptr);
  locator_.allocator.set_fail(false);
}

}  // namespace
}  // namespace zun::remoting::testing
