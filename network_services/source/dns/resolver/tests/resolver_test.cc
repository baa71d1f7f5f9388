/*
 * Drives both resolvers through their interfaces: creation, interface queries, time-out setters,
 * lookups, late results and teardown with work still queued. Tests that need answers to names run
 * in a network sandbox, against dnsmasq or a scripted Python responder. A ResolverLocator supplies
 * the services, and a RecordingSink subscribed to a resolver shows what reached its subscribers.
 * Result lists preloaded with "kept" show whether a failed call touched the caller's list.
 */
#include <gtest/gtest.h>

#include <thread>

#include "network_services/source/dns/resolver/forward_resolver.h"
#include "network_services/source/dns/resolver/reverse_lookuper.h"
#include "network_services/source/dns/resolver/tests/resolver_test_support.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"
#include "zun/rtl/live_objects.h"

namespace zun::network_services::dns {
namespace {

using zun::testing::NetworkSandbox;
using zun::testing::NetworkSandboxOptions;
using zun::testing::RecordingSink;
using zun::testing::ResolverLocator;
using zun::testing::RunInNetworkSandbox;
using zun::testing::Texts;
using zun::testing::Wide;

// EXPECT_EQ lets the test go on after a failed creation, so the pointer returned may be null.
template <class T, class I>
InterfacePtr<I> Make(ResolverLocator& locator) {
  InterfacePtr<I> out;
  EXPECT_EQ(CreateInstance<T>(&locator, I::kIid, out.OutVoid()), results::kOk);
  return out;
}

// The pointer returned owns the reference that QueryInterface added; used as a temporary, it gives
// that reference back at the end of the statement.
template <class I, class From>
InterfacePtr<I> As(const InterfacePtr<From>& from) {
  InterfacePtr<I> out;
  EXPECT_EQ(from->QueryInterface(I::kIid, out.OutVoid()), results::kOk);
  return out;
}

TEST(Resolvers, AnswerTheirInterfacesAndTimeOutOperations) {
  ResolverLocator locator;
  // Taken after the locator is built, so that whatever the locator itself holds is not counted as
  // a leak of the resolvers.
  const int blocks = locator.allocator.live_blocks();
  {
    auto forward = Make<ForwardResolver, IForwardResolver>(locator);
    auto reverse = Make<ReverseLookuper, IReverseLookuper>(locator);
    ASSERT_TRUE(forward && reverse);
    void* raw = nullptr;
    // Interface id 0 must give the same pointer as the main interface. A successful query adds a
    // reference that the raw pointer does not own, hence the Release after it.
    ASSERT_EQ(forward->QueryInterface(0, &raw), results::kOk);
    EXPECT_EQ(raw, forward.get());
    forward->Release();
    ASSERT_EQ(reverse->QueryInterface(0, &raw), results::kOk);
    EXPECT_EQ(raw, reverse.get());
    reverse->Release();
    // A refused query must also null its output, which still holds the address of reverse from the
    // query before.
    EXPECT_EQ(forward->QueryInterface(IReverseLookuper::kIid, &raw), results::kNoInterface);
    EXPECT_EQ(raw, nullptr);

    auto timeout = As<IResolverTimeout>(forward);
    auto property = As<IResolverTimeoutProperty>(forward);
    std::uint32_t ms = 0;
    const std::uint32_t set = 1234;
    // Both interfaces write the same value, so 1234 set through one is read back through the
    // other. Null is ignored with kOk by the first and refused by the second.
    EXPECT_EQ(timeout->SetTimeout(&set), results::kOk);
    EXPECT_EQ(timeout->SetTimeout(nullptr), results::kOk);  // ignored
    EXPECT_EQ(property->GetTimeout(&ms), results::kOk);
    EXPECT_EQ(ms, 1234u);
    EXPECT_EQ(property->SetTimeout(nullptr), results::kInvalidArgument);
    EXPECT_EQ(property->GetTimeout(nullptr), results::kInvalidArgument);

    std::vector<string_t> addresses{string_t("kept")};
    EXPECT_EQ(forward->Resolve(wstring_t(), nullptr, &addresses), results::kInvalidArgument);
    std::vector<wstring_t> names{Wide("kept")};
    EXPECT_EQ(reverse->Lookup(string_t(), nullptr, &names), results::kInvalidArgument);
    // Neither IPv4 nor IPv6: refused before any lookup, nothing touched.
    EXPECT_EQ(reverse->Lookup(string_t("svc.test"), nullptr, &names), results::kUnspecified);
    // 256 does not fit in one octet, so this text is no IPv4 address either.
    EXPECT_EQ(reverse->Lookup(string_t("127.0.0.256"), nullptr, &names), results::kUnspecified);
    EXPECT_EQ(Texts(names), std::vector<std::string>{"kept"});
    // A label too long for its ASCII form is refused before any lookup.
    const wstring_t long_label = Wide((std::string(300, 'a') + "\xc3\xbc.test").c_str());
    // The label is 300 letters and one ü, far over the 63 octets DNS allows a label; the ü is what
    // makes it need an ASCII form.
    EXPECT_EQ(forward->Resolve(long_label, nullptr, &addresses), results::kOutOfSpace);
    EXPECT_EQ(Texts(addresses), std::vector<std::string>{"kept"});
  }
  EXPECT_EQ(locator.allocator.live_blocks(), blocks);
}

TEST(Resolvers, WithoutPoolFactoryCreationFailsWithTrace) {
  ResolverLocator locator;
  const int blocks = locator.allocator.live_blocks();
  // Only the pool factory is withheld. The allocator and the tracer still answer, so the failure
  // can be traced.
  locator.serve_pools = false;
  InterfacePtr<IForwardResolver> forward;
  EXPECT_EQ(CreateInstance<ForwardResolver>(&locator, IForwardResolver::kIid, forward.OutVoid()),
            results::kNoInterface);
  EXPECT_FALSE(forward);
  // The number is the locator's kNoInterface as a signed 32-bit value: -2147483648 + 1, or
  // 0x80000001.
  EXPECT_EQ(locator.CountLines("Cannot get IThreadPoolFactory, res = -2147483647"), 1);
  EXPECT_EQ(locator.CountLines("Failed to construct object; result = "), 1);
  // The half-built object must have been freed again.
  EXPECT_EQ(locator.allocator.live_blocks(), blocks);
}

TEST(Resolvers, FactoryGetterServesItsTwoIds) {
  // Starts as a non-null value that is never followed, so the null check below proves that the
  // getter wrote its output on failure.
  IObjectFactory* factory = reinterpret_cast<IObjectFactory*>(1);
  EXPECT_EQ(GetResolverFactory(0xeb5102dc, &factory), results::kNotImplemented);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(GetResolverFactory(class_ids::kForwardResolver, &factory), results::kOk);
  EXPECT_NE(factory, nullptr);
  EXPECT_EQ(GetResolverFactory(class_ids::kReverseLookuper, &factory), results::kOk);
  EXPECT_NE(factory, nullptr);
}

// dnsmasq with the two names of the tests; other .test names and other
// addresses of 127/8 are answered "no such name" at once.
zun::testing::SandboxPeer StartNames(NetworkSandbox& box) {
  // The second name is the ASCII form of bücher.test and has an IPv4 address only. The --local
  // options keep dnsmasq from forwarding queries for these zones, and --log-queries writes the log
  // that the test searches at its end.
  return box.StartDnsmasq({"--host-record=svc.test,127.0.0.9,::9",
                    "--host-record=xn--bcher-kva.test,127.0.0.10", "--local=/test/", "--local=/127.in-addr.arpa/",
                    "--log-queries"});
}

TEST(Resolvers, ResolveThroughTheSystemResolver) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox& box) {
    const zun::testing::SandboxPeer dnsmasq = StartNames(box);
    ResolverLocator locator;
    auto forward = Make<ForwardResolver, IForwardResolver>(locator);
    RecordingSink sink;
    ASSERT_EQ(As<IResolverEventSource>(forward)->Subscribe(&sink), results::kOk);
    std::vector<string_t> addresses;
    EXPECT_EQ(forward->Resolve(Wide("svc.test"), nullptr, &addresses), results::kOk);
    EXPECT_EQ(Texts(addresses), (std::vector<std::string>{"127.0.0.9", "::9"}));
    // A limit of 1 cuts the two addresses to the first. The list is replaced, not added to: the
    // two earlier entries are gone.
    const LookupParameters one{1, false, 0};
    EXPECT_EQ(forward->Resolve(Wide("svc.test"), &one, &addresses), results::kOk);
    EXPECT_EQ(Texts(addresses), std::vector<std::string>{"127.0.0.9"});
    EXPECT_EQ(forward->Resolve(Wide("bücher.test"), nullptr, &addresses), results::kOk);
    EXPECT_EQ(Texts(addresses), std::vector<std::string>{"127.0.0.10"});
    EXPECT_EQ(forward->Resolve(Wide("nowhere.test"), nullptr, &addresses), results::kNotFound);
    // An IPv4 literal: the IPv6 lookup's "no such address" is forgiven.
    EXPECT_EQ(forward->Resolve(Wide("127.0.0.1"), nullptr, &addresses), results::kOk);
    EXPECT_EQ(Texts(addresses), std::vector<std::string>{"127.0.0.1"});
    // Answers in time are the caller's; subscribers hear nothing of them.
    EXPECT_TRUE(sink.events().empty());
    // The sink is declared after forward and so destroyed before it; it has to leave the
    // dispatcher's list while it still exists.
    EXPECT_EQ(As<IResolverEventSource>(forward)->Unsubscribe(&sink), results::kOk);

    auto reverse = Make<ReverseLookuper, IReverseLookuper>(locator);
    std::vector<wstring_t> names;
    const LookupParameters unicode{0, true, 0};
    EXPECT_EQ(reverse->Lookup(string_t("127.0.0.10"), &unicode, &names), results::kOk);
    EXPECT_EQ(Texts(names), std::vector<std::string>{"bücher.test"});
    EXPECT_EQ(reverse->Lookup(string_t("127.0.0.10"), nullptr, &names), results::kOk);
    EXPECT_EQ(Texts(names), std::vector<std::string>{"xn--bcher-kva.test"});
    EXPECT_EQ(reverse->Lookup(string_t("127.0.0.9"), nullptr, &names), results::kOk);
    EXPECT_EQ(Texts(names), std::vector<std::string>{"svc.test"});
    EXPECT_EQ(reverse->Lookup(string_t("127.0.0.77"), nullptr, &names), results::kNotFound);

    const std::string log = NetworkSandbox::ReadLog(dnsmasq);
    // The log shows that the Unicode name went out in its ASCII form, once for IPv4 and once for
    // IPv6.
    EXPECT_NE(log.find("query[A] xn--bcher-kva.test"), std::string::npos) << log;
    EXPECT_NE(log.find("query[AAAA] xn--bcher-kva.test"), std::string::npos) << log;
  });
}

// The scripted responder answers every name after 400 ms.
TEST(Resolvers, LateAnswersReachTheSubscribers) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox& box) {
    box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.1", "delayed"});
    ResolverLocator locator;
    auto forward = Make<ForwardResolver, IForwardResolver>(locator);
    RecordingSink sink;
    ASSERT_EQ(As<IResolverEventSource>(forward)->Subscribe(&sink), results::kOk);
    // 50 ms is well under the responder's delay, so Resolve gives up while its task goes on and
    // reports to the sink later.
    const std::uint32_t ms = 50;
    ASSERT_EQ(As<IResolverTimeout>(forward)->SetTimeout(&ms), results::kOk);
    std::vector<string_t> addresses{string_t("kept")};
    EXPECT_EQ(forward->Resolve(Wide("svc.test"), nullptr, &addresses), results::kTimeout);
    EXPECT_EQ(Texts(addresses), std::vector<std::string>{"kept"});
    const LookupParameters two{2, false, 0};
    EXPECT_EQ(forward->Resolve(Wide("bücher.test"), &two, &addresses), results::kTimeout);
    // The two tasks may finish in either order, so the lines below pick the event for bücher.test
    // by ruling out svc.test. Subscribers get that name in its ASCII form, not as the caller wrote
    // it.
    const auto events = sink.WaitFor(2);
    ASSERT_EQ(events.size(), 2u);
    for (const auto& event : events) {
      EXPECT_EQ(event.results, (std::vector<std::string>{"127.0.0.9", "::9"})) << event.name;
    }
    EXPECT_EQ(events[0].name == "svc.test" ? events[1].name : events[0].name, "xn--bcher-kva.test");
    const auto& idn = events[0].name == "svc.test" ? events[1] : events[0];
    // The caller's limit travels with the late result.
    EXPECT_EQ(idn.parameters.maxResults, 2u);
    EXPECT_EQ(idn.parameters.reserved, 0u);
    // The sink is still subscribed and would be destroyed first, so the resolver is let go here by
    // hand.
    forward = nullptr;
  });
}

// A failed sink only writes its trace line.
TEST(Resolvers, FailedSinkIsTraced) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox& box) {
    box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.1", "delayed"});
    ResolverLocator locator;
    {
      auto forward = Make<ForwardResolver, IForwardResolver>(locator);
      RecordingSink sink;
      sink.answer = results::kUnspecified;
      ASSERT_EQ(As<IResolverEventSource>(forward)->Subscribe(&sink), results::kOk);
      const std::uint32_t ms = 1;  // counts as 50
      ASSERT_EQ(As<IResolverTimeout>(forward)->SetTimeout(&ms), results::kOk);
      std::vector<string_t> addresses;
      EXPECT_EQ(forward->Resolve(Wide("svc.test"), nullptr, &addresses), results::kTimeout);
      EXPECT_EQ(sink.WaitFor(1).size(), 1u);
      // The sink stores its event before it answers, and the trace line can only follow the
      // answer. The line is therefore polled for, up to 200 times 10 ms, or 2 s.
      for (int i = 0; i < 200 && locator.CountLines("Failed to add results to cache: ") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // This is the sink's kUnspecified, passed back by the dispatcher and printed as a signed
      // number: -2147483648 + 75, or 0x8000004b.
      EXPECT_EQ(locator.CountLines("Failed to add results to cache: -2147483573"), 1);
      As<IResolverEventSource>(forward)->Unsubscribe(&sink);
    }
  });
}

// A server failure is no success with an empty list.
TEST(Resolvers, ServerFailureIsAFailure) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox& box) {
    box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.1", "servfail"});
    ResolverLocator locator;
    auto forward = Make<ForwardResolver, IForwardResolver>(locator);
    std::vector<string_t> addresses{string_t("kept")};
    // A failing server gives kUnspecified, where a name that does not exist gives kNotFound.
    EXPECT_EQ(forward->Resolve(Wide("svc.test"), nullptr, &addresses), results::kUnspecified);
    EXPECT_EQ(Texts(addresses), std::vector<std::string>{"kept"});
  });
}

// Tasks still queued when their resolver goes are dropped unrun; they have
// learnt nothing and must not tell the subscribers of an empty success.
TEST(Resolvers, DroppedTasksTellNobody) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox& box) {
    box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.1", "delayed"});
    RecordingSink sink;  // outlives the tasks, which hold it
    ResolverLocator locator;
    {
      auto forward = Make<ForwardResolver, IForwardResolver>(locator);
      ASSERT_EQ(As<IResolverEventSource>(forward)->Subscribe(&sink), results::kOk);
      const std::uint32_t ms = 50;
      ASSERT_EQ(As<IResolverTimeout>(forward)->SetTimeout(&ms), results::kOk);
      // Four run on the pool's four threads (800 ms each), two wait.
      std::vector<string_t> addresses;
      // Each call gives up after about 50 ms, so all six are back after some 300 ms, before the
      // first task ends at 800 ms. The last two are thus still queued when forward goes at the end
      // of the scope.
      for (int i = 0; i < 6; ++i) {
        const std::string name = "n" + std::to_string(i) + ".test";
        EXPECT_EQ(forward->Resolve(Wide(name.c_str()), nullptr, &addresses), results::kTimeout);
      }
    }
    sink.WaitFor(4);
    // Longer than the 800 ms a task takes, so a queued task that was run after all would show up
    // as a fifth event.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (const auto& event : sink.events())
      EXPECT_EQ(event.results, (std::vector<std::string>{"127.0.0.9", "::9"})) << event.name;
    EXPECT_EQ(sink.events().size(), 4u);
  });
}

}  // namespace
}  // namespace zun::network_services::dns
