// The URL normalizer, in both forms, against uriparser's parse plus
// uriNormalizeSyntaxA plus uriToStringA, on one corpus of 10,000 URLs of
// mixed length (IDN hosts, escapes, dot segments, queries). Each iteration
// normalizes the next URL of the corpus; the normalizer's counter
// allocs_per_url counts the blocks one request takes from its allocator.
#include <benchmark/benchmark.h>
#include <uriparser/Uri.h>

#include <random>
#include <string>
#include <vector>

#include "network_services/source/url_normalizer/normalizer.h"
#include "zun/rtl/testing/test_services.h"

namespace {

using namespace zun;

const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> corpus = [] {
    const char* const schemes[] = {"http://", "HTTPS://", "ftp://"};
    const char* const hosts[] = {"www.example.com", "WWW.Example.COM", "b\xC3\xBC" "cher.example",
                                 "xn--bcher-kva.example", "%41pi.example.org", "192.168.0.1",
                                 "0x7f.0.0.1", "static.cdn.example.net"};
    const char* const segments[] = {"index.html", "A", "..", ".", "%7Euser", "caf%C3%A9",
                                    "caf\xC3\xA9", "a+b", "images", "2026", "very-long-segment-name",
                                    "%2E%2E"};
    const char* const queries[] = {"", "?q=1", "?search=a+b&lang=en", "?x=%2F%3F&y=%41", ""};
    std::mt19937 random(42);
    std::vector<std::string> urls;
    for (int n = 0; n < 10000; ++n) {
      std::string url = schemes[random() % 3];
      url += hosts[random() % 8];
      if (random() % 5 == 0) url += ":8080";
      const int depth = static_cast<int>(random() % 8);
      for (int d = 0; d < depth; ++d) url += "/" + std::string(segments[random() % 12]);
      url += queries[random() % 5];
      urls.push_back(url);
    }
    return urls;
  }();
  return corpus;
}

void Normalize(benchmark::State& state, std::uint32_t mode) {
  zun::testing::TestLocator services;
  IObjectFactory* factory = nullptr;
  network_services::url_normalizer::GetUrlNormalizerFactory(class_ids::kUrlNormalizer, &factory);
  IUrlNormalizer* normalizer = nullptr;
  factory->CreateInstance(&services, IUrlNormalizer::kIid, reinterpret_cast<void**>(&normalizer));
  const auto& corpus = Corpus();
  string_t out;
  out.reserve(4096);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& url = corpus[i++ % corpus.size()];
    const UrlBytes input{url.data(), static_cast<std::uint32_t>(url.size())};
    benchmark::DoNotOptimize(normalizer->Normalize(&input, &mode, &out));
  }
  // One pass over the corpus, counting the blocks taken.
  const int before = services.allocator.allocations();
  for (const std::string& url : corpus) {
    const UrlBytes input{url.data(), static_cast<std::uint32_t>(url.size())};
    normalizer->Normalize(&input, &mode, &out);
  }
  state.counters["allocs_per_url"] =
      static_cast<double>(services.allocator.allocations() - before) / corpus.size();
  normalizer->Release();
}

void BM_UrlNormalizeTechnical(benchmark::State& state) { Normalize(state, url_modes::kTechnical); }
void BM_UrlNormalizeUserFriendly(benchmark::State& state) {
  Normalize(state, url_modes::kUserFriendly);
}

void BM_UriparserNormalize(benchmark::State& state) {
  const auto& corpus = Corpus();
  std::string out(4096, '\0');
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& url = corpus[i++ % corpus.size()];
    UriUriA uri;
    const char* error = nullptr;
    if (uriParseSingleUriExA(&uri, url.data(), url.data() + url.size(), &error) == URI_SUCCESS) {
      uriNormalizeSyntaxA(&uri);
      int written = 0;
      uriToStringA(out.data(), &uri, static_cast<int>(out.size()), &written);
      benchmark::DoNotOptimize(written);
      uriFreeUriMembersA(&uri);
    }
  }
}

BENCHMARK(BM_UrlNormalizeTechnical);
BENCHMARK(BM_UrlNormalizeUserFriendly);
BENCHMARK(BM_UriparserNormalize);

}  // namespace
