/*
 * Drives DnsCacheTable directly, without the cache and its waiting around it. The table tests
 * insert names with FindEntryOrInsertTemporary, report with MarkResolved or MarkFailed, and check
 * the codes and the entries left; a name has to be inserted before a report about it counts.
 * ShiftedClock moves time by hand, so expiry and eviction order are checked without sleeping. Two
 * tests stand apart: one checks the system clock's coarse reading, the other the text comparison
 * behind the key order.
 */
#include <gtest/gtest.h>

#include "network_services/source/dns/dns_cache/dns_cache_table.h"
#include "network_services/source/dns/dns_cache/tests/dns_cache_test_support.h"

namespace zun::network_services::dns {
namespace {

using zun::testing::ShiftedClock;
using zun::testing::Texts;
using zun::testing::Wide;
using ForwardTable = DnsCacheTable<wstring_t, string_t>;

constexpr std::uint64_t kTtl = 10'000'000;  // 1 s
// At 10,000,000 units a second this is 86,400 s, a day, so no entry given this lifetime expires
// during a test.
constexpr std::uint64_t kLong = 864'000'000'000ull;

CacheQueryParameters Query(std::uint32_t max_results = 0, bool convert = false) {
  return {{max_results, convert, 0}, 0};
}

std::vector<string_t> Addresses(int n) {
  std::vector<string_t> out;
  for (int i = 0; i < n; ++i) out.emplace_back(("192.0.2." + std::to_string(i + 1)).c_str());
  return out;
}

TEST(DnsCacheTable, FirstQueryResolvesSecondWaitsThenAllResultsAreAnswered) {
  ShiftedClock clock;
  ForwardTable table(clock);
  std::vector<string_t> out;
  EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("a.test"), kLong, out), results::kNotMatched);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("a.test"), kLong, out), results::kLocked);
  EXPECT_EQ(table.FindEntry(Query().lookup, Wide("a.test"), out), results::kLocked);
  // Keys are exact: another case is another name.
  EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("A.test"), kLong, out), results::kNotMatched);
  table.MarkResolved(Query().lookup, Wide("a.test"), kLong, Addresses(3));
  // The limit of 1 does not shorten the answer: the entry was resolved without a limit, so all 3
  // results are copied.
  EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(1), Wide("a.test"), kLong, out), results::kOk);
  EXPECT_EQ(out.size(), 3u);
  out.clear();
  EXPECT_EQ(table.FindEntry(Query().lookup, Wide("a.test"), out), results::kOk);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(table.FindEntry(Query().lookup, Wide("never.test"), out), results::kNotFound);
}

// An entry counts as cut short when it was asked with a limit and holds that many results; a
// request for more, or for all (0), then re-arms it. With limit 3 and 3 held, 5 and 0 re-arm,
// while 2 and 3 are answered. With 2 held under limit 3, or no limit at all, the results were
// complete and stay usable.
TEST(DnsCacheTable, MaxResultsRearmRule) {
  struct Case {
    std::uint32_t entry_max;
    int held;
    std::uint32_t asked;
    result_t expected;
  };
  const Case cases[] = {
      {3, 3, 0, results::kNotMatched}, {3, 3, 5, results::kNotMatched}, {3, 3, 2, results::kOk},
      {3, 3, 3, results::kOk},         {3, 2, 0, results::kOk},         {3, 2, 5, results::kOk},
      {3, 2, 2, results::kOk},         {0, 3, 5, results::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.entry_max << " " << c.held << " " << c.asked);
    ShiftedClock clock;
    ForwardTable table(clock);
    std::vector<string_t> out;
    ASSERT_EQ(table.FindEntryOrInsertTemporary(Query(c.entry_max), Wide("a.test"), kLong, out),
              results::kNotMatched);
    table.MarkResolved(Query(c.entry_max).lookup, Wide("a.test"), kLong, Addresses(c.held));
    EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(c.asked), Wide("a.test"), kLong, out), c.expected);
    if (c.expected == results::kNotMatched) {  // re-armed: in progress again
      EXPECT_EQ(table.FindEntry(Query().lookup, Wide("a.test"), out), results::kLocked);
    }
  }
}

TEST(DnsCacheTable, FailedUntilExpiryThenRearmed) {
  ShiftedClock clock;
  ForwardTable table(clock);
  std::vector<string_t> out;
  ASSERT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("bad.test"), kLong, out), results::kNotMatched);
  table.MarkFailed(Query().lookup, Wide("bad.test"), kTtl);
  EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("bad.test"), kLong, out), results::kNotFound);
  EXPECT_EQ(table.FindEntry(Query().lookup, Wide("bad.test"), out), results::kNotFound);
  // The expiry is now + kTtl plus a counter of at most 0x10000, so 0x10001 units more put the
  // clock past it whatever the counter was.
  clock.Advance(kTtl + 0x10001);
  EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("bad.test"), kLong, out), results::kNotMatched);
  EXPECT_TRUE(out.empty());
}

// A clock whose coarse reading lags its exact one by all it may.
class LaggingClock final : public CacheClock {
 public:
  explicit LaggingClock(const CacheClock& exact) : exact_(exact) {}
  std::uint64_t Now() const noexcept override { return exact_.Now(); }
  std::uint64_t CoarseNow() const noexcept override { return exact_.Now() - kCoarseLag; }

 private:
  const CacheClock& exact_;
};

TEST(DnsCacheTable, HitNearItsExpiryIsJudgedByTheExactClock) {
  ShiftedClock exact;
  // Frozen, so that the two readings stay exactly kCoarseLag apart and time passes only by
  // Advance.
  exact.Freeze();
  const LaggingClock clock(exact);
  ForwardTable table(clock);
  std::vector<string_t> out;
  ASSERT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("a.test"), kLong, out), results::kNotMatched);
  table.MarkResolved(Query().lookup, Wide("a.test"), kTtl, Addresses(2));
  EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("a.test"), kLong, out), results::kOk);
  // Expired by the exact clock, still live by the coarse one.
  exact.Advance(kTtl + 0x10001);
  out.clear();
  // By the coarse time the entry would still answer; the table has to take the exact reading this
  // near the expiry, and re-arm.
  EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("a.test"), kLong, out), results::kNotMatched);
  EXPECT_TRUE(out.empty());
}

TEST(DnsCacheTable, SystemCoarseClockIsNeverAheadNorTooFarBehind) {
  const CacheClock& clock = SystemCacheClock();
  // Bracketed by exact readings, so that a pause between the reads cannot
  // make it fail.
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t before = clock.Now();
    const std::uint64_t coarse = clock.CoarseNow();
    const std::uint64_t after = clock.Now();
    // Coarse time may not pass the later exact reading, nor trail the earlier one by more than
    // kCoarseLag. The second check adds the lag instead of subtracting it, which keeps the
    // unsigned values from wrapping below 0.
    ASSERT_LE(coarse, after);
    ASSERT_GE(coarse + CacheClock::kCoarseLag, before);
  }
}

TEST(DnsCacheTable, ReportsForUnknownNamesChangeNothing) {
  ShiftedClock clock;
  ForwardTable table(clock);
  table.MarkResolved(Query().lookup, Wide("a.test"), kLong, Addresses(1));
  table.MarkFailed(Query().lookup, Wide("a.test"), kLong);
  EXPECT_EQ(table.size(), 0u);
}

TEST(DnsCacheTable, ConvertFlagIsPartOfTheKey) {
  ShiftedClock clock;
  DnsCacheTable<string_t, wstring_t> table(clock);
  std::vector<wstring_t> out;
  EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(0, false), string_t("127.0.0.10"), kLong, out),
            results::kNotMatched);
  EXPECT_EQ(table.FindEntryOrInsertTemporary(Query(0, true), string_t("127.0.0.10"), kLong, out),
            results::kNotMatched);
  EXPECT_EQ(table.size(), 2u);
  table.MarkResolved(Query(0, true).lookup, string_t("127.0.0.10"), kLong, {Wide("bücher.test")});
  EXPECT_EQ(table.FindEntry(Query(0, true).lookup, string_t("127.0.0.10"), out), results::kOk);
  EXPECT_EQ(Texts(out), std::vector<std::string>{"bücher.test"});
  EXPECT_EQ(table.FindEntry(Query(0, false).lookup, string_t("127.0.0.10"), out), results::kLocked);
}

// Entries get expiries a, b, c, ... in the order of `names`, one TTL step
// apart.
void Fill(ForwardTable& table, ShiftedClock& clock, int count, const char* prefix,
          std::uint64_t ttl = kLong) {
  std::vector<string_t> out;
  for (int i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i);
    ASSERT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide(name.c_str()), ttl, out),
              results::kNotMatched);
    clock.Advance(1000);
  }
}

// The keys come in text order, not in expiry order, so the expected lists are sorted that way: m0
// stands before n3 although it expires later.
std::vector<std::string> Keys(ForwardTable& table) {
  std::vector<std::string> keys;
  for (const auto& [key, expiry] : table.Expiries()) keys.emplace_back(Narrow(key.view()).c_str());
  return keys;
}

TEST(DnsCacheTable, LimitEvictsTheSoonestFirst) {
  ShiftedClock clock;
  ForwardTable table(clock);
  table.SetMaxEntries(2);
  Fill(table, clock, 3, "n");
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"n1", "n2"}));
}

TEST(DnsCacheTable, LoweringTheLimitKeepsTheLatest) {
  ShiftedClock clock;
  ForwardTable table(clock);
  table.SetMaxEntries(10);
  Fill(table, clock, 7, "n");
  table.SetMaxEntries(12);  // raised: nothing goes
  EXPECT_EQ(table.size(), 7u);
  // 7 entries against a limit of 4: the three that expire soonest, n0 to n2, go at once, without
  // waiting for a new name.
  table.SetMaxEntries(4);
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"n3", "n4", "n5", "n6"}));
}

// A first limit on an unlimited table evicts nothing by itself. The next new name then trims 5
// entries to 2 and becomes the third.
TEST(DnsCacheTable, LimitWhereThereWasNoneTrimsAtTheNextNewName) {
  ShiftedClock clock;
  ForwardTable table(clock);
  Fill(table, clock, 5, "n");
  table.SetMaxEntries(3);
  EXPECT_EQ(table.size(), 5u);
  Fill(table, clock, 1, "m");
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"m0", "n3", "n4"}));
}

// Of 25 expired entries the first new name recycles 1 and purges 20, which leaves 4 and itself.
// The second recycles 1 and purges the other 3. Filling advances the clock by 25,000 units, far
// under kTtl, so none expires too early.
TEST(DnsCacheTable, OneRecycledAndTwentyPurgedPerNewName) {
  ShiftedClock clock;
  ForwardTable table(clock);
  Fill(table, clock, 25, "old", kTtl);
  clock.Advance(kTtl + 0x10001);
  Fill(table, clock, 1, "new");
  EXPECT_EQ(table.size(), 5u);  // 4 expired left besides the new one
  Fill(table, clock, 1, "later");
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"later0", "new0"}));
}

TEST(DnsCacheTable, ExpiryCounterSeparatesEntriesOfOneTick) {
  ShiftedClock clock;
  clock.Freeze();
  ForwardTable table(clock);
  std::vector<string_t> out;
  for (const char* name : {"a", "b", "c"})
    ASSERT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide(name), kLong, out), results::kNotMatched);
  const auto expiries = table.Expiries();
  ASSERT_EQ(expiries.size(), 3u);
  // The clock stands still, so the differences come from the counter alone, which adds one more at
  // each insertion. The keys sort in insertion order, so the indexes match.
  EXPECT_EQ(expiries[1].second - expiries[0].second, 1u);
  EXPECT_EQ(expiries[2].second - expiries[0].second, 2u);
}

TEST(DnsCacheTable, EqualExpiriesAreBothHeld) {
  ShiftedClock clock;
  clock.Freeze();
  ForwardTable table(clock);
  std::vector<string_t> out;
  ASSERT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("a"), kLong, out), results::kNotMatched);
  clock.Rewind(1);  // counter 1 one unit earlier: the same expiry
  ASSERT_EQ(table.FindEntryOrInsertTemporary(Query(), Wide("b"), kLong, out), results::kNotMatched);
  const auto expiries = table.Expiries();
  ASSERT_EQ(expiries.size(), 2u);
  EXPECT_EQ(expiries[0].second, expiries[1].second);
  // A limit has to exist before it can be lowered: going from none straight to 1 would evict
  // nothing until the next new name.
  table.SetMaxEntries(5);
  table.SetMaxEntries(1);  // evicts one of them, and both sets agree
  EXPECT_EQ(table.size(), 1u);
  // Equal expiries are ordered by the entries' memory addresses, so the test cannot know which key
  // was evicted. It reports both: the missing one changes nothing, the other is moved in the
  // expiry order.
  table.MarkResolved(Query().lookup, Wide("a"), kLong, Addresses(1));
  table.MarkResolved(Query().lookup, Wide("b"), kLong, Addresses(1));
  EXPECT_EQ(table.size(), 1u);
}

// The quick comparison orders as the code units and lengths do.
TEST(DnsCacheTable, OrdinalCompareOrdersAsTheCodeUnits) {
  // Lengths 4, 5, 8 and 9 end on and just after a step of four units, and two texts of length 8
  // differ in their last unit alone, so both the skipping and the remainder are used.
  const std::u16string texts[] = {u"",           u"a",          u"abcd",       u"abcde",
                                  u"abcdefgh",   u"abcdefghi",  u"abcdefgH",   u"ABCDEFGH",
                                  u"\xFFFFbcd",  u"abc\xFFFF", u"\x0100abcde", u"abcdefg\x0100"};
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      const int want = std::u16string_view(a).compare(b);
      const int got = OrdinalCompare(std::u16string_view(a), std::u16string_view(b));
      // The library's result is reduced to its sign, so OrdinalCompare must give exactly -1, 0 or
      // 1.
      EXPECT_EQ((want > 0) - (want < 0), got) << Narrow(a).c_str() << " / " << Narrow(b).c_str();
    }
  }
}

TEST(DnsCacheTable, ClearRemovesEverything) {
  ShiftedClock clock;
  ForwardTable table(clock);
  Fill(table, clock, 3, "n");
  table.Clear();
  EXPECT_EQ(table.size(), 0u);
  std::vector<string_t> out;
  // kNotFound and not kLocked: Clear drops entries in progress as well.
  EXPECT_EQ(table.FindEntry(Query().lookup, Wide("n0"), out), results::kNotFound);
}

}  // namespace
}  // namespace zun::network_services::dns
