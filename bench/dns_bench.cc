// The DNS client's wire format and the punycode primitives beside their
// peers in one run: BuildQuery + ParseAnswer of a four-answer response
// against c-ares's ares_create_query + ares_parse_a_reply (with the
// addresses as text on both sides), and PunycodeEncode/Decode of a label
// whose encoding is 63 characters against libidn's punycode_encode and
// punycode_decode.
#include <ares.h>
#include <arpa/nameser.h>
#include <benchmark/benchmark.h>
#include <punycode.h>

#include <cstdint>
#include <vector>

#include "network_services/source/dns/dns_client/dns_answer.h"
#include "network_services/source/dns/dns_client/tests/dns_packet_support.h"
#include "network_services/source/dns/punycode/punycode.h"

namespace {

using namespace zun::network_services::dns;

constexpr std::uint16_t kId = 0x1234;

// The response to svc.test/A with four A records, owners compressed.
std::vector<std::uint8_t> FourAnswers() {
  testing::PacketWriter p = testing::ResponseTo(kId, kTypeA, 4);
  for (std::uint8_t i = 1; i <= 4; ++i) p.Pointer(12).Record(kTypeA, 300, {10, 0, 0, i});
  return p.bytes();
}

void BM_DnsBuildQueryParseAnswer(benchmark::State& state) {
  const std::vector<std::uint8_t> response = FourAnswers();
  std::uint8_t query[kDnsPacketSize];
  DnsQuestion question;
  std::vector<zun::string_t> addresses;
  addresses.reserve(8);
  for (auto _ : state) {
    std::size_t length = BuildQuery("svc.test", kTypeA, kId, query, question);
    benchmark::DoNotOptimize(length);
    addresses.clear();
    std::uint32_t ttl = 0xFFFFFFFF;
    benchmark::DoNotOptimize(ParseAnswer(response, question, {addresses, ttl}, nullptr));
    benchmark::DoNotOptimize(addresses.data());
  }
}
BENCHMARK(BM_DnsBuildQueryParseAnswer);

void BM_AresCreateQueryParseAReply(benchmark::State& state) {
  const std::vector<std::uint8_t> response = FourAnswers();
  char texts[8][16];
  for (auto _ : state) {
    unsigned char* query = nullptr;
    int length = 0;
    ares_create_query("svc.test", ns_c_in, ns_t_a, kId, 1, &query, &length, 0);
    benchmark::DoNotOptimize(length);
    ares_free_string(query);
    hostent* host = nullptr;
    ares_addrttl ttls[8];
    int count = 8;
    ares_parse_a_reply(response.data(), static_cast<int>(response.size()), &host, ttls, &count);
    for (int i = 0; i < count; ++i) ares_inet_ntop(AF_INET, &ttls[i].ipaddr, texts[i], 16);
    benchmark::DoNotOptimize(texts);
    ares_free_hostent(host);
  }
}
BENCHMARK(BM_AresCreateQueryParseAReply);

// "straße-" and 44 Greek letters: 51 code points, 63 characters encoded.
std::vector<std::uint32_t> Label() {
  std::vector<std::uint32_t> label = {'s', 't', 'r', 'a', 0xDF, 'e', '-'};
  for (std::uint32_t i = 0; i < 44; ++i) label.push_back(0x3B1 + (i * 7) % 25);
  return label;
}

void BM_PunycodeEncode(benchmark::State& state) {
  const std::vector<std::uint32_t> label = Label();
  char out[256];
  for (auto _ : state) {
    std::uint32_t length = sizeof out;
    PunycodeEncode(static_cast<std::uint32_t>(label.size()), label.data(), &length, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PunycodeEncode);

void BM_LibidnPunycodeEncode(benchmark::State& state) {
  const std::vector<std::uint32_t> label = Label();
  char out[256];
  for (auto _ : state) {
    std::size_t length = sizeof out;
    punycode_encode(label.size(), label.data(), nullptr, &length, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_LibidnPunycodeEncode);

constexpr char kEncoded[] = "strae--eta298cajbjckdopflgmhuvjnkyzmonpo4a5aqqr8a9atrusv4b3bxty";

void BM_PunycodeDecode(benchmark::State& state) {
  std::uint32_t out[256];
  for (auto _ : state) {
    std::uint32_t length = 256;
    PunycodeDecode(sizeof kEncoded - 1, kEncoded, &length, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PunycodeDecode);

void BM_LibidnPunycodeDecode(benchmark::State& state) {
  punycode_uint out[256];
  for (auto _ : state) {
    std::size_t length = 256;
    punycode_decode(sizeof kEncoded - 1, kEncoded, &length, out, nullptr);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_LibidnPunycodeDecode);

}  // namespace
