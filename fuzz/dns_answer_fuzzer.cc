// Arbitrary bytes as the response to the query for svc.test (type A, then
// type AAAA, by the first byte). The reader must answer a result or throw its
// RuntimeError, never read beyond the bytes, and take only addresses that
// answer the question.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "network_services/source/dns/dns_client/dns_answer.h"
#include "zun/rtl/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun::network_services::dns;
  if (size < 1) return 0;
  const std::uint16_t type = data[0] & 1 ? kTypeAaaa : kTypeA;
  std::uint8_t query[kDnsPacketSize];
  DnsQuestion question;
  if (BuildQuery("svc.test", type, 0x1234, query, question) == 0) std::abort();
  // The bytes in a block of their own size, so that any read past them is seen.
  std::vector<std::uint8_t> packet(data + 1, data + size);
  std::vector<zun::string_t> addresses;
  std::uint32_t ttl = 0xFFFFFFFF;
  try {
    const zun::result_t r = ParseAnswer(packet, question, {addresses, ttl}, nullptr);
    if (r != 0 && r != 11003) std::abort();
    if (r == 11003 && !addresses.empty()) std::abort();
  } catch (const zun::RuntimeError&) {
  }
  // The time-to-live is lowered only by a record that was taken.
  if (addresses.empty() && ttl != 0xFFFFFFFF) std::abort();
  return 0;
}
