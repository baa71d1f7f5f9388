// The transport under real concurrency: nested calls, many callers, and
// connections that end while calls wait. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string_view>
#include <thread>
#include <vector>

#include "host/transport/connection.h"
#include "host/transport/listener.h"
#include "host/transport/read_turn.h"
#include "host/transport/reader_seat.h"
#include "host/transport/tests/transport_test_support.h"
#include "host/transport/transport_codes.h"
#include "zun/rtl/interface_ptr.h"

namespace zunhost::transport {
namespace {

using namespace testing;
using zun::InterfacePtr;
namespace results = zun::results;

constexpr auto kHangGuard = std::chrono::seconds(20);

// Registers each side's test object with that side and answers the handles
// the peer calls them by.
void ExchangeHandles(ConnectedPair& pair, ObjectHandle* on_a, ObjectHandle* on_b) {
  ASSERT_EQ(pair.a->RegisterStub(ITestObject::kIid, &pair.root_a.object, on_a), results::kOk);
  ASSERT_EQ(pair.b->RegisterStub(ITestObject::kIid, &pair.root_b.object, on_b), results::kOk);
}

result_t Bounce(Connection* from, ObjectHandle target, ObjectHandle back, std::uint32_t depth,
                std::uint32_t* levels) {
  ByteVector request, reply;
  PutU64(&request, back);
  PutU64(&request, target);
  PutU32(&request, depth);
  const result_t r = from->SendReceive(target, methods::kBounce, 20, request.data(), &reply);
  *levels = reply.size() == 4 ? GetU32(reply.data()) : 0;
  return r;
}

TEST(TransportThreadsTest, NestedCallsAreServedWhileTheirCallersWait) {
  ConnectedPair pair;
  ObjectHandle on_a = 0, on_b = 0;
  ExchangeHandles(pair, &on_a, &on_b);
  // Twenty levels: each side has ten calls waiting at the deepest point,
  // far more than a pool that did not grow would have threads for. One of
  // them may wait on a reader thread: a request that comes before its
  // caller has taken the read turn is read, and served, by a reader.
  std::uint32_t levels = 0;
  ASSERT_EQ(Bounce(pair.a, on_b, on_a, 20, &levels), results::kOk);
  EXPECT_EQ(levels, 21u);
  EXPECT_GE(pair.a->worker_count(), 9u);
  EXPECT_LE(pair.a->worker_count(), 64u);
}

TEST(TransportThreadsTest, NestedCallsFromBothSidesAtOnce) {
  ConnectedPair pair;
  ObjectHandle on_a = 0, on_b = 0;
  ExchangeHandles(pair, &on_a, &on_b);
  std::vector<std::future<std::uint32_t>> runs;
  for (int i = 0; i < 8; ++i) {
    runs.push_back(std::async(std::launch::async, [&, i] {
      std::uint32_t total = 0;
      for (int round = 0; round < 20; ++round) {
        std::uint32_t levels = 0;
        const result_t r =
            i % 2 ? Bounce(pair.a, on_b, on_a, 5, &levels) : Bounce(pair.b, on_a, on_b, 5, &levels);
        if (r == results::kOk) total += levels;
      }
      return total;
    }));
  }
  for (auto& run : runs) {
    ASSERT_EQ(run.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(run.get(), 20u * 6u);
  }
}

TEST(TransportThreadsTest, ConcurrentCallsEachGetTheirOwnReply) {
  ConnectedPair pair;
  ObjectHandle on_a = 0, on_b = 0;
  ExchangeHandles(pair, &on_a, &on_b);
  std::atomic<int> mismatches{0}, failures{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 8; ++t) {
    callers.emplace_back([&, t] {
      Connection* from = t % 2 ? pair.a : pair.b;
      const ObjectHandle target = t % 2 ? on_b : on_a;
      for (int i = 0; i < 200; ++i) {
        // Sizes on both sides of the one-message bound.
        ByteVector request((t * 977 + i * 131) % 70000 + 1);
        for (std::size_t k = 0; k < request.size(); ++k)
          request[k] = static_cast<std::uint8_t>(t * 31 + i + k);
        ByteVector reply;
        if (from->SendReceive(target, methods::kEcho, static_cast<std::uint32_t>(request.size()),
                              request.data(), &reply) != results::kOk)
          ++failures;
        else if (reply != request)
          ++mismatches;
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(TransportThreadsTest, CloseFailsTheCallsThatWait) {
  ConnectedPair pair;
  ObjectHandle on_a = 0, on_b = 0;
  ExchangeHandles(pair, &on_a, &on_b);
  std::vector<std::future<result_t>> calls;
  for (int i = 0; i < 3; ++i) {
    calls.push_back(std::async(std::launch::async, [&] {
      ByteVector reply;
      return pair.a->SendReceive(on_b, methods::kBlock, 0, nullptr, &reply);
    }));
  }
  ASSERT_TRUE(WaitUntil([&] { return pair.root_b.object.blocked() == 3; }));
  pair.a->Close();
  for (auto& call : calls) {
    ASSERT_EQ(call.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(call.get(), codes::kClosed);
  }
  pair.root_b.object.OpenGate();
}

TEST(TransportThreadsTest, PeerThatGoesWhileItsWorkerIsBusyFailsTheCallAtOnce) {
  ConnectedPair pair;
  ObjectHandle on_a = 0, on_b = 0;
  ExchangeHandles(pair, &on_a, &on_b);
  auto call = std::async(std::launch::async, [&] {
    ByteVector reply;
    return pair.a->SendReceive(on_b, methods::kBlock, 0, nullptr, &reply);
  });
  ASSERT_TRUE(WaitUntil([&] { return pair.root_b.object.blocked() == 1; }));
  // B's Close waits for its busy worker; A hears of the end before that.
  auto closing = std::async(std::launch::async, [&] { pair.b->Close(); });
  ASSERT_EQ(call.wait_for(kHangGuard), std::future_status::ready);
  EXPECT_EQ(call.get(), codes::kPeerGone);
  EXPECT_TRUE(WaitUntil([&] { return pair.a->stub_count() == 0; }));
  pair.root_b.object.OpenGate();
  ASSERT_EQ(closing.wait_for(kHangGuard), std::future_status::ready);
  EXPECT_EQ(pair.root_b.object.refs(), 0u);
}

TEST(TransportThreadsTest, ConnectionClosedFromInsideACall) {
  ConnectedPair pair;
  ObjectHandle on_a = 0, on_b = 0;
  ExchangeHandles(pair, &on_a, &on_b);
  ByteVector reply;
  EXPECT_EQ(pair.a->SendReceive(on_b, methods::kClose, 0, nullptr, &reply), codes::kPeerGone);
  EXPECT_EQ(pair.b->status(), codes::kClosed);
  EXPECT_TRUE(WaitUntil([&] { return pair.root_b.object.refs() == 0; }));
}

// Passes Block on to another object, through a proxy of the peer's.
class Relay final : public zun::testing::StackObject<ITestObject> {
 public:
  result_t Echo(const std::uint8_t*, std::uint32_t, ByteVector*) override {
    return results::kNotImplemented;
  }
  result_t Answer(result_t code) override { return code; }
  result_t Block() override { return next->Block(); }

  InterfacePtr<ITestObject> next;
};

// A tracer that closes `target` from the thread that traces the line
// `when`: what a host's own code running on the reader may do.
class ClosingTracer final : public zun::testing::StackObject<zun::ITracer> {
 public:
  result_t BeginRecord(std::uint32_t level, char** buffer, std::uint32_t size) override {
    return lines.BeginRecord(level, buffer, size);
  }
  result_t CommitRecord(char* buffer, std::uint32_t length) override {
    const bool matches = std::string_view(buffer, length) == when;
    const result_t r = lines.CommitRecord(buffer, length);
    if (Connection* connection = target.load(); matches && connection) {
      connection->Close();
      closed = true;
    }
    return r;
  }

  zun::testing::TestTracer lines;
  std::string_view when;
  std::atomic<Connection*> target{nullptr};
  std::atomic<bool> closed{false};
};

// A root whose tracer is the closing one.
class ClosingRoot final : public zun::testing::StackObject<zun::IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) override {
    if (iid == zun::ITracer::kIid) return tracer.QueryInterface(iid, out);
    return base.GetInterface(iid, param, out);
  }
  FakeRoot base;
  ClosingTracer tracer;
};

// A's reader closes A when the peer goes, while A's worker waits in a call
// of its own to the peer: no reply can come any more, so that call must
// fail before A waits for its workers.
TEST(TransportThreadsTest, ClosedFromItsReaderWhileAWorkerWaitsInANestedCall) {
  SeqPacketSocket one, two;
  ASSERT_EQ(SeqPacketSocket::Pair(&one, &two), results::kOk);
  ClosingRoot root_a;
  FakeRoot root_b;
  Connection* a = nullptr;
  Connection* b = nullptr;
  ASSERT_EQ(Connection::Create(std::move(one), &root_a, {}, &a), results::kOk);
  ASSERT_EQ(Connection::Create(std::move(two), &root_b, {}, &b), results::kOk);
  root_a.tracer.when = "transport\tpeer closed the connection";
  root_a.tracer.target = a;

  // B calls A's relay, whose worker calls B's blocking object.
  ObjectHandle on_b = 0, relay_on_a = 0;
  ASSERT_EQ(b->RegisterStub(ITestObject::kIid, &root_b.object, &on_b), results::kOk);
  Relay relay;
  ASSERT_EQ(MakeProxy(a, on_b, relay.next.Out()), results::kOk);
  ASSERT_EQ(a->RegisterStub(ITestObject::kIid, &relay, &relay_on_a), results::kOk);
  auto call = std::async(std::launch::async, [&] {
    ByteVector reply;
    return b->SendReceive(relay_on_a, methods::kBlock, 0, nullptr, &reply);
  });
  ASSERT_TRUE(WaitUntil([&] { return root_b.object.blocked() == 1; }));

  // B goes (its Close waits for its blocked worker); A's reader hears of it.
  auto closing_b = std::async(std::launch::async, [&] { b->Close(); });
  const bool a_closed = WaitUntil([&] { return root_a.tracer.closed.load(); });
  if (!a_closed) {
    // A's reader waits for a worker that waits for it: nothing can end
    // this process's threads any more.
    ADD_FAILURE() << "a connection closed from its reader hangs";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  EXPECT_EQ(a->status(), codes::kClosed);
  EXPECT_EQ(a->worker_count(), 0u);
  root_b.object.OpenGate();
  ASSERT_EQ(call.wait_for(kHangGuard), std::future_status::ready);
  EXPECT_TRUE(zun::Failed(call.get()));
  ASSERT_EQ(closing_b.wait_for(kHangGuard), std::future_status::ready);
  relay.next.reset();
  a->Release();
  b->Release();
  EXPECT_EQ(relay.refs(), 0u);
  EXPECT_TRUE(WaitUntil([&] { return root_b.object.refs() == 0; }));
}

TEST(TransportThreadsTest, ProxiesMadeAndReleasedFromManyThreads) {
  ConnectedPair pair;
  ObjectHandle on_a = 0, on_b = 0;
  ExchangeHandles(pair, &on_a, &on_b);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        InterfacePtr<ITestObject> proxy;
        if (MakeProxy(pair.a, on_b, proxy.Out()) != results::kOk) {
          ++wrong;
          continue;
        }
        InterfacePtr<ITestObject> copy = proxy;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(LiveProxies(), 0);
  EXPECT_EQ(pair.a->proxy_count(), 0u);
  // The last proxy gave the handle up.
  EXPECT_TRUE(WaitUntil([&] { return pair.root_b.object.refs() == 0; }));
}

// One reader at a time; a waiter sees the turn free once it is given back,
// however long it was held; a sealed turn is nobody's again.
TEST(TransportThreadsTest, TheReadTurnIsOneThreadsAtATime) {
  ReadTurn turn;
  ASSERT_TRUE(turn.TryTake());
  EXPECT_FALSE(turn.TryTake());
  std::atomic<bool> given{false};
  auto waiter = std::async(std::launch::async, [&] {
    turn.WaitWhileTaken();
    return given.load();
  });
  // Long past the waiter's spinning: it sleeps, and the give must wake it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  given = true;
  turn.Give();
  ASSERT_EQ(waiter.wait_for(kHangGuard), std::future_status::ready);
  EXPECT_TRUE(waiter.get());

  // Four threads taking it in turns: never two inside at once.
  std::atomic<int> inside{0}, overlaps{0}, rounds{0};
  std::vector<std::thread> takers;
  for (int t = 0; t < 4; ++t) {
    takers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        while (!turn.TryTake()) turn.WaitWhileTaken();
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++rounds;
        inside.fetch_sub(1);
        turn.Give();
      }
    });
  }
  for (auto& taker : takers) taker.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(rounds.load(), 8000);

  ASSERT_TRUE(turn.TryTake());
  auto sealing = std::async(std::launch::async, [&] { turn.Seal(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(turn.sealed());  // waits for the holder
  turn.Give();
  ASSERT_EQ(sealing.wait_for(kHangGuard), std::future_status::ready);
  EXPECT_TRUE(turn.sealed());
  EXPECT_FALSE(turn.TryTake());
  turn.WaitWhileTaken();  // returns at once
}

// The seat goes only to a reader that waits for it, whether it spins or
// sleeps; the end sends every waiting reader away.
TEST(TransportThreadsTest, TheReaderSeatIsPassedOnlyToAWaitingReader) {
  ReaderSeat seat;
  ASSERT_TRUE(seat.Take());
  EXPECT_FALSE(seat.Pass());  // nobody waits: the seat stays
  for (int sleep_ms : {0, 50}) {
    auto other = std::async(std::launch::async, [&] { return seat.Take(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
    // Passed once the other reader waits for it.
    while (!seat.Pass()) std::this_thread::yield();
    ASSERT_EQ(other.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_TRUE(other.get());
    // And back to this thread.
    auto back = std::async(std::launch::async, [&] { return seat.Take(); });
    seat.Leave();
    ASSERT_EQ(back.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_TRUE(back.get());
  }
  auto waiting = std::async(std::launch::async, [&] { return seat.Take(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(seat.End());
  EXPECT_FALSE(seat.End());
  ASSERT_EQ(waiting.wait_for(kHangGuard), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(seat.Take());
}

TEST(TransportThreadsTest, ShutdownWakesABlockedAccept) {
  char pattern[] = "/tmp/zun-transport-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/s";
  Listener listener;
  ASSERT_EQ(listener.Open(dir, "host"), results::kOk);
  auto accepting = std::async(std::launch::async, [&] {
    SeqPacketSocket peer;
    return listener.Accept(&peer);
  });
  // Whether Accept already waits or not, it must come back.
  listener.Shutdown();
  ASSERT_EQ(accepting.wait_for(kHangGuard), std::future_status::ready);
  EXPECT_EQ(accepting.get(), codes::kPeerGone);
  listener.Close();
  ::rmdir(dir.c_str());
  ::rmdir(pattern);
}

}  // namespace
}  // namespace zunhost::transport
