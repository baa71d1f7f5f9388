/*
 * Runs connections over real socket pairs and checks what calls return, how long stubs and proxies
 * live, and how a connection ends. Most tests join two connections in one process; others put a
 * raw socket at the far end to write broken or stray frames, or fork a child that dies during a
 * call. The fixture compares object counts before and after, so a leaked reference fails the test
 * that caused it. Effects on the far side that no reply confirms, such as a dropped stub, are
 * polled for with WaitUntil.
 */
#include "host/transport/connection.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "host/transport/tests/transport_test_support.h"
#include "host/transport/transport_codes.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/live_objects.h"

namespace zunhost::transport {
namespace {

using namespace testing;
using zun::InterfacePtr;
namespace results = zun::results;

// The longest a test waits for the future of a call to a raw peer before it counts the call as
// stuck.
constexpr auto kHangGuard = std::chrono::seconds(10);

ByteVector Bytes(const std::string& text) { return ByteVector(text.begin(), text.end()); }

// Every test starts and ends with no stub, proxy or connection alive.
class ConnectionTest : public ::testing::Test {
 protected:
  // The count is compared with this starting value, not with 0, so objects that were alive before
  // the test do not matter. A test's local pairs and proxies are destroyed before TearDown runs.
  void SetUp() override { live_before_ = zun::LiveObjects::Count(); }
  void TearDown() override {
    EXPECT_EQ(LiveStubs(), 0);
    EXPECT_EQ(LiveProxies(), 0);
    EXPECT_EQ(zun::LiveObjects::Count(), live_before_);
  }

  // The peer's test object, as a proxy on `connection`.
  InterfacePtr<ITestObject> RemoteObject(Connection* connection) {
    // Two steps: the peer is asked for a handle, then a proxy is made for it here. EXPECT is used
    // because ASSERT needs a function that returns void, so after a failure the caller may get an
    // empty pointer.
    ObjectHandle handle = 0;
    EXPECT_EQ(RemoteGetInterface(connection, ITestObject::kIid, &handle), results::kOk);
    InterfacePtr<ITestObject> proxy;
    EXPECT_EQ(MakeProxy(connection, handle, proxy.Out()), results::kOk);
    return proxy;
  }

 private:
  std::uint32_t live_before_ = 0;
};

TEST_F(ConnectionTest, CallReachesThePeersObjectAndComesBack) {
  ConnectedPair pair;
  ASSERT_TRUE(pair.a && pair.b);
  {
    InterfacePtr<ITestObject> object = RemoteObject(pair.a);
    ASSERT_TRUE(object);
    const ByteVector hello = Bytes("hello, peer");
    ByteVector reply;
    ASSERT_EQ(object->Echo(hello.data(), static_cast<std::uint32_t>(hello.size()), &reply),
              results::kOk);
    EXPECT_EQ(reply, hello);
    // Success codes other than 0 come back as they were answered.
    EXPECT_EQ(object->Answer(7), 7);
    // Null data is valid with size 0. The reply still holds the 11 bytes of the first echo, so
    // finding it empty shows that a success replaces the old content.
    EXPECT_EQ(object->Echo(nullptr, 0, &reply), results::kOk);
    EXPECT_TRUE(reply.empty());
  }
  // The other direction over the same socket.
  InterfacePtr<ITestObject> back = RemoteObject(pair.b);
  ByteVector reply;
  EXPECT_EQ(back->Echo(nullptr, 0, &reply), results::kOk);
}

TEST_F(ConnectionTest, StubFailureIsTheCallsResult) {
  ConnectedPair pair;
  InterfacePtr<ITestObject> object = RemoteObject(pair.a);
  for (std::uint32_t code : {0x8000004cu, 0x80020226u, 0x80020224u, 0x80000001u}) {
    EXPECT_EQ(object->Answer(zun::ResultCode(code)), zun::ResultCode(code)) << std::hex << code;
  }
  ObjectHandle handle = 0;
  ASSERT_EQ(RemoteGetInterface(pair.a, ITestObject::kIid, &handle), results::kOk);
  ByteVector reply = Bytes("kept");
  // Method 999 is not one the test object serves. The reply is filled beforehand so that a failed
  // call that cleared or overwrote it would show.
  EXPECT_EQ(pair.a->SendReceive(handle, 999, 0, nullptr, &reply), results::kMethodNotFound);
  EXPECT_EQ(reply, Bytes("kept"));  // a failure carries no bytes
  // The peer's locator answers for an interface it does not serve.
  EXPECT_EQ(RemoteGetInterface(pair.a, 0x1111, &handle), results::kNotFound);
  // The handle held the valid value from the call above, so 0 here shows that the failure reset
  // it.
  EXPECT_EQ(handle, 0u);
}

TEST_F(ConnectionTest, RequestForAHandleThePeerDoesNotHoldFails) {
  ConnectedPair pair;
  ByteVector reply;
  EXPECT_EQ(pair.a->SendReceive(999, 0, 0, nullptr, &reply), codes::kUnknownHandle);
  // An unknown handle costs just that one call: the connection keeps its good status, and the next
  // call over it succeeds.
  EXPECT_EQ(pair.a->status(), results::kOk);
  InterfacePtr<ITestObject> object = RemoteObject(pair.a);
  EXPECT_EQ(object->Answer(0), results::kOk);
}

TEST_F(ConnectionTest, ArgumentsAreChecked) {
  ConnectedPair pair;
  ByteVector reply;
  const std::uint8_t byte = 0;
  // Three bad calls in turn: handle 0, which means no object; no place for the reply; and a size
  // of 1 without data.
  EXPECT_EQ(pair.a->SendReceive(0, 0, 1, &byte, &reply), results::kInvalidArgument);
  EXPECT_EQ(pair.a->SendReceive(1, 0, 1, &byte, nullptr), results::kInvalidArgument);
  EXPECT_EQ(pair.a->SendReceive(1, 0, 1, nullptr, &reply), results::kInvalidArgument);
  // Starts at 5 so that the reset to 0 on failure can be seen.
  ObjectHandle handle = 5;
  EXPECT_EQ(pair.a->RegisterStub(ITestObject::kIid, nullptr, &handle), results::kInvalidArgument);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(pair.a->RegisterStub(0x1111, &pair.root_a.object, &handle), results::kNotFound);
  // Points at something for the same reason: a failed CreateProxy must set it to null. The first
  // try passes a different connection than the one it is called on, the second passes handle 0.
  void* out = &handle;
  EXPECT_EQ(pair.a->CreateProxy(2, pair.b, ITestObject::kIid, &out), results::kInvalidArgument);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(pair.a->CreateProxy(0, pair.a, ITestObject::kIid, &out), results::kInvalidArgument);
  EXPECT_EQ(pair.a->Reserved1(), results::kNotImplemented);

  SeqPacketSocket one, two;
  ASSERT_EQ(SeqPacketSocket::Pair(&one, &two), results::kOk);
  // Preset to a live connection so that the null written by a failed Create is visible. It is a
  // plain copy of the pointer; pair.a itself is not changed.
  Connection* connection = pair.a;
  FakeRoot root;
  EXPECT_EQ(Connection::Create(std::move(one), nullptr, {}, &connection),
            results::kInvalidArgument);
  EXPECT_EQ(connection, nullptr);
  EXPECT_EQ(Connection::Create(SeqPacketSocket(), &root, {}, &connection),
            results::kInvalidArgument);
  // With no worker allowed Create refuses the options, even though the socket and the root are
  // good.
  ConnectionOptions no_workers;
  no_workers.max_workers = 0;
  EXPECT_EQ(Connection::Create(std::move(two), &root, no_workers, &connection),
            results::kInvalidArgument);
  // None of the refused creations kept a reference to anything the root handed out.
  EXPECT_EQ(root.outstanding(), 0u);
}

TEST_F(ConnectionTest, CreationFailsWithoutTheRegistryOrTheLocatorFactory) {
  FakeRoot root;
  // The root now withholds the registry, so Create fails after it has already been given the
  // socket.
  root.serve_registry = false;
  SeqPacketSocket one, two;
  ASSERT_EQ(SeqPacketSocket::Pair(&one, &two), results::kOk);
  Connection* connection = nullptr;
  EXPECT_EQ(Connection::Create(std::move(one), &root, {}, &connection), results::kNotFound);
  EXPECT_EQ(connection, nullptr);
  EXPECT_EQ(root.outstanding(), 0u);
  // The socket went with the failed connection: the peer sees the end.
  std::uint8_t byte;
  std::size_t size = 0;
  EXPECT_EQ(two.Receive(&byte, 1, &size), codes::kPeerGone);
}

TEST_F(ConnectionTest, PayloadsLargerThanOneMessageArriveWhole) {
  ConnectedPair pair;
  InterfacePtr<ITestObject> object = RemoteObject(pair.a);
  // The first size fills one message exactly, header included; the second is one byte more and
  // needs a continuation. The third takes several messages, and the last is 5 MiB (5242880 bytes).
  for (std::size_t size : {kMaxMessageSize - kHeaderSize, kMaxMessageSize - kHeaderSize + 1,
                           3 * kMaxMessageSize + 123, std::size_t{5} << 20}) {
    ByteVector big(size);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1792 + 1, which is 1 after the cast. Pieces joined in the wrong order would therefore
    // differ from the original.
    for (std::size_t i = 0; i < size; ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    ByteVector reply;
    ASSERT_EQ(object->Echo(big.data(), static_cast<std::uint32_t>(size), &reply), results::kOk);
    EXPECT_TRUE(reply == big) << size;
  }
}

TEST_F(ConnectionTest, PayloadsAboveTheLimitFailTheCallNotTheConnection) {
  ConnectionOptions options;
  options.max_payload = 1000;
  ConnectedPair pair(options);
  ObjectHandle handle = 0;
  ASSERT_EQ(RemoteGetInterface(pair.a, ITestObject::kIid, &handle), results::kOk);
  // One byte above the limit of 1000; the second call sends the first 1000 bytes of the same
  // buffer and must pass.
  ByteVector request(1001, 1), reply;
  EXPECT_EQ(pair.a->SendReceive(handle, methods::kEcho, 1001, request.data(), &reply),
            codes::kRequestTooLarge);
  EXPECT_EQ(pair.a->SendReceive(handle, methods::kEcho, 1000, request.data(), &reply),
            results::kOk);
  EXPECT_EQ(reply.size(), 1000u);

  for (std::uint32_t size : {1000u, 1001u}) {
    ByteVector ask;
    PutU32(&ask, size);
    // The request is 4 bytes long and names the size of the reply, so here it is the reply that
    // meets the limit: 1000 bytes come back, 1001 turn into kReplyTooLarge.
    const result_t r = pair.a->SendReceive(handle, methods::kGrow, 4, ask.data(), &reply);
    EXPECT_EQ(r, size == 1000 ? results::kOk : codes::kReplyTooLarge) << size;
  }
  EXPECT_EQ(pair.a->status(), results::kOk);
}

TEST_F(ConnectionTest, SameHandleGivesTheSameProxyAndOneInterface) {
  ConnectedPair pair;
  ObjectHandle handle = 0;
  ASSERT_EQ(RemoteGetInterface(pair.a, ITestObject::kIid, &handle), results::kOk);
  InterfacePtr<ITestObject> first, second;
  ASSERT_EQ(MakeProxy(pair.a, handle, first.Out()), results::kOk);
  ASSERT_EQ(MakeProxy(pair.a, handle, second.Out()), results::kOk);
  EXPECT_EQ(first, second);
  // The second MakeProxy found the first proxy by its handle, so there is one proxy with two
  // references. Asking for another interface on that handle is refused instead of making a second
  // proxy.
  EXPECT_EQ(pair.a->proxy_count(), 1u);
  void* other = nullptr;
  EXPECT_EQ(pair.a->CreateProxy(handle, pair.a, zun::IServiceLocator::kIid, &other),
            results::kNoInterface);
  EXPECT_EQ(other, nullptr);
}

TEST_F(ConnectionTest, LastProxyReleaseLetsThePeerDropItsStub) {
  ConnectedPair pair;
  ASSERT_EQ(pair.b->stub_count(), 1u);  // the locator
  InterfacePtr<ITestObject> object = RemoteObject(pair.a);
  InterfacePtr<ITestObject> again = object;
  EXPECT_EQ(pair.b->stub_count(), 2u);
  EXPECT_EQ(pair.root_b.object.refs(), 1u);  // held by the stub

  // The proxy stays alive through the second pointer, so the peer must still hold its stub.
  object.reset();
  ByteVector reply;
  EXPECT_EQ(again->Echo(nullptr, 0, &reply), results::kOk);  // still registered
  again.reset();
  EXPECT_EQ(pair.a->proxy_count(), 0u);
  // The release travels to the peer without a reply, so the test has to poll for its effect.
  EXPECT_TRUE(WaitUntil([&] { return pair.root_b.object.refs() == 0; }));
  // Needs no wait of its own: the table entry is taken out before the stub is released, so once
  // refs is 0 the count has already dropped.
  EXPECT_EQ(pair.b->stub_count(), 1u);
}

TEST_F(ConnectionTest, HandleWithoutAProxyIsGivenUpAtOnce) {
  ConnectedPair pair;
  // Side A can still get a handle from its peer but can no longer build a proxy for it. No proxy
  // would ever release that handle, so the failed MakeProxy must give it back.
  pair.root_a.registry.serve_test_interface = false;
  ObjectHandle handle = 0;
  ASSERT_EQ(RemoteGetInterface(pair.a, ITestObject::kIid, &handle), results::kOk);
  InterfacePtr<ITestObject> proxy;
  EXPECT_EQ(MakeProxy(pair.a, handle, proxy.Out()), results::kNotFound);
  EXPECT_TRUE(WaitUntil([&] { return pair.root_b.object.refs() == 0; }));
  EXPECT_EQ(pair.b->stub_count(), 1u);
}

TEST_F(ConnectionTest, TheLocatorHandleIsNeverGivenUp) {
  ConnectedPair pair;
  // The test registry makes no locator proxies: the failed proxy for
  // handle 1 would give the handle up, were it any other.
  void* out = nullptr;
  EXPECT_EQ(pair.a->CreateProxy(zun::remoting::kServiceLocatorHandle, pair.a,
                                zun::IServiceLocator::kIid, &out),
            results::kNotImplemented);
  // A release frame for handle 1 is ignored by the owner too.
  InterfacePtr<ITestObject> object = RemoteObject(pair.a);
  // The locator and the test object. Getting the object went through the peer's locator, so handle
  // 1 still worked after the failed proxy.
  EXPECT_EQ(pair.b->stub_count(), 2u);
  EXPECT_EQ(object->Answer(0), results::kOk);
}

TEST_F(ConnectionTest, PeerThatGoesFailsCallsAndReleasesStubs) {
  ConnectedPair pair;
  // B reaches A's object: A keeps a stub for it.
  InterfacePtr<ITestObject> from_b = RemoteObject(pair.b);
  // The locator plus the stub made for B's proxy.
  EXPECT_EQ(pair.a->stub_count(), 2u);
  EXPECT_EQ(pair.root_a.object.refs(), 1u);
  InterfacePtr<ITestObject> from_a = RemoteObject(pair.a);

  pair.b->Close();
  // Waiting calls fail first; the stubs go right after.
  ASSERT_TRUE(WaitUntil([&] { return pair.root_a.object.refs() == 0; }));
  EXPECT_EQ(pair.a->stub_count(), 0u);
  EXPECT_EQ(pair.a->status(), codes::kPeerGone);
  ByteVector reply;
  EXPECT_EQ(from_a->Echo(nullptr, 0, &reply), codes::kPeerGone);
  ObjectHandle handle = 0;
  // Registering after the end is refused with the code that ended the connection, and the check
  // below shows that the refused object gained no reference.
  EXPECT_EQ(pair.a->RegisterStub(ITestObject::kIid, &pair.root_a.object, &handle),
            codes::kPeerGone);
  EXPECT_EQ(pair.root_a.object.refs(), 0u);
  // The closed side answers with its own code.
  EXPECT_EQ(from_b->Echo(nullptr, 0, &reply), codes::kClosed);
  // The side that called Close reports kClosed, while the other side reports kPeerGone for the
  // same event.
  EXPECT_EQ(pair.b->status(), codes::kClosed);
}

TEST_F(ConnectionTest, ProxiesOutliveCloseAndReleaseTheConnectionLast) {
  FakeRoot root_a, root_b;
  SeqPacketSocket one, two;
  ASSERT_EQ(SeqPacketSocket::Pair(&one, &two), results::kOk);
  Connection *a = nullptr, *b = nullptr;
  ASSERT_EQ(Connection::Create(std::move(one), &root_a, {}, &a), results::kOk);
  ASSERT_EQ(Connection::Create(std::move(two), &root_b, {}, &b), results::kOk);
  InterfacePtr<ITestObject> proxy = RemoteObject(a);
  a->Close();
  a->Release();  // the proxy still holds the connection
  ByteVector reply;
  EXPECT_EQ(proxy->Echo(nullptr, 0, &reply), codes::kClosed);
  proxy.reset();  // and lets it go now
  // Nothing is outstanding only once the connection itself is gone, so this shows that the proxy
  // held the last reference.
  EXPECT_EQ(root_a.outstanding(), 0u);
  // B learns of the close from its socket, on a thread of its own, hence the wait.
  EXPECT_TRUE(WaitUntil([&] { return b->status() == codes::kPeerGone; }));
  b->Release();  // without Close: the destructor closes
  EXPECT_EQ(root_b.outstanding(), 0u);
}

// One side against a raw socket that the test writes bytes into.
struct RawPeer {
  RawPeer() {
    SeqPacketSocket mine;
    SeqPacketSocket::Pair(&mine, &raw);
    Connection::Create(std::move(mine), &root, {}, &connection);
  }
  // Runs before the members are destroyed, so the connection lets go of root while root still
  // exists.
  ~RawPeer() {
    connection->Close();
    connection->Release();
  }
  // Reads the next message the connection sent.
  FrameHeader ReadHeader() {
    // Large enough for the longest message a connection sends, so Receive does not report a
    // truncated one.
    std::vector<std::uint8_t> buffer(kMaxMessageSize);
    std::size_t size = 0;
    FrameHeader header;
    EXPECT_EQ(raw.Receive(buffer.data(), buffer.size(), &size), results::kOk);
    EXPECT_EQ(DecodeHeader(buffer.data(), size, kDefaultMaxPayload, &header), FrameError::kNone);
    return header;
  }
  void Write(const std::vector<std::uint8_t>& bytes) {
    // One Send is one message, so a test decides exactly where the message boundaries fall.
    ASSERT_EQ(raw.Send(bytes.data(), bytes.size(), nullptr, 0), results::kOk);
  }
  // A call from the connection to the raw side, on a thread of its own.
  std::future<result_t> Call() {
    // SendReceive blocks until the test writes an answer, so it needs another thread. A deferred
    // launch would not start before get(), and ReadHeader would wait for a request that was never
    // sent.
    return std::async(std::launch::async, [this] {
      ByteVector reply;
      return connection->SendReceive(5, 3, 0, nullptr, &reply);
    });
  }

  FakeRoot root;
  SeqPacketSocket raw;
  Connection* connection = nullptr;
};

// The number of bytes attached is separate from h.payload_size, so a test can declare one length
// and send another.
std::vector<std::uint8_t> HeaderBytes(const FrameHeader& h, std::size_t payload = 0) {
  std::uint8_t head[kHeaderSize];
  EncodeHeader(h, head);
  std::vector<std::uint8_t> bytes(head, head + kHeaderSize);
  bytes.resize(kHeaderSize + payload, 0x33);
  return bytes;
}

FrameHeader Reply(std::uint64_t call_id, std::uint32_t payload = 0) {
  FrameHeader h;
  h.kind = FrameKind::kReply;
  h.call_id = call_id;
  h.payload_size = payload;
  return h;
}

TEST_F(ConnectionTest, MalformedFramesEndTheConnectionWithoutHarm) {
  using Messages = std::vector<std::vector<std::uint8_t>>;
  struct Case {
    const char* what;
    // Takes the id of the waiting call: a frame must match that call in everything but the defect
    // under test.
    std::function<Messages(std::uint64_t call_id)> messages;
  };
  const Case cases[] = {
      {"one byte", [](std::uint64_t) { return Messages{{1}}; }},
      {"short header",
       [](std::uint64_t id) {
         // Encoded correctly first and then damaged in the bytes, here by cutting the header
         // short, so that the rest of the frame stays valid.
         auto b = HeaderBytes(Reply(id));
         b.resize(20);
         return Messages{b};
       }},
      {"unknown version",
       [](std::uint64_t id) {
         auto b = HeaderBytes(Reply(id));
         b[0] = 7;
         return Messages{b};
       }},
      {"unknown kind",
       [](std::uint64_t id) {
         auto b = HeaderBytes(Reply(id));
         b[1] = 0x42;
         return Messages{b};
       }},
      {"reply carrying a failure",
       [](std::uint64_t id) {
         auto b = HeaderBytes(Reply(id));
         b[7] = 0x80;
         return Messages{b};
       }},
      {"declared above the limit",
       [](std::uint64_t id) { return Messages{HeaderBytes(Reply(id, kDefaultMaxPayload + 1))}; }},
      {"more bytes than declared",
       [](std::uint64_t id) {
         // Declares 4 payload bytes and attaches 8.
         auto b = HeaderBytes(Reply(id, 4));
         b.resize(b.size() + 8);
         return Messages{b};
       }},
      {"message longer than any frame's",
       [](std::uint64_t id) {
         // Header and payload together make kMaxMessageSize + 1 bytes, one more than a message may
         // have, while the declared payload is larger than what is attached. The message's length
         // is thus the defect, not surplus payload.
         return Messages{
             HeaderBytes(Reply(id, kMaxMessageSize), kMaxMessageSize - kHeaderSize + 1)};
       }},
      {"new frame where a continuation belongs",
       [](std::uint64_t id) {
         // The first message declares 100000 bytes and brings 10, so the next one has to be a
         // continuation. A complete new header arrives instead.
         return Messages{HeaderBytes(Reply(id, 100000), 10), HeaderBytes(Reply(id))};
       }},
      {"continuation of another frame",
       [](std::uint64_t id) {
         // 90 of the 100 declared bytes are still due, but the continuation names id + 1. The
         // single payload byte added below keeps it from being empty.
         std::uint8_t more[kContinuationHeaderSize];
         EncodeContinuation(id + 1, more);
         std::vector<std::uint8_t> c(more, more + sizeof more);
         c.push_back(0);
         return Messages{HeaderBytes(Reply(id, 100), 10), c};
       }},
      {"zero-length message", [](std::uint64_t) { return Messages{{}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new connection for each case, since each case ends the one it uses.
    RawPeer peer;
    ASSERT_TRUE(peer.connection);
    std::future<result_t> call = peer.Call();
    // Reading the request yields the call id and makes sure that the call is already under way
    // when the bad frame arrives.
    const FrameHeader request = peer.ReadHeader();
    EXPECT_EQ(request.kind, FrameKind::kRequest);
    EXPECT_EQ(request.handle, 5u);
    for (const auto& message : c.messages(request.call_id)) peer.Write(message);

    ASSERT_EQ(call.wait_for(kHangGuard), std::future_status::ready);
    // To the caller a malformed frame looks the same as a peer that went away.
    EXPECT_EQ(call.get(), codes::kPeerGone);
    EXPECT_EQ(peer.connection->status(), codes::kPeerGone);
    // Waiting calls fail first; the stubs go right after.
    EXPECT_TRUE(WaitUntil([&] { return peer.connection->stub_count() == 0; }));
    // The raw side is told: its end of the stream comes.
    std::uint8_t byte;
    std::size_t size;
    EXPECT_EQ(peer.raw.Receive(&byte, 1, &size), codes::kPeerGone);
  }
}

TEST_F(ConnectionTest, StrayRepliesAreIgnoredAndRequestsForUnknownHandlesAnswered) {
  RawPeer peer;
  std::future<result_t> call = peer.Call();
  const FrameHeader request = peer.ReadHeader();
  // No call has this id, so the reply must be dropped and the real call must go on waiting.
  peer.Write(HeaderBytes(Reply(request.call_id + 100)));

  FrameHeader ask;
  ask.kind = FrameKind::kRequest;
  // An id chosen by the raw side; the error frame has to carry it back so that the asker can match
  // it to its request.
  ask.call_id = 77;
  ask.handle = 12345;
  peer.Write(HeaderBytes(ask));
  const FrameHeader error = peer.ReadHeader();
  EXPECT_EQ(error.kind, FrameKind::kError);
  EXPECT_EQ(error.call_id, 77u);
  EXPECT_EQ(error.result, codes::kUnknownHandle);

  FrameHeader reply = Reply(request.call_id, 3);
  // A positive result is a success code and reaches the caller unchanged, together with the 3
  // payload bytes.
  reply.result = 5;
  peer.Write(HeaderBytes(reply, 3));
  ASSERT_EQ(call.wait_for(kHangGuard), std::future_status::ready);
  EXPECT_EQ(call.get(), 5);
  EXPECT_EQ(peer.connection->status(), results::kOk);
}

TEST_F(ConnectionTest, PeerProcessThatDiesMidCallFailsTheCall) {
  SeqPacketSocket mine, theirs;
  ASSERT_EQ(SeqPacketSocket::Pair(&mine, &theirs), results::kOk);
  // Forked before either connection exists: fork copies just the calling thread, so a connection
  // made earlier would have no reader threads in the child.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    mine.Close();
    FakeRoot root;
    Connection* connection = nullptr;
    // _exit skips the exit handlers and the test framework's state copied from the parent. The
    // codes 2 and 3 tell a failed start and a timeout apart from the 0 expected below.
    if (zun::Failed(Connection::Create(std::move(theirs), &root, {}, &connection))) ::_exit(2);
    // Serves until the parent's kExit call ends the process.
    for (int i = 0; i < 300; ++i) ::usleep(100000);
    ::_exit(3);
  }
  // The parent's copy of the child's end must go: while it is open, the child's death does not end
  // the stream and the call would never fail.
  theirs.Close();
  FakeRoot root;
  Connection* connection = nullptr;
  ASSERT_EQ(Connection::Create(std::move(mine), &root, {}, &connection), results::kOk);
  ObjectHandle handle = 0;
  ASSERT_EQ(RemoteGetInterface(connection, ITestObject::kIid, &handle), results::kOk);

  auto call = std::async(std::launch::async, [&] {
    ByteVector reply;
    // The method ends the child's process while the call is running, so no reply is sent and the
    // closed socket is what ends the wait.
    return connection->SendReceive(handle, methods::kExit, 0, nullptr, &reply);
  });
  ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(call.get(), codes::kPeerGone);
  EXPECT_TRUE(WaitUntil([&] { return connection->stub_count() == 0; }));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Exit code 0 shows that the child ended inside the call and not through its own 2 or 3.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  connection->Close();
  connection->Release();
  EXPECT_EQ(root.outstanding(), 0u);
}

}  // namespace
}  // namespace zunhost::transport
