// The serializable network-address types. Each is stored through its own
// operations: in a storage as one text value named "value" (192.168.1.10:8080,
// [fe80::1%3]:443), in the binary form as a few raw bytes.
//
// In memory integers are as the machine holds them: ipv4_t's first octet of
// a.b.c.d is the most significant byte; ipv6_t is a 128-bit number as two
// halves, low first, group 0 of the text being the most significant 16 bits.
#pragma once

#include <cstdint>
#include <string_view>

#include "zun/rtl/string.h"
#include "zun/serialization/describe.h"
#include "zun/serialization/variant.h"

namespace zun {

struct ipv4_t {
  std::uint32_t address = 0;
  friend bool operator==(const ipv4_t&, const ipv4_t&) = default;
};

struct ipv6_t {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  friend bool operator==(const ipv6_t&, const ipv6_t&) = default;
};

// Version 0 (no address), 4 (v4 in the first 4 bytes) or 6.
struct ip_t {
  constexpr ip_t() noexcept : v6{} {}
  union {
    ipv4_t v4;
    ipv6_t v6;
  };
  std::uint32_t version = 0;
};

struct ipv4_endpoint_t {
  ipv4_t address;
  std::uint16_t port = 0;
};

struct ipv6_endpoint_t {
  ipv6_t address;
  std::uint32_t scope_id = 0;
  std::uint16_t port = 0;
};

struct ip_endpoint_t {
  constexpr ip_endpoint_t() noexcept : v6{} {}
  union {
    ipv4_endpoint_t v4;
    ipv6_endpoint_t v6;
  };
  std::uint32_t version = 0;
};

static_assert(sizeof(ipv4_t) == 4 && sizeof(ipv6_t) == 16 && sizeof(ip_t) == 24);
static_assert(sizeof(ipv4_endpoint_t) == 8 && sizeof(ipv6_endpoint_t) == 24 &&
              sizeof(ip_endpoint_t) == 32);

ZUN_DECLARE_VALUE_TYPE(ipv4_t, 0x58e5a230)
ZUN_DECLARE_VALUE_TYPE(ipv6_t, 0x5b61765e)
ZUN_DECLARE_VALUE_TYPE(ip_t, 0xb1550054)
ZUN_DECLARE_VALUE_TYPE(ipv4_endpoint_t, 0xfadbe59c)
ZUN_DECLARE_VALUE_TYPE(ipv6_endpoint_t, 0x16e07b03)
ZUN_DECLARE_VALUE_TYPE(ip_endpoint_t, 0x0202d02f)

// The storage's side of a value type: the text form as a narrow-string
// variant (tag 14), and back. Reading a variant of any other tag answers
// 0x8000005d and leaves the value as it was.
result_t WriteValueText(const ValueOperations& operations, const void* value, Variant& text);
result_t ReadValueText(const ValueOperations& operations, const Variant& text, void* value);

}  // namespace zun
