// Test helper: DNS packets written field by field.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "network_services/source/dns/dns_client/dns_query.h"

namespace zun::network_services::dns::testing {

class PacketWriter {
 public:
  PacketWriter& U8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  PacketWriter& U16(std::uint16_t v) { return U8(v >> 8).U8(v & 0xFF); }
  PacketWriter& U32(std::uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
  PacketWriter& Bytes(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  // Labels of a dotted name and the final zero byte.
  PacketWriter& Name(std::string_view name) {
    Labels(name);
    return U8(0);
  }
  // Labels of a dotted name, ended by a pointer to `offset`.
  PacketWriter& NameThenPointer(std::string_view name, std::uint16_t offset) {
    Labels(name);
    return Pointer(offset);
  }
  PacketWriter& Pointer(std::uint16_t offset) { return U16(0xC000 | offset); }
  PacketWriter& Header(std::uint16_t id, std::uint16_t flags, std::uint16_t questions,
                       std::uint16_t answers) {
    return U16(id).U16(flags).U16(questions).U16(answers).U16(0).U16(0);
  }
  // TYPE, CLASS (IN unless given), TTL, RDLENGTH (of `data`) and the data,
  // after an owner name written before.
  PacketWriter& Record(std::uint16_t type, std::uint32_t ttl,
                       std::initializer_list<std::uint8_t> data,
                       std::uint16_t record_class = kClassIn) {
    U16(type).U16(record_class).U32(ttl).U16(static_cast<std::uint16_t>(data.size()));
    return Bytes(data);
  }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  void Labels(std::string_view name) {
    while (!name.empty()) {
      const std::size_t dot = name.find('.');
      const std::string_view label = name.substr(0, dot);
      U8(static_cast<std::uint8_t>(label.size()));
      bytes_.insert(bytes_.end(), label.begin(), label.end());
      name.remove_prefix(dot == std::string_view::npos ? name.size() : dot + 1);
    }
  }

  std::vector<std::uint8_t> bytes_;
};

// A response header with QR and RD set, and the question svc.test/type.
inline PacketWriter ResponseTo(std::uint16_t id, std::uint16_t type, std::uint16_t answers,
                               std::uint16_t rcode = 0, std::string_view qname = "svc.test") {
  PacketWriter w;
  w.Header(id, static_cast<std::uint16_t>(0x8180 | rcode), 1, answers).Name(qname).U16(type).U16(kClassIn);
  return w;
}

}  // namespace zun::network_services::dns::testing
