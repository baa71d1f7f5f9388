// Path cleanup over the pieces of a path token.
#include "network_services/source/url_normalizer/path_cleanup.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::network_services::url_normalizer {
namespace {

std::u16string Widen(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

std::string Clean(std::string_view path, OptionWord options = 0) {
  vector_cache<Piece> pool;
  UnitBuffer scratch;
  const std::u16string text = Widen(path);
  PieceList pieces;
  // The piece is built from a pointer into the local text, which therefore has to stay alive and
  // unchanged until the output is collected.
  pieces.push_back(Piece{text.data(), text.size()});
  CleanPath(pieces, scratch, options, pool);
  // Checked for every input: when CleanPath returns, nothing may still be taken from the pool.
  EXPECT_EQ(pool.taken(), 0u);
  std::string out;
  for (const Piece& piece : pieces)
    for (char16_t c : piece.view()) out.push_back(static_cast<char>(c));
  return out;
}

TEST(PathCleanup, CollapsesSlashesAndResolvesDotSegments) {
  // In "/a//..//b" the runs of slashes count as one, so ".." removes "a" and leaves "/b"; an empty
  // segment between them would have absorbed it. A ".." at the root is dropped, and "%2E%2E" is
  // not taken for a dot segment here.
  const std::pair<const char*, const char*> cases[] = {
      {"/a//b///c", "/a/b/c"}, {"//x", "/x"},       {"/a/./b/.", "/a/b"},
      {"/./", ""},             {"/a/b/../c", "/a/c"}, {"/a/./../b", "/b"},
      {"/../x", "/x"},         {"/a/..", ""},       {"/a/b/", "/a/b"},
      {"/", ""},               {"/a/%2E%2E/b", "/a/%2E%2E/b"},
      {"/a..b/c", "/a..b/c"},  {"/a/b/c/../../d", "/a/d"}, {"/a//..//b", "/b"},
      {"/a/.b/./c", "/a/.b/c"}, {"comp.x", "comp.x"},
  };
  for (const auto& [path, cleaned] : cases) EXPECT_EQ(Clean(path), cleaned) << path;
}

TEST(PathCleanup, KeepsTheTrailingSlashWhenAsked) {
  EXPECT_EQ(Clean("/", option::kKeepTrailingSlash), "/");
  EXPECT_EQ(Clean("/a/b/", option::kKeepTrailingSlash), "/a/b/");
  EXPECT_EQ(Clean("/a/b//", option::kKeepTrailingSlash), "/a/b/");
}

}  // namespace
}  // namespace zun::network_services::url_normalizer
