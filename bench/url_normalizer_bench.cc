// The URL normalizer, in both forms, against uriparser's parse plus
// uriNormalizeSyntaxA plus uriToStringA, on one corpus of 10,000 URLs of
// mixed length (IDN hosts, escapes, dot segments, queries). Each iteration
// normalizes the next URL of the corpus; the normalizer's counter
// allocs_per_url counts the blocks one request takes from its allocator.
// uriparser refuses raw UTF-8, where it does only a failed parse: the
// `/accepted` runs (the like-for-like ones) take only the URLs that both
// sides accept, the normalizer in both forms; the counters refused_ours and
// refused_peer count the corpus's URLs each side refuses.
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

class Normalizer {
 public:
  Normalizer() {
    IObjectFactory* factory = nullptr;
    network_services::url_normalizer::GetUrlNormalizerFactory(class_ids::kUrlNormalizer, &factory);
    factory->CreateInstance(&services, IUrlNormalizer::kIid,
                            reinterpret_cast<void**>(&normalizer));
  }
  ~Normalizer() { normalizer->Release(); }
  result_t Normalize(const std::string& url, std::uint32_t mode, string_t* out) {
    const UrlBytes input{url.data(), static_cast<std::uint32_t>(url.size())};
    return normalizer->Normalize(&input, &mode, out);
  }

  zun::testing::TestLocator services;
  IUrlNormalizer* normalizer = nullptr;
};

bool PeerAccepts(const std::string& url) {
  UriUriA uri;
  const char* error = nullptr;
  if (uriParseSingleUriExA(&uri, url.data(), url.data() + url.size(), &error) != URI_SUCCESS)
    return false;
  uriFreeUriMembersA(&uri);
  return true;
}

struct Refusals {
  int ours = 0;
  int peer = 0;
};

// The URLs that uriparser parses and the normalizer takes in both forms.
const std::vector<std::string>& Accepted(Refusals* refusals = nullptr) {
  static Refusals counted;
  static const std::vector<std::string> accepted = [] {
    Normalizer normalizer;
    string_t out;
    std::vector<std::string> urls;
    for (const std::string& url : Corpus()) {
      const bool ours = Succeeded(normalizer.Normalize(url, url_modes::kTechnical, &out)) &&
                        Succeeded(normalizer.Normalize(url, url_modes::kUserFriendly, &out));
      const bool peer = PeerAccepts(url);
      counted.ours += !ours;
      counted.peer += !peer;
      if (ours && peer) urls.push_back(url);
    }
    return urls;
  }();
  if (refusals) *refusals = counted;
  return accepted;
}

const std::vector<std::string>& Urls(const benchmark::State& state) {
  return state.range(0) ? Accepted() : Corpus();
}

void CountRefusals(benchmark::State& state) {
  Refusals refusals;
  Accepted(&refusals);
  state.counters["refused_ours"] = refusals.ours;
  state.counters["refused_peer"] = refusals.peer;
  state.counters["urls"] = static_cast<double>(Urls(state).size());
}

void Normalize(benchmark::State& state, std::uint32_t mode) {
  Normalizer normalizer;
  const auto& corpus = Urls(state);
  string_t out;
  out.reserve(4096);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& url = corpus[i++ % corpus.size()];
    benchmark::DoNotOptimize(normalizer.Normalize(url, mode, &out));
  }
  // One pass over the corpus, counting the blocks taken.
  const int before = normalizer.services.allocator.allocations();
  for (const std::string& url : corpus) normalizer.Normalize(url, mode, &out);
  state.counters["allocs_per_url"] =
      static_cast<double>(normalizer.services.allocator.allocations() - before) / corpus.size();
  CountRefusals(state);
}

void BM_UrlNormalizeTechnical(benchmark::State& state) { Normalize(state, url_modes::kTechnical); }
void BM_UrlNormalizeUserFriendly(benchmark::State& state) {
  Normalize(state, url_modes::kUserFriendly);
}

void BM_UriparserNormalize(benchmark::State& state) {
  const auto& corpus = Urls(state);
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
  CountRefusals(state);
}

// 0: the whole corpus; 1: the URLs both sides accept.
#define URL_BENCH(name) BENCHMARK(name)->ArgName("accepted")->Arg(0)->Arg(1)
URL_BENCH(BM_UrlNormalizeTechnical);
URL_BENCH(BM_UrlNormalizeUserFriendly);
URL_BENCH(BM_UriparserNormalize);

}  // namespace
