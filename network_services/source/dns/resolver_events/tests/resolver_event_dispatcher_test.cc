/*
 * Checks the dispatcher through its two interfaces: subscriptions go in through
 * IResolverEventSource, notifications through IResolverEvents of the same object. A table covers
 * the calls each sink gets and the combined answer. The other tests cover a null sink, the refused
 * cache notifications and a sink that changes the list during its own call.
 */
#include <gtest/gtest.h>

#include "network_services/source/dns/resolver_events/resolver_event_dispatcher.h"
#include "network_services/source/dns/resolver_events/tests/recording_sink.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::network_services::dns {
namespace {

using zun::testing::TestLocator;

using CountingSink = zun::testing::RecordingSink;

// The steps 0, 0, -1 subscribe sink 0 twice and take one subscription back; -2 unsubscribes sink
// 1, since -1 - (-2) = 1. The vectors are indexed without a check: step_answers needs one entry
// per step, sink_answers and expected_calls two each.
struct Case {
  const char* name;
  // Subscriptions, by sink index, before the notification; negative: an
  // unsubscription of sink -1 - i, with its expected answer.
  std::vector<int> steps;
  std::vector<result_t> step_answers;
  std::vector<result_t> sink_answers;
  result_t expected;
  std::vector<int> expected_calls;
};

TEST(ResolverEventDispatcher, Table) {
  const result_t kErr = results::kUnspecified;
  const Case cases[] = {
      {"no subscriber", {}, {}, {0, 0}, results::kOk, {0, 0}},
      {"first fails, second succeeds", {0, 1}, {0, 0}, {kErr, 0}, kErr, {1, 1}},
      {"last failing sink gives the code", {0, 1}, {0, 0}, {results::kNotFound, kErr}, kErr, {1, 1}},
      {"never subscribed", {0, -2}, {0, 1}, {0, 0}, results::kOk, {1, 0}},
      {"twice subscribed, once removed", {0, 0, -1}, {0, 0, 0}, {0, 0}, results::kOk, {1, 0}},
      {"twice subscribed", {0, 0}, {0, 0}, {0, 0}, results::kOk, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestLocator locator;
    {
      InterfacePtr<IResolverEventSource> source;
      ASSERT_EQ(CreateResolverEventDispatcher(&locator, source.Out()), results::kOk);
      InterfacePtr<IResolverEvents> events;
      ASSERT_EQ(source->QueryInterface(IResolverEvents::kIid, events.OutVoid()), results::kOk);
      CountingSink sinks[2];
      for (int i = 0; i < 2; ++i) sinks[i].answer = c.sink_answers[i];
      for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const int s = c.steps[i];
        const result_t r = s >= 0 ? source->Subscribe(&sinks[s]) : source->Unsubscribe(&sinks[-1 - s]);
        EXPECT_EQ(r, c.step_answers[i]) << "step " << i;
      }
      EXPECT_EQ(events->OnForwardResolved(wstring_t(u"a.test"), nullptr, {}), c.expected);
      for (int i = 0; i < 2; ++i) EXPECT_EQ(static_cast<int>(sinks[i].events().size()), c.expected_calls[i]) << "sink " << i;
      // The sinks are declared last and would be destroyed before the dispatcher that holds them,
      // so both pointers are cleared by hand. With the dispatcher gone, a count of 0 shows that
      // each subscription gave its reference back.
      events = nullptr;
      source = nullptr;
      for (int i = 0; i < 2; ++i) EXPECT_EQ(sinks[i].refs(), 0u) << "sink " << i;
    }
    EXPECT_EQ(locator.outstanding(), 0u);
    EXPECT_EQ(locator.allocator.live_blocks(), 0);
  }
}

TEST(ResolverEventDispatcher, NullSinkAndCacheSlots) {
  TestLocator locator;
  InterfacePtr<IResolverEventSource> source;
  ASSERT_EQ(CreateResolverEventDispatcher(&locator, source.Out()), results::kOk);
  EXPECT_EQ(source->Subscribe(nullptr), results::kInvalidArgument);
  InterfacePtr<IResolverEvents> events;
  ASSERT_EQ(source->QueryInterface(IResolverEvents::kIid, events.OutVoid()), results::kOk);
  void* raw = nullptr;
  // Id 0 gives the main interface even when asked through IResolverEvents, so the pointer equals
  // source.
  ASSERT_EQ(events->QueryInterface(0, &raw), results::kOk);
  EXPECT_EQ(raw, source.get());
  source->Release();
  std::vector<string_t> addresses;
  EXPECT_EQ(events->OnForwardResolution(wstring_t(u"a"), nullptr, &addresses), results::kNotImplemented);
  EXPECT_EQ(events->OnReverseLookupFailed(string_t("::1"), nullptr), results::kNotImplemented);
  // A result with no subscriber is no error: the snapshot is empty and the answer stays kOk.
  EXPECT_EQ(events->OnReverseLookedUp(string_t("::1"), nullptr, {}), results::kOk);
}

// A sink may change the subscriptions from inside a notification.
TEST(ResolverEventDispatcher, SinkUnsubscribesAndSubscribesFromInside) {
  TestLocator locator;
  CountingSink first, second;  // outlive the dispatcher, which holds them
  InterfacePtr<IResolverEventSource> source;
  ASSERT_EQ(CreateResolverEventDispatcher(&locator, source.Out()), results::kOk);
  InterfacePtr<IResolverEvents> events;
  ASSERT_EQ(source->QueryInterface(IResolverEvents::kIid, events.OutVoid()), results::kOk);
  // Both calls need the exclusive lock, which they could not get if Notify still held the lock
  // shared while calling the sink.
  first.inside = [&] {
    EXPECT_EQ(source->Unsubscribe(&first), results::kOk);
    EXPECT_EQ(source->Subscribe(&second), results::kOk);
  };
  ASSERT_EQ(source->Subscribe(&first), results::kOk);
  EXPECT_EQ(events->OnForwardResolved(wstring_t(u"a"), nullptr, {}), results::kOk);
  EXPECT_EQ(first.events().size(), 1u);
  EXPECT_EQ(second.events().size(), 0u);  // not in the snapshot of that notification
  // This notification takes a new snapshot: first has left and stays at one call, second gets its
  // first.
  EXPECT_EQ(events->OnForwardResolved(wstring_t(u"a"), nullptr, {}), results::kOk);
  EXPECT_EQ(first.events().size(), 1u);
  EXPECT_EQ(second.events().size(), 1u);
  // Neither the list nor a past snapshot still holds first, although the dispatcher is alive.
  EXPECT_EQ(first.refs(), 0u);
}

}  // namespace
}  // namespace zun::network_services::dns
