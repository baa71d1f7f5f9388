// Against uriparser's syntax normalization, over what both treat alike: dot
// segments, escapes of unreserved characters, and the case of scheme and
// host. (This normalizer also drops a trailing "/", which uriparser keeps, so
// uriparser's output loses its trailing "/" before the comparison.)
#include <gtest/gtest.h>
#include <uriparser/Uri.h>

#include <random>
#include <string>
#include <vector>

#include "network_services/source/url_normalizer/tests/normalizer_support.h"

namespace zun::network_services::url_normalizer {
namespace {

std::optional<std::string> UriparserNormalize(const std::string& url) {
  // The parsed structure points into the text of the url, which must outlive it.
  UriUriA uri;
  const char* error = nullptr;
  if (uriParseSingleUriA(&uri, url.c_str(), &error) != URI_SUCCESS) return std::nullopt;
  std::optional<std::string> out;
  int chars = 0;
  if (uriNormalizeSyntaxA(&uri) == URI_SUCCESS &&
      uriToStringCharsRequiredA(&uri, &chars) == URI_SUCCESS) {
    // The required count leaves out the terminating null, so both the buffer and the limit passed
    // on are one larger. The resize afterwards drops that null again.
    std::string text(static_cast<std::size_t>(chars) + 1, '\0');
    if (uriToStringA(text.data(), &uri, chars + 1, nullptr) == URI_SUCCESS) {
      text.resize(static_cast<std::size_t>(chars));
      const std::size_t path = text.find('/', text.find("://") + 3);
      while (path != std::string::npos && text.size() > path && text.back() == '/')
        text.pop_back();
      out = text;
    }
  }
  // Reached whether or not the later steps succeeded; a failure among them leaves the result
  // empty.
  uriFreeUriMembersA(&uri);
  return out;
}

std::string RandomCase(std::mt19937& random, std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z' && (random() & 1)) c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A segment of lower-case unreserved characters, some written as escapes in
// either case of hexadecimal digit.
std::string Segment(std::mt19937& random) {
  // "." is unreserved too but is left out, so a segment can never turn into a dot segment once its
  // escapes are decoded. Dot segments come only from the test's own branch.
  static const char kUnreserved[] = "abcdefghijklmnopqrstuvwxyz0123456789-_~";
  std::string out;
  const int length = std::uniform_int_distribution<int>(1, 6)(random);
  for (int i = 0; i < length; ++i) {
    const char c = kUnreserved[random() % (sizeof kUnreserved - 1)];
    // About one character in three is escaped. "-" is 0x2D, so it comes out as "%2D" or "%2d".
    if (random() % 3 == 0) {
      static const char kUpper[] = "0123456789ABCDEF";
      static const char kLower[] = "0123456789abcdef";
      const char* hex = (random() & 1) ? kUpper : kLower;
      out += '%';
      out += hex[static_cast<unsigned char>(c) >> 4];
      out += hex[static_cast<unsigned char>(c) & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

TEST(UriparserDifferential, AgreesOnDotSegmentsEscapesAndCase) {
  testing::NormalizerHarness harness;
  // The fixed seed repeats the same URLs on every run with a given standard library; the
  // distributions may differ between libraries.
  std::mt19937 random(7);
  const char* const schemes[] = {"http", "ftp", "x-y+z.1"};
  int compared = 0;
  for (int n = 0; n < 2000; ++n) {
    std::string url = RandomCase(random, schemes[random() % 3]) + "://";
    const int labels = std::uniform_int_distribution<int>(1, 3)(random);
    for (int l = 0; l < labels; ++l) {
      if (l) url += '.';
      url += RandomCase(random, "label" + std::to_string(random() % 100));
    }
    if (random() % 4 == 0) url += ":" + std::to_string(random() % 65536);
    const int depth = std::uniform_int_distribution<int>(1, 5)(random);
    for (int d = 0; d < depth; ++d) {
      // Two kinds in five are dot segments, and they may come first, so ".." at the root is
      // covered as well.
      const unsigned kind = random() % 5;
      url += '/';
      url += kind == 0 ? "." : kind == 1 ? ".." : Segment(random);
    }
    const auto theirs = UriparserNormalize(url);
    ASSERT_TRUE(theirs.has_value()) << url;
    const auto ours = harness.Normalize(url);
    ASSERT_TRUE(ours.has_value()) << url;
    EXPECT_EQ(*ours, *theirs) << url;
    ++compared;
  }
  // Fails if an edit makes the loop skip URLs instead of comparing them.
  EXPECT_EQ(compared, 2000);
}

}  // namespace
}  // namespace zun::network_services::url_normalizer
