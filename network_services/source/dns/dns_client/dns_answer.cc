#include "network_services/source/dns/dns_client/dns_answer.h"

#include <algorithm>

#include "network_services/source/dns/dns_client/resolver_error.h"
#include "zun/rtl/byte_reader.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::network_services::dns {
namespace {

constexpr result_t kNoRecovery = 11003;
constexpr std::uint8_t kFlagResponse = 0x80;
constexpr std::uint8_t kRcodeMask = 0x0F;
// The names an answer's records may belong to: QNAME and its aliases. A
// longer chain of aliases than this is not followed further.
constexpr std::size_t kMaxChain = 8;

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
  std::uint16_t carried = 0;
  return ByteReader(packet).PeekBe16At(0, carried) && carried == id;
}

result_t ParseAnswer(Packet packet, const DnsQuestion& question, DnsResults results,
                     ITracer* tracer) {
  ByteReader reader(packet);
  std::uint8_t flags = 0;
  std::uint8_t codes = 0;
  std::uint16_t questions = 0;
  std::uint16_t answers = 0;
  if (!reader.Skip(2) || !reader.ReadU8(flags) || !reader.ReadU8(codes) ||
      !reader.ReadBe16(questions) || !reader.ReadBe16(answers) || !reader.Seek(kDnsHeaderSize))
    ThrowResolverError(kLineShortPacket);
  if (!(flags & kFlagResponse)) {
    ZUN_TRACE_ERROR(tracer) << "dnsclnt\tQzDnsInfo::ParseAnswer: incorrect packet type";
    return kNoRecovery;
  }
  if (const unsigned rcode = codes & kRcodeMask; rcode != 0) {
    ZUN_TRACE_ERROR(tracer) << "dnsclnt\tQzDnsInfo::ParseAnswer: incorrect response code" << rcode;
    return kNoRecovery;
  }

  // The one question must be ours: a response that answers another one says
  // nothing about our name. A name read ends inside the packet, so the
  // cursor can always move past it.
  bool ours = questions == 1;
  DnsName name;
  if (ours) {
    std::uint16_t type = 0;
    std::uint16_t klass = 0;
    if (!reader.Seek(ReadName(packet, reader.offset(), name)) || !reader.ReadBe16(type) ||
        !reader.ReadBe16(klass))
      ThrowResolverError(kLineQuestionPastEnd);
    ours = name == question.name && type == question.type && klass == kClassIn;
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
    std::uint16_t type = 0;
    std::uint16_t klass = 0;
    std::uint32_t ttl = 0;
    std::uint16_t length = 0;
    if (!reader.Seek(ReadName(packet, reader.offset(), name)) || !reader.ReadBe16(type) ||
        !reader.ReadBe16(klass) || !reader.ReadBe32(ttl) || !reader.ReadBe16(length))
      ThrowResolverError(kLineAnswerAtEnd);
    const std::size_t data_at = reader.offset();
    ByteReader data;
    if (!reader.ReadSub(length, data)) ThrowResolverError(kLineDataPastEnd);
    const std::size_t end = reader.offset();
    const bool in = klass == kClassIn;
    const bool wanted = in && type == question.type;
    if (wanted && type == kTypeA) {
      std::uint8_t address[4];
      if (!data.ReadBytes(address, sizeof address)) ThrowResolverError(kLineShortA);
      if (chain.Holds(name)) {
        results.addresses.push_back(IPv4Text(address));
        results.ttl = std::min(results.ttl, ttl);
      }
    } else if (wanted && type == kTypeAaaa) {
      std::uint8_t address[16];
      if (!data.ReadBytes(address, sizeof address)) ThrowResolverError(kLineShortAaaa);
      if (chain.Holds(name)) {
        results.addresses.push_back(IPv6Text(address));
        results.ttl = std::min(results.ttl, ttl);
      }
    } else if (in && type == kTypeCname && chain.Holds(name)) {
      DnsName alias;
      // The alias must lie inside the record's data.
      if (ReadName(packet.first(end), data_at, alias) > end) ThrowResolverError(kLineBadLabel);
      chain.Add(alias);
    }
  }
  return 0;
}

}  // namespace zun::network_services::dns
