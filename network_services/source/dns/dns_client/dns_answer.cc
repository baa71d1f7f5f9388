#include "network_services/source/dns/dns_client/dns_answer.h"

#include <algorithm>

#include "network_services/source/dns/dns_client/resolver_error.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::network_services::dns {
namespace {

constexpr result_t kNoRecovery = 11003;
constexpr std::uint8_t kFlagResponse = 0x80;
constexpr std::uint8_t kRcodeMask = 0x0F;
// The names an answer's records may belong to: QNAME and its aliases. A
// longer chain of aliases than this is not followed further.
constexpr std::size_t kMaxChain = 8;

std::uint16_t U16(Packet p, std::size_t at) noexcept {
  return static_cast<std::uint16_t>(p[at] << 8 | p[at + 1]);
}

std::uint32_t U32(Packet p, std::size_t at) noexcept {
  return std::uint32_t{U16(p, at)} << 16 | U16(p, at + 2);
}

class Chain {
 public:
  explicit Chain(const DnsName& qname) noexcept { names_[count_++] = &qname; }
  bool Holds(const DnsName& name) const noexcept {
    return std::any_of(names_, names_ + count_, [&](const DnsName* n) { return *n == name; });
  }
  // The alias is kept in the chain's own storage.
  void Add(const DnsName& alias) noexcept {
    if (count_ == kMaxChain || Holds(alias)) return;
    aliases_[count_ - 1] = alias;
    names_[count_] = &aliases_[count_ - 1];
    ++count_;
  }

 private:
  const DnsName* names_[kMaxChain];
  DnsName aliases_[kMaxChain - 1];
  std::size_t count_ = 0;
};

char* PutDecimal(char* out, unsigned value) noexcept {
  if (value >= 100) *out++ = static_cast<char>('0' + value / 100);
  if (value >= 10) *out++ = static_cast<char>('0' + value / 10 % 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

}  // namespace

string_t IPv4Text(const std::uint8_t (&address)[4]) {
  char text[16];
  char* end = text;
  for (int i = 0; i < 4; ++i) {
    if (i) *end++ = '.';
    end = PutDecimal(end, address[i]);
  }
  return string_t(text, static_cast<string_t::size_type>(end - text));
}

string_t IPv6Text(const std::uint8_t (&address)[16]) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[39];
  char* out = text;
  for (int i = 0; i < 16; i += 2) {
    if (i) *out++ = ':';
    *out++ = kDigits[address[i] >> 4];
    *out++ = kDigits[address[i] & 15];
    *out++ = kDigits[address[i + 1] >> 4];
    *out++ = kDigits[address[i + 1] & 15];
  }
  return string_t(text, sizeof text);
}

bool CarriesId(Packet packet, std::uint16_t id) noexcept {
  return packet.size() >= 2 && U16(packet, 0) == id;
}

result_t ParseAnswer(Packet packet, const DnsQuestion& question, DnsResults results,
                     ITracer* tracer) {
  const std::size_t n = packet.size();
  if (n < kDnsHeaderSize) ThrowResolverError(kLineShortPacket);
  if (!(packet[2] & kFlagResponse)) {
    ZUN_TRACE_ERROR(tracer) << "dnsclnt\tQzDnsInfo::ParseAnswer: incorrect packet type";
    return kNoRecovery;
  }
  if (const unsigned rcode = packet[3] & kRcodeMask; rcode != 0) {
    ZUN_TRACE_ERROR(tracer) << "dnsclnt\tQzDnsInfo::ParseAnswer: incorrect response code" << rcode;
    return kNoRecovery;
  }
  const std::uint16_t questions = U16(packet, 4);
  const std::uint16_t answers = U16(packet, 6);

  // The one question must be ours: a response that answers another one says
  // nothing about our name.
  bool ours = questions == 1;
  std::size_t p = kDnsHeaderSize;
  DnsName name;
  if (ours) {
    p = ReadName(packet, p, name);
    if (p + 4 > n) ThrowResolverError(kLineQuestionPastEnd);
    ours = name == question.name && U16(packet, p) == question.type &&
           U16(packet, p + 2) == kClassIn;
    p += 4;
  }
  if (!ours) {
    ZUN_TRACE_ERROR(tracer) << "dnsclnt\tQzDnsInfo::ParseAnswer: response to another question";
    return kNoRecovery;
  }

  // Only class IN records of the question's type answer it: an A record of
  // another class has another layout, and an AAAA record says nothing to an
  // A question (nor an A record to an AAAA one).
  Chain chain(question.name);
  for (std::uint32_t i = 0; i < answers; ++i) {
    const std::size_t q = ReadName(packet, p, name);
    if (q + 10 > n) ThrowResolverError(kLineAnswerAtEnd);
    const std::uint16_t type = U16(packet, q);
    const bool in = U16(packet, q + 2) == kClassIn;
    const bool wanted = in && type == question.type;
    const std::uint32_t ttl = U32(packet, q + 4);
    const std::size_t data = q + 10;
    const std::size_t end = data + U16(packet, q + 8);
    if (end > n) ThrowResolverError(kLineDataPastEnd);
    const std::size_t length = end - data;
    if (wanted && type == kTypeA) {
      if (length < 4) ThrowResolverError(kLineShortA);
      if (chain.Holds(name)) {
        std::uint8_t address[4];
        std::copy_n(packet.data() + data, 4, address);
        results.addresses.push_back(IPv4Text(address));
        results.ttl = std::min(results.ttl, ttl);
      }
    } else if (wanted && type == kTypeAaaa) {
      if (length < 16) ThrowResolverError(kLineShortAaaa);
      if (chain.Holds(name)) {
        std::uint8_t address[16];
        std::copy_n(packet.data() + data, 16, address);
        results.addresses.push_back(IPv6Text(address));
        results.ttl = std::min(results.ttl, ttl);
      }
    } else if (in && type == kTypeCname && chain.Holds(name)) {
      DnsName alias;
      // The alias must lie inside the record's data.
      if (ReadName(packet.first(end), data, alias) > end) ThrowResolverError(kLineBadLabel);
      chain.Add(alias);
    }
    p = end;
  }
  return 0;
}

}  // namespace zun::network_services::dns
