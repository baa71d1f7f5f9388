// A small DER writer for tests: elements built from their parts, so that a
// test can write the one structure that shows a fault.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zun::filesystem_services::testing::der {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Lengths below 128 take one octet; longer ones take 0x80 plus the count of octets, then the
// length with its high octet first. 4866 is 0x1302 and gives 82 13 02.
inline Bytes Length(std::size_t n) {
  if (n < 0x80) return {static_cast<std::uint8_t>(n)};
  Bytes octets;
  for (std::size_t rest = n; rest != 0; rest >>= 8) octets.insert(octets.begin(), rest & 0xFF);
  octets.insert(octets.begin(), static_cast<std::uint8_t>(0x80 | octets.size()));
  return octets;
}

// One element: identifier octet, definite length, content.
inline Bytes Tlv(std::uint8_t identifier, const Bytes& content) {
  Bytes out{identifier};
  const Bytes length = Length(content.size());
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

inline Bytes Seq(std::initializer_list<Bytes> parts) { return Tlv(0x30, Cat(parts)); }
// The parts stay in the order given; a test that needs the sorted order of a DER SET OF passes
// them sorted.
inline Bytes Set(std::initializer_list<Bytes> parts) { return Tlv(0x31, Cat(parts)); }
// [n] constructed, context-specific.
inline Bytes Ctx(std::uint8_t n, std::initializer_list<Bytes> parts) {
  // The number goes into the low bits of the identifier, so [0] is A0 and [3] is A3; it has to
  // stay below 31, where the multi-octet form begins.
  return Tlv(static_cast<std::uint8_t>(0xA0 | n), Cat(parts));
}
inline Bytes Null() { return {0x05, 0x00}; }
inline Bytes Octets(const Bytes& content) { return Tlv(0x04, content); }
inline Bytes Text(std::uint8_t tag, std::string_view text) {
  return Tlv(tag, Bytes(text.begin(), text.end()));
}
inline Bytes Utf8(std::string_view text) { return Text(0x0C, text); }
inline Bytes Printable(std::string_view text) { return Text(0x13, text); }
inline Bytes Ia5(std::string_view text) { return Text(0x16, text); }
inline Bytes UtcTime(std::string_view text) { return Text(0x17, text); }
inline Bytes GeneralizedTime(std::string_view text) { return Text(0x18, text); }
inline Bytes Bmp(std::u16string_view text) {
  Bytes content;
  for (const char16_t c : text) {
    // High octet first, as BMPString wants: u'A' becomes 00 41.
    content.push_back(static_cast<std::uint8_t>(c >> 8));
    content.push_back(static_cast<std::uint8_t>(c));
  }
  return Tlv(0x1E, content);
}

// INTEGER of the given content octets (written as they are).
inline Bytes IntOctets(const Bytes& content) { return Tlv(0x02, content); }
// INTEGER of a small non-negative value, minimally encoded.
inline Bytes Int(std::uint64_t value) {
  Bytes content;
  // Runs at least once, so that 0 still gets its one content octet.
  do {
    content.insert(content.begin(), static_cast<std::uint8_t>(value & 0xFF));
    value >>= 8;
  } while (value != 0);
  // A set top bit would make the INTEGER negative, so 128 is written 00 80 while 127 stays 7F.
  if (content.front() & 0x80) content.insert(content.begin(), 0);
  return IntOctets(content);
}

// OBJECT IDENTIFIER from dotted text.
inline Bytes Oid(std::string_view dotted) {
  std::vector<std::uint64_t> arcs;
  std::istringstream in{std::string(dotted)};
  for (std::string arc; std::getline(in, arc, '.');) arcs.push_back(std::stoull(arc));
  Bytes content;
  auto base128 = [&content](std::uint64_t v) {
    // Seven bits a group, built from the last one back; all but the last carry 0x80. 840 is 6 *
    // 128 + 72 and gives 86 48.
    Bytes groups{static_cast<std::uint8_t>(v & 0x7F)};
    for (v >>= 7; v != 0; v >>= 7) groups.insert(groups.begin(), 0x80 | (v & 0x7F));
    content.insert(content.end(), groups.begin(), groups.end());
  };
  // The first two arcs share one number: 1.2 becomes 1 * 40 + 2 = 42, the octet 2A. Text with
  // fewer than two arcs yields empty content.
  if (arcs.size() >= 2) base128(arcs[0] * 40 + arcs[1]);
  for (std::size_t i = 2; i < arcs.size(); ++i) base128(arcs[i]);
  return Tlv(0x06, content);
}

// AlgorithmIdentifier { oid, NULL }.
inline Bytes AlgId(std::string_view oid) { return Seq({Oid(oid), Null()}); }

}  // namespace zun::filesystem_services::testing::der
