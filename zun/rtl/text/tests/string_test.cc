/*
 * Checks the narrow and wide strings through their public members: where the text is stored, how
 * capacity grows, who owns the blocks, and which calls throw. IsInline tells inline text from
 * allocated text by address. Counting allocators show how many blocks and references a string
 * holds, and strings are often placed in an inner scope so that their release can be checked after
 * it closes. Exact capacities, exception texts and allocation counts are asserted, so a change of
 * growth policy or message shows up here.
 */
#include "zun/rtl/string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/check/internal_check.h"
#include "zun/rtl/text/tests/counting_allocator.h"

namespace zun {
namespace {

using testing::CountingAllocator;

// Compares addresses: the text is inline when data() points into the bytes of the string object
// itself, and allocated otherwise.
template <class S>
bool IsInline(const S& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* self = reinterpret_cast<const unsigned char*>(&s);
  return p >= self && p < self + sizeof(S);
}

TEST(StringTest, LayoutIsTheFrameworkOne) {
  // With 8-byte pointers this is 8 + 8 + 8 + 16 = 40 bytes. The last 16 hold 15 narrow characters
  // or 7 wide ones plus the terminator, which is where the capacities below come from.
  EXPECT_EQ(sizeof(string_t), sizeof(void*) + 8 + sizeof(void*) + 16);
  EXPECT_EQ(sizeof(wstring_t), sizeof(string_t));
  string_t empty;
  EXPECT_TRUE(IsInline(empty));
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.capacity(), 15u);
  EXPECT_EQ(empty.c_str()[0], '\0');
  EXPECT_EQ(wstring_t().capacity(), 7u);
}

// Each width fills its inline buffer, then the next character allocates
// twice the inline capacity from the string's allocator.
template <class S>
void CheckInlineLimit(typename S::size_type inline_chars) {
  // Declared outside the block so that it outlives the string and can be asked afterwards whether
  // the block and the reference came back.
  CountingAllocator alloc;
  {
    S s(&alloc);
    for (typename S::size_type i = 0; i < inline_chars; ++i) s.push_back('a' + i);
    EXPECT_TRUE(IsInline(s));
    EXPECT_EQ(s.capacity(), inline_chars);
    EXPECT_EQ(alloc.allocs(), 0);

    s.push_back('z');
    EXPECT_FALSE(IsInline(s));
    EXPECT_TRUE(alloc.owns(s.data()));
    EXPECT_EQ(s.capacity(), 2 * inline_chars);
    // The block has room for the terminator, which capacity() leaves out: 31 bytes for string_t
    // (30 + 1), and 30 for wstring_t (14 + 1 units of 2 bytes).
    EXPECT_EQ(alloc.last_size(), (2 * inline_chars + 1) * sizeof(typename S::value_type));
    EXPECT_EQ(s.size(), inline_chars + 1);
    EXPECT_EQ(s[inline_chars], 'z');
    EXPECT_EQ(s.c_str()[inline_chars + 1], 0);
  }
  EXPECT_EQ(alloc.live_blocks(), 0u);
  EXPECT_EQ(alloc.refs(), 0u);
}

TEST(StringTest, NarrowInlineBufferHolds15) { CheckInlineLimit<string_t>(15); }
TEST(StringTest, WideInlineBufferHolds7) { CheckInlineLimit<wstring_t>(7); }

TEST(StringTest, GrowthTakesTheLargerOfTwiceAndNeeded) {
  CountingAllocator alloc;
  string_t s(&alloc);
  s.append(std::string(40, 'x'));  // more than twice 15
  EXPECT_EQ(s.capacity(), 40u);
  // 41 characters are needed and twice 40 is 80, so this time doubling wins over the exact need.
  s.push_back('y');
  EXPECT_EQ(s.capacity(), 80u);
  s.reserve(50);  // fits: nothing happens
  EXPECT_EQ(s.capacity(), 80u);
  // One block for 40 characters and one for 80; the reserve(50) in between added none.
  EXPECT_EQ(alloc.allocs(), 2);
  s.reserve(200);
  EXPECT_EQ(s.capacity(), 200u);
  EXPECT_EQ(alloc.live_blocks(), 1u);
  EXPECT_EQ(s, std::string(40, 'x') + "y");
}

// Counts the blocks it resizes; Realloc fails while `refuse` is set.
class ResizingAllocator final : public CountingAllocator {
 public:
  // Remembers the size of the block, because Realloc is given only the pointer and must know how
  // many bytes it may copy.
  void* Alloc(std::size_t size) override {
    void* p = CountingAllocator::Alloc(size);
    sizes_[p] = size;
    return p;
  }
  // Moves the text to a block taken through Alloc, so the base class counts it like any other.
  // When it returns null, the old block has been neither freed nor changed, and the caller still
  // owns it.
  void* Realloc(void* p, std::size_t size) override {
    if (refuse) return nullptr;
    void* q = Alloc(size);
    if (!q) return nullptr;
    // The smaller of the two sizes keeps the copy inside both blocks, whether the block grows or
    // shrinks.
    std::memcpy(q, p, std::min(size, sizes_[p]));
    sizes_.erase(p);
    Free(p);
    ++resizes;
    return q;
  }
  bool refuse = false;
  int resizes = 0;

 private:
  std::map<void*, std::size_t> sizes_;
};

TEST(StringTest, LargeBlocksGrowByHalfThroughTheAllocator) {
  // At this size a full string grows by half instead of doubling: 65536 characters become 98304,
  // and the block goes through Realloc rather than a fresh Alloc by the string.
  constexpr std::uint32_t kLarge = 64 * 1024;
  const std::string text(kLarge, 'x');
  ResizingAllocator alloc;
  string_t s(&alloc);
  s.append(text);
  EXPECT_EQ(s.capacity(), kLarge);
  EXPECT_EQ(alloc.resizes, 0);
  s.push_back('y');
  EXPECT_EQ(s.capacity(), kLarge + kLarge / 2);
  EXPECT_EQ(alloc.resizes, 1);
  // Half more than 98304 would be 147456, so the larger request of 262144 is taken exactly.
  s.reserve(kLarge * 4);
  EXPECT_EQ(s.capacity(), kLarge * 4);
  EXPECT_EQ(alloc.resizes, 2);
  // An allocator that cannot resize: a new block, the text kept.
  alloc.refuse = true;
  // 65537 + 262144 characters exceed the capacity of 262144, so the string must grow while Realloc
  // refuses. It has to fall back to allocating, copying and freeing, which leaves one live block.
  s.append(std::string(kLarge * 4, 'z'));
  EXPECT_EQ(alloc.resizes, 2);
  EXPECT_EQ(alloc.live_blocks(), 1u);
  EXPECT_EQ(s, text + "y" + std::string(kLarge * 4, 'z'));
  EXPECT_EQ(s.c_str()[s.size()], '\0');
  // Text from inside the string: the block is not resized under it.
  alloc.refuse = false;
  const std::string before(s.view());
  // Doubling the text needs a larger block, yet the resize count must stay at 2: Realloc frees the
  // old block, and the source pointer would then dangle before its characters were read.
  s.append(s.data(), s.size());
  EXPECT_EQ(alloc.resizes, 2);
  EXPECT_EQ(s, before + before);
}

TEST(StringTest, CopiesShareTheAllocator) {
  CountingAllocator alloc;
  {
    string_t a("a text longer than fifteen", &alloc);
    EXPECT_EQ(alloc.refs(), 1u);
    string_t b(a);
    EXPECT_EQ(b.allocator(), &alloc);
    EXPECT_EQ(alloc.refs(), 2u);
    EXPECT_TRUE(alloc.owns(b.data()));
    EXPECT_NE(a.data(), b.data());
    EXPECT_EQ(a, b);

    // The reference count stays at 2 because the reference moves along with the block. The source
    // is left inline, empty and without an allocator.
    string_t c(std::move(a));  // takes block and reference
    EXPECT_EQ(alloc.refs(), 2u);
    EXPECT_EQ(a.allocator(), nullptr);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(IsInline(a));
    EXPECT_EQ(c, "a text longer than fifteen");
    a.append("still usable");
    EXPECT_EQ(a, "still usable");
  }
  EXPECT_EQ(alloc.refs(), 0u);
  EXPECT_EQ(alloc.live_blocks(), 0u);
  EXPECT_EQ(alloc.frees(), alloc.allocs());
}

TEST(StringTest, MovingAnInlineStringCopiesItsCharacters) {
  // Five characters fit in the 7 inline ones, so there is no block to hand over and a move has to
  // copy the characters and empty the source.
  wstring_t a(u"short");
  wstring_t b(std::move(a));
  EXPECT_TRUE(IsInline(b));
  EXPECT_EQ(b, u"short");
  EXPECT_TRUE(a.empty());
  wstring_t c(u"a much longer wide text");
  // The target held 23 characters in a block; after the move it is inline again.
  c = std::move(b);
  EXPECT_TRUE(IsInline(c));
  EXPECT_EQ(c, u"short");
  c.swap(a);
  EXPECT_EQ(a, u"short");
  EXPECT_TRUE(c.empty());
}

TEST(StringTest, AssignWithTheSameAllocatorCopiesInPlace) {
  CountingAllocator alloc;
  string_t a("0123456789012345678901234567890123456789", &alloc);
  string_t b("short", &alloc);
  const char* block = a.data();
  // Taken before the assignment, so the later comparison proves that the 40-character block was
  // reused for the short text.
  const int allocs = alloc.allocs();
  a = b;
  EXPECT_EQ(a.data(), block);
  EXPECT_EQ(a, "short");
  EXPECT_EQ(alloc.allocs(), allocs);
  EXPECT_EQ(alloc.refs(), 2u);

  const string_t& self = a;
  a = self;  // unchanged
  EXPECT_EQ(a, "short");
}

TEST(StringTest, AssignWithAnotherAllocatorTakesTheOthers) {
  CountingAllocator mine, theirs;
  {
    string_t a("a long text on my own allocator", &mine);
    string_t b("a long text on their allocator!", &theirs);
    // The target gives its block and its reference back to the old allocator before the old one
    // drops out of use, hence the zero counts for `mine` while both strings still live.
    a = b;
    EXPECT_EQ(a.allocator(), &theirs);
    EXPECT_TRUE(theirs.owns(a.data()));
    EXPECT_EQ(a, b);
    EXPECT_EQ(mine.refs(), 0u);
    EXPECT_EQ(mine.live_blocks(), 0u);
    EXPECT_EQ(theirs.refs(), 2u);

    string_t heap("on the heap");
    // A string made without an allocator adopts the source's one in the same way.
    heap = a;
    EXPECT_EQ(heap.allocator(), &theirs);
  }
  EXPECT_EQ(theirs.refs(), 0u);
  EXPECT_EQ(theirs.live_blocks(), 0u);
}

TEST(StringTest, AppendingAPartOfItselfSurvivesTheMove) {
  // Inline and full: the append must read the old buffer after allocating.
  string_t s("abcdefghijklmno");
  // Offset 5 is 'f', so the ten characters up to 'o' are added. The 25 needed exceed the inline
  // 15, and the source lies in the buffer being left.
  s.append(s.data() + 5, 10);
  EXPECT_FALSE(IsInline(s));
  EXPECT_EQ(s, "abcdefghijklmnofghijklmno");

  // Allocated and full: the old block must outlive the copy.
  s.append(std::string(s.capacity() - s.size(), '-'));
  // An independent copy, since `s` itself is both source and target of the next append.
  const string_t before(s);
  s.append(s);
  EXPECT_EQ(s.size(), 2 * before.size());
  EXPECT_EQ(s.compare(0, before.size(), before.data(), before.size()), 0);
  EXPECT_EQ(s.compare(before.size(), before.size(), before.data(), before.size()), 0);

  // With room to spare the source overlaps nothing it writes.
  wstring_t w(u"abc");
  w.reserve(20);
  // 3 + 3 characters fit in the reserved 20, so the text stays where it is and the source remains
  // valid.
  w.append(w.data(), 3);
  EXPECT_EQ(w, u"abcabc");
}

TEST(StringTest, AssignFromInsideItself) {
  string_t s("the quick brown fox jumps");
  // Source characters 4 to 8 overlap target characters 0 to 4 at index 4, so the copy must
  // tolerate overlap.
  s.assign(s.data() + 4, 5);
  EXPECT_EQ(s, "quick");
  s.assign(s.data(), s.size());
  EXPECT_EQ(s, "quick");
  s = "";
  EXPECT_TRUE(s.empty());
  // A null pointer counts as empty text.
  s.assign(static_cast<const char*>(nullptr));
  EXPECT_TRUE(s.empty());
}

TEST(StringTest, SubstringConstructor) {
  const string_t source("hello world");
  EXPECT_EQ(string_t(source, 6), "world");
  EXPECT_EQ(string_t(source, 0, 5), "hello");
  // A count beyond the end is clipped to the 5 characters left. A position equal to the size is
  // still valid and gives an empty string; one further, 12, throws.
  EXPECT_EQ(string_t(source, 6, 100), "world");
  EXPECT_EQ(string_t(source, 11), "");
  try {
    string_t bad(source, 12);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "zun::basic_string_t::append()");
  }
}

TEST(StringTest, CompareRules) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "abc", 0}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"", "", 0}, {"", "a", -1},
      {"abd", "abc", 1}, {"a", "b", -1},    {"\xE9", "a", 1},  // characters compare as unsigned
                                                               // values
  };
  for (const Case& c : cases) {
    const string_t a(c.a);
    const int r = a.compare(c.b);
    // Reduces the result to -1, 0 or 1, because compare promises a sign and not a particular
    // value.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(a == c.b, c.sign == 0);
    EXPECT_EQ(a < string_t(c.b), c.sign < 0);
  }
  // The same rule for wide text: 0xFFFF must sort above 'a' and not act as -1.
  const wstring_t w(u"\xFFFF");
  EXPECT_GT(w.compare(u"a"), 0);
  EXPECT_TRUE(std::u16string_view(u"x") == wstring_t(u"x"));
}

TEST(StringTest, CompareAtAPosition) {
  const string_t s("hello world");
  EXPECT_EQ(s.compare(6, 5, "world", 5), 0);
  EXPECT_EQ(s.compare(6, 100, "world", 5), 0);  // count clipped to the rest
  EXPECT_LT(s.compare(6, 3, "world", 5), 0);    // equal prefix, shorter first
  // Position 11 is the end, so an empty rest is compared and sorts before "x".
  EXPECT_LT(s.compare(11, 1, "x", 1), 0);
  try {
    (void)s.compare(12, 1, "x", 1);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "zun::basic_string_t::compare");
  }
}

TEST(StringTest, OpeningAGap) {
  string_t s("abcdef");
  // The first argument is the number of characters to open up and the second the position. The
  // test fills the gap before comparing, as it relies on no particular content there.
  s.resize_extra_at(3, 2);  // with room
  EXPECT_EQ(s.size(), 9u);
  s[2] = s[3] = s[4] = '_';
  EXPECT_EQ(s, "ab___cdef");

  // 9 + 10 = 19 characters exceed 15, so the capacity doubles to 30.
  s.resize_extra_at(10, 9);  // at the end, without room
  EXPECT_EQ(s.capacity(), 30u);
  EXPECT_EQ(s.view().substr(0, 9), "ab___cdef");
  EXPECT_EQ(s.c_str()[19], '\0');

  wstring_t w(u"1234567");
  w.resize_extra_at(2, 0);  // at the front, without room
  w[0] = u'<';
  w[1] = u'>';
  EXPECT_EQ(w, u"<>1234567");
  // The size is 9 by now, so position 10 lies beyond the end.
  EXPECT_THROW(w.resize_extra_at(1, 10), std::out_of_range);
}

TEST(StringTest, ResizeFillsAndCuts) {
  wstring_t w(u"ab");
  w.resize(5, u'*');
  EXPECT_EQ(w, u"ab***");
  w.resize(1, u'*');
  EXPECT_EQ(w, u"a");
  EXPECT_EQ(w.c_str()[1], 0);
  string_t n("x");
  n.resize(3);
  EXPECT_EQ(n.size(), 3u);
  // The explicit length of 3 is needed: a plain literal would end at the first null character and
  // hide the two that resize added.
  EXPECT_EQ(n.view(), std::string_view("x\0\0", 3));
}

int g_checks = 0;
void CountCheck(const char*, int) { ++g_checks; }

TEST(StringTest, SizesBeyondTheLimitAreLengthErrors) {
  // The earlier hook is kept and put back at the end, so that other tests do not count into
  // g_checks.
  auto previous = platform::SetInternalCheckHook(&CountCheck);
  wstring_t w(u"abc");
  try {
    // 3 + (kMaxSize - 2) is kMaxSize + 1, the smallest size that must be refused.
    w.reserve_extra(wstring_t::kMaxSize - 2);
    FAIL() << "no exception";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "zun::basic_string_t::reserve_extra()");
  }
  EXPECT_EQ(g_checks, 1);
  try {
    w.resize_extra_at(wstring_t::kMaxSize, 1);
    FAIL() << "no exception";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "zun::basic_string_t::resize_extra_at");
  }
  EXPECT_EQ(g_checks, 1);  // the check reports its site once
  EXPECT_EQ(w, u"abc");
  platform::SetInternalCheckHook(previous);
}

TEST(StringTest, FailedAllocationThrowsAndKeepsTheText) {
  CountingAllocator alloc;
  string_t s("fits inline", &alloc);
  alloc.set_fail(true);
  try {
    // 11 + 22 = 33 characters need a block, and the allocator refuses it. The text must be intact
    // afterwards, so nothing may be changed before the allocation succeeds.
    s.append(" but this does not fit");
    FAIL() << "no exception";
  } catch (const std::bad_alloc& e) {
    EXPECT_STREQ(e.what(), "bad allocation");
  }
  EXPECT_EQ(s, "fits inline");
  EXPECT_THROW(s.assign(std::string_view("a text that needs its own block")), std::bad_alloc);
  EXPECT_EQ(s, "fits inline");
}

TEST(StringTest, AppendOverloadsAndViews) {
  wstring_t w;
  w += u"ab";
  w += u'c';
  w += wstring_t(u"de");
  w += std::u16string_view(u"fgh");
  w.append(3, u'!');
  EXPECT_EQ(w.view(), u"abcdefgh!!!");
  EXPECT_EQ(std::u16string(w.begin(), w.end()), u"abcdefgh!!!");
  EXPECT_EQ(w.length(), 11u);
  const std::u16string_view v = w;
  EXPECT_EQ(v.size(), 11u);
  w.clear();
  EXPECT_TRUE(w.empty());
  EXPECT_EQ(w.c_str()[0], 0);
}

}  // namespace
}  // namespace zun
