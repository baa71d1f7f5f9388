/*
 * Checks joining, parent lookup and assignment of paths. Tables cover both separators, root and
 * empty paths, and the parent test runs each case in wide and narrow form. Other tests use a path
 * as its own source, where storage may move or be overwritten during the call, and a counting
 * allocator shows that references and blocks are given back.
 */
#include "zun/rtl/path.h"

#include <gtest/gtest.h>

#include <string>

#include "zun/rtl/text/tests/counting_allocator.h"

namespace zun {
namespace {

TEST(PathTest, AppendComponent) {
  struct Case {
    const char16_t* path;
    const char16_t* component;
    const char16_t* expected;
  } cases[] = {
      {u"a", u"b", u"a/b"},
      {u"a/", u"b", u"a/b"},
      {u"a\\", u"b", u"a\\b"},  // a backslash separates too
      {u"", u"b", u"b"},
      {u"a", u"", u"a"},
      {u"/", u"dir", u"/dir"},
      {u"a long directory name", u"file.txt", u"a long directory name/file.txt"},
  };
  for (const Case& c : cases) {
    wstring_t path(c.path);
    AppendPathComponent(path, c.component);
    EXPECT_EQ(path, c.expected);
  }
}

TEST(PathTest, AppendAPartOfThePathItself) {
  wstring_t path(u"abcdefg");  // full inline buffer: the separator forces a move
  // The source "efg" points into the path being extended, so it must be read correctly although
  // the path outgrows its buffer during the call.
  AppendPathComponent(path, path.data() + 4, 3);
  EXPECT_EQ(path, u"abcdefg/efg");
  AppendPathComponent(path, path.view());
  EXPECT_EQ(path, u"abcdefg/efg/abcdefg/efg");
}

TEST(PathTest, Parent) {
  struct Case {
    const char16_t* path;
    const char16_t* parent;
  } cases[] = {
      {u"/dir/file", u"/dir"},
      {u"/dir", u"/"},  // the root keeps its separator
      {u"/", u"/"},
      {u"/tmp/a:b", u"/tmp"},  // a colon is part of a name
      {u"a:b", u""},
      {u"file", u""},
      {u"", u""},
      {u"dir/sub/file", u"dir/sub"},
      {u"dir\\sub\\file", u"dir\\sub"},
      {u"dir\\sub/", u"dir\\sub"},
      {u"\\file", u"\\"},
      {u"//x", u"/"},
  };
  for (const Case& c : cases) {
    const wstring_t path(c.path);
    // The result points into path, which therefore has to be a named variable that outlives it.
    const std::u16string_view parent = ParentPath(path);
    EXPECT_EQ(parent, std::u16string_view(c.parent)) << std::u16string_view(c.path).size();
    EXPECT_EQ(parent.data(), path.data());  // a range within the path
    // The narrow form follows the same rules.
    const std::string narrow(path.begin(), path.end());
    const std::string_view narrow_parent = ParentPath(std::string_view(narrow));
    EXPECT_EQ(narrow_parent, std::string(parent.begin(), parent.end()));
    EXPECT_EQ(narrow_parent.data(), narrow.data());
  }
}

TEST(PathTest, ConstructAndAssign) {
  testing::CountingAllocator alloc;
  {
    const char16_t text[] = u"C:\\some\\rather\\long\\path";
    // Units 3 up to 7 skip the drive prefix and select "some".
    wstring_t path = MakePath(text + 3, text + 7, &alloc);
    EXPECT_EQ(path, u"some");
    EXPECT_EQ(path.allocator(), &alloc);
    // One string holds exactly one reference, even though it was returned by value.
    EXPECT_EQ(alloc.refs(), 1u);

    // 24 is the whole text without its terminator, too long for the inline buffer, so the path
    // must now own a block.
    EXPECT_EQ(AssignPath(path, text, text + 24), 0);
    EXPECT_EQ(path, text);
    EXPECT_TRUE(alloc.owns(path.data()));
    // The source may lie inside the path.
    EXPECT_EQ(AssignPath(path, path.data() + 3, path.data() + 7), 0);
    EXPECT_EQ(path, u"some");
    // The one-pointer form reads up to the terminator, here from inside the path itself: "some"
    // from its second unit is "ome".
    AssignPath(path, path.data() + 1);
    EXPECT_EQ(path, u"ome");
    // A null text empties the path instead of being an error.
    AssignPath(path, nullptr);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(AssignPath(path, text + 4, text), results::kInvalidArgument);
  }
  EXPECT_EQ(alloc.refs(), 0u);
  EXPECT_EQ(alloc.live_blocks(), 0u);
}

}  // namespace
}  // namespace zun
