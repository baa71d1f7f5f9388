// The technical form is stable: normalizing its output again gives the same
// text, over hand cases and a generated corpus of URLs with IDN hosts,
// escapes, dot segments and IPv4 forms.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "network_services/source/url_normalizer/tests/normalizer_support.h"

namespace zun::network_services::url_normalizer {
namespace {

const char* const kHandCases[] = {
    "HTTP://User:Pw@WWW.Example.COM:8080/A//B/./C/../D?Q=1+2#Frag",
    "http://example.com/a/%2E%2E/b",
    "http://b\xC3\xBC" "cher.example/",
    "http://xn--bcher-kva.example/",
    "http://%41bc.example/x",
    "http://h%2Fx%40y/p",
    "http://.../x",
    "http://258/",
    "http://0x7f.0.0.01:80/p",
    "http://h:*/p",
    "http://[::1]:80/",
    "http://h/caf\xC3\xA9",
    "http://h/\xF0\x9F\x98\x80",
    "http://h/%F0%9F%98%80",
    "http://h/%C0%AF/%ED%A0%80",
    "mailto:Joe@Example.COM?subject=A B",
    "news:Comp.Lang",
    "a.b/x",
    "host:8080",
    "proto:a.b",
    "proto://u:@h/x",
    "http://h/a%2fb%3F?x=%2B+y",
    "http://h\xE3\x80\x82" "example/",
    "HTTP://EXAMPLE.COM/%7Euser/%41%42",
    // The user goes, and digits alone after "a.:" would read as a port.
    "a.:M:@08",
    "a.:M:@%30%38/p",
    "s:u:@08:80",
};

std::string Pick(std::mt19937& random, const std::vector<std::string>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

std::vector<std::string> Corpus(std::size_t count) {
  const std::vector<std::string> schemes = {"http://", "HTTPS://", "ftp://", "", "x-y+z.1://"};
  const std::vector<std::string> users = {"", "user@", "u:p@", "U:@"};
  const std::vector<std::string> hosts = {
      "example.com", "WWW.Example.COM", "b\xC3\xBC" "cher.de", "xn--bcher-kva.de",
      "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84", "%41%62c.org",
      "h%2Fx", "258", "0x7f.0.0.1", "0300.0250.0.1", "1.2.3", "256.1.1.1", "host.",
      "[::1]", "\xE4\xBE\x8B\xE3\x80\x82\xE6\xB5\x8B\xE8\xAF\x95", "a..b"};
  const std::vector<std::string> ports = {"", ":80", ":8080", ":*", ":"};
  const std::vector<std::string> segments = {
      "a", "B", ".", "..", "%2E", "%2e%2E", "%41", "%2F", "%C3%A9", "\xC3\xA9", "%F0%9F%98%80",
      "\xF0\x9F\x98\x80", "x+y", "a b", "%25", "%C0%AF", "~u", "", "%zz", "a..b"};
  const std::vector<std::string> queries = {"", "?q=1", "?A=%41&b=c+d", "?x=%2F%3F", "?",
                                            "?a b"};
  const std::vector<std::string> fragments = {"", "#f", "#%41"};

  std::mt19937 random(20261231);
  std::vector<std::string> urls;
  for (std::size_t n = 0; n < count; ++n) {
    std::string url = Pick(random, schemes);
    if (!url.empty()) url += Pick(random, users);
    url += Pick(random, hosts) + Pick(random, ports);
    const int depth = std::uniform_int_distribution<int>(0, 4)(random);
    for (int d = 0; d < depth; ++d) url += "/" + Pick(random, segments);
    url += Pick(random, queries) + Pick(random, fragments);
    urls.push_back(url);
  }
  return urls;
}

TEST(NormalizerCorpus, TechnicalFormIsIdempotent) {
  testing::NormalizerHarness harness;
  std::vector<std::string> urls(std::begin(kHandCases), std::end(kHandCases));
  const std::vector<std::string> generated = Corpus(600);
  urls.insert(urls.end(), generated.begin(), generated.end());
  std::size_t normalized = 0;
  for (const std::string& url : urls) {
    const auto once = harness.Normalize(url);
    if (!once) continue;
    ++normalized;
    const auto twice = harness.Normalize(*once);
    ASSERT_TRUE(twice.has_value()) << url << " -> " << *once;
    EXPECT_EQ(*twice, *once) << url;
    for (char c : *once) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << url;
  }
  // The generator must mostly make URLs the normalizer takes.
  EXPECT_GT(normalized, urls.size() * 3 / 4);
}

}  // namespace
}  // namespace zun::network_services::url_normalizer
