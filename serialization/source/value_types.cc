// Descriptors and operations of the network-address value types.
#include "zun/serialization/value_types.h"

#include <cstring>

#include "platform/check/internal_check.h"
#include "serialization/source/address_text.h"

namespace zun {

namespace {

using serialization::AppendIpv4;
using serialization::AppendIpv6;

// Sizes of the stored forms, without the version byte that ip_t and ip_endpoint_t put in front. An
// IPv4 endpoint is 4 + 2 bytes and an IPv6 one 16 + 2 + 4, not the size of the structures in
// memory.
constexpr std::size_t kIpv4Bytes = 4;
constexpr std::size_t kIpv6Bytes = 16;
constexpr std::size_t kIpv4EndpointBytes = 6;
constexpr std::size_t kIpv6EndpointBytes = 22;

// Appends the low bytes of v, lowest first, whatever the machine's own byte order: 0x1F90 in two
// bytes becomes 90 1F.
void Put(ByteVector& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The reverse of Put, starting from the last byte: 90 1F gives 0x1F and then 0x1F90. It reads
// without a bounds check, so the caller must have made sure that the bytes are there.
std::uint64_t Get(const std::uint8_t* p, int bytes) noexcept {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
// Expects end not to lie before begin; the difference would otherwise turn into a huge size and
// pass every check.
std::size_t Left(const ConstByteRange& span) noexcept {
  return static_cast<std::size_t>(span.end - span.begin);
}

void PutIpv4(ByteVector& out, const ipv4_t& a) { Put(out, a.address, 4); }
// The low half goes first, which together with Put makes the 16 bytes the exact reverse of the
// order in which the address is written as text.
void PutIpv6(ByteVector& out, const ipv6_t& a) {
  Put(out, a.low, 8);
  Put(out, a.high, 8);
}
void PutIpv4Endpoint(ByteVector& out, const ipv4_endpoint_t& e) {
  PutIpv4(out, e.address);
  Put(out, e.port, 2);
}
// Address, port, scope. The offsets 16 and 18 in GetIpv6Endpoint depend on this order, so the two
// have to change together.
void PutIpv6Endpoint(ByteVector& out, const ipv6_endpoint_t& e) {
  PutIpv6(out, e.address);
  Put(out, e.port, 2);
  Put(out, e.scope_id, 4);
}
ipv4_t GetIpv4(const std::uint8_t* p) noexcept {
  return ipv4_t{static_cast<std::uint32_t>(Get(p, 4))};
}
// The braces fill low before high, matching the order PutIpv6 writes.
ipv6_t GetIpv6(const std::uint8_t* p) noexcept { return ipv6_t{Get(p, 8), Get(p + 8, 8)}; }
ipv4_endpoint_t GetIpv4Endpoint(const std::uint8_t* p) noexcept {
  ipv4_endpoint_t e;
  e.address = GetIpv4(p);
  e.port = static_cast<std::uint16_t>(Get(p + 4, 2));
  return e;
}
ipv6_endpoint_t GetIpv6Endpoint(const std::uint8_t* p) noexcept {
  ipv6_endpoint_t e;
  e.address = GetIpv6(p);
  e.port = static_cast<std::uint16_t>(Get(p + 16, 2));
  e.scope_id = static_cast<std::uint32_t>(Get(p + 18, 4));
  return e;
}

// Runs a body that may throw, for instance when the output has to grow, and turns an exception
// into a result code so that none leaves the operation. The output may then already be cleared or
// partly written.
template <class F>
result_t Guard(F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return ResultFromCaughtException();
  }
}

// ---- ipv4_t ----
result_t Ipv4WriteBytes(const void* value, ByteVector& out) {
  return Guard([&] {
    // Writers replace the output; callers may pass a vector that still holds earlier bytes.
    out.clear();
    PutIpv4(out, *static_cast<const ipv4_t*>(value));
    return results::kOk;
  });
}
result_t Ipv4ReadBytes(void* value, ConstByteRange& span) {
  // The length is checked before anything is touched, so a short span leaves both the value and
  // the span as they were. The other readers of fixed size work the same way.
  if (Left(span) < kIpv4Bytes) return results::kInvalidSize;
  *static_cast<ipv4_t*>(value) = GetIpv4(span.begin);
  // The caller goes on reading from here, so the step must equal what the writer appends.
  span.begin += kIpv4Bytes;
  return results::kOk;
}
result_t Ipv4WriteText(const void* value, string_t& out) {
  return Guard([&] {
    out.clear();
    AppendIpv4(static_cast<const ipv4_t*>(value)->address, out);
    return results::kOk;
  });
}
result_t Ipv4ReadText(void* value, std::string_view text) {
  ipv4_endpoint_t endpoint;  // the port is checked and dropped
  // Parsing goes into a local first, so a bad text, or a bad port behind a good address, leaves
  // the value unchanged.
  if (!serialization::ParseIpv4Endpoint(text, &endpoint)) return results::kUnspecified;
  *static_cast<ipv4_t*>(value) = endpoint.address;
  return results::kOk;
}

// ---- ipv6_t ----
result_t Ipv6WriteBytes(const void* value, ByteVector& out) {
  return Guard([&] {
    out.clear();
    PutIpv6(out, *static_cast<const ipv6_t*>(value));
    return results::kOk;
  });
}
result_t Ipv6ReadBytes(void* value, ConstByteRange& span) {
  if (Left(span) < kIpv6Bytes) return results::kInvalidSize;
  *static_cast<ipv6_t*>(value) = GetIpv6(span.begin);
  span.begin += kIpv6Bytes;
  return results::kOk;
}
result_t Ipv6WriteText(const void* value, string_t& out) {
  return Guard([&] {
    out.clear();
    // The zeros stand for scope and port. The writer leaves zeros out, so the text is the bare
    // address without brackets.
    AppendIpv6(*static_cast<const ipv6_t*>(value), 0, 0, out);
    return results::kOk;
  });
}
result_t Ipv6ReadText(void* value, std::string_view text) {
  ipv6_endpoint_t endpoint;  // scope and port are checked and dropped
  // As with IPv4, the whole endpoint text must be valid: [fe80::1%3]:443 gives fe80::1, while a
  // scope that does not fit fails even though it would be dropped.
  if (!serialization::ParseIpv6Endpoint(text, &endpoint)) return results::kUnspecified;
  *static_cast<ipv6_t*>(value) = endpoint.address;
  return results::kOk;
}

// ---- ip_t ----
result_t IpWriteBytes(const void* value, ByteVector& out) {
  const auto& ip = *static_cast<const ip_t*>(value);
  // Checked before the output is cleared, so an unsupported version leaves the caller's bytes
  // alone. Version 0 is a valid value meaning no address.
  if (ip.version != 0 && ip.version != 4 && ip.version != 6) return results::kNotSupported;
  return Guard([&] {
    out.clear();
    // The version goes first because the reader derives the length of the rest from it: 1 byte in
    // all for version 0, 5 for 4 and 17 for 6.
    out.push_back(static_cast<std::uint8_t>(ip.version));
    if (ip.version == 4) PutIpv4(out, ip.v4);
    if (ip.version == 6) PutIpv6(out, ip.v6);
    return results::kOk;
  });
}
result_t IpReadBytes(void* value, ConstByteRange& span) {
  if (Left(span) < 1) return results::kInvalidSize;
  // The version byte is consumed before it is checked, so after a failure below the span may have
  // moved by one while the value is still unchanged.
  const std::uint8_t version = *span.begin++;
  if (version != 0 && version != 4 && version != 6) return results::kNotSupported;
  const std::size_t need = version == 4 ? kIpv4Bytes : version == 6 ? kIpv6Bytes : 0;
  // Counts only what follows the version byte: 04 01 02 leaves two bytes where four are needed and
  // fails.
  if (Left(span) < need) return results::kInvalidSize;
  auto& ip = *static_cast<ip_t*>(value);
  // No earlier IPv6 address may remain under another version. This has to come before the
  // assignments, or it would wipe the address just read.
  ip.v6 = ipv6_t{};
  if (version == 4) ip.v4 = GetIpv4(span.begin);
  if (version == 6) ip.v6 = GetIpv6(span.begin);
  ip.version = version;
  span.begin += need;
  return results::kOk;
}
result_t IpWriteText(const void* value, string_t& out) {
  const auto& ip = *static_cast<const ip_t*>(value);
  return Guard([&] {
    out.clear();
    // Version 0 matches neither line and gives an empty text, which IpReadText turns back into
    // version 0.
    if (ip.version == 4) AppendIpv4(ip.v4.address, out);
    if (ip.version == 6) AppendIpv6(ip.v6, 0, 0, out);
    return results::kOk;
  });
}
result_t IpReadText(void* value, std::string_view text) {
  // Built aside and copied over at the end, so a failed parse does not leave the value with a new
  // address under an old version.
  ip_t parsed;
  if (text.empty()) {
    parsed.version = 0;
  } else if (serialization::LooksLikeIpv6(text)) {
    // The text decides the kind, and there is no second try: what looks like IPv6 but does not
    // parse as such is an error, not a candidate for IPv4.
    if (Failed(Ipv6ReadText(&parsed.v6, text))) return results::kUnspecified;
    parsed.version = 6;
  } else {
    if (Failed(Ipv4ReadText(&parsed.v4, text))) return results::kUnspecified;
    parsed.version = 4;
  }
  *static_cast<ip_t*>(value) = parsed;
  return results::kOk;
}

// ---- ipv4_endpoint_t ----
result_t Ipv4EndpointWriteBytes(const void* value, ByteVector& out) {
  return Guard([&] {
    out.clear();
    PutIpv4Endpoint(out, *static_cast<const ipv4_endpoint_t*>(value));
    return results::kOk;
  });
}
result_t Ipv4EndpointReadBytes(void* value, ConstByteRange& span) {
  if (Left(span) < kIpv4EndpointBytes) return results::kInvalidSize;
  *static_cast<ipv4_endpoint_t*>(value) = GetIpv4Endpoint(span.begin);
  span.begin += kIpv4EndpointBytes;
  return results::kOk;
}
// Appends without clearing, so both endpoint types can use it after clearing the output
// themselves.
void AppendIpv4Endpoint(const ipv4_endpoint_t& e, string_t& out) {
  AppendIpv4(e.address.address, out);
  // Port 0 means no port and is left out; the parser gives 0 back for a text without one.
  if (e.port) {
    // The longest case, a colon, five digits as in :65535 and the closing zero, takes 7 of the 8
    // bytes.
    char buffer[8];
    std::snprintf(buffer, sizeof(buffer), ":%u", static_cast<unsigned>(e.port));
    out.append(buffer);
  }
}
result_t Ipv4EndpointWriteText(const void* value, string_t& out) {
  return Guard([&] {
    out.clear();
    AppendIpv4Endpoint(*static_cast<const ipv4_endpoint_t*>(value), out);
    return results::kOk;
  });
}
result_t Ipv4EndpointReadText(void* value, std::string_view text) {
  ipv4_endpoint_t endpoint;
  if (!serialization::ParseIpv4Endpoint(text, &endpoint)) return results::kUnspecified;
  *static_cast<ipv4_endpoint_t*>(value) = endpoint;
  return results::kOk;
}

// ---- ipv6_endpoint_t ----
result_t Ipv6EndpointWriteBytes(const void* value, ByteVector& out) {
  return Guard([&] {
    out.clear();
    PutIpv6Endpoint(out, *static_cast<const ipv6_endpoint_t*>(value));
    return results::kOk;
  });
}
result_t Ipv6EndpointReadBytes(void* value, ConstByteRange& span) {
  if (Left(span) < kIpv6EndpointBytes) return results::kInvalidSize;
  *static_cast<ipv6_endpoint_t*>(value) = GetIpv6Endpoint(span.begin);
  span.begin += kIpv6EndpointBytes;
  return results::kOk;
}
result_t Ipv6EndpointWriteText(const void* value, string_t& out) {
  const auto& e = *static_cast<const ipv6_endpoint_t*>(value);
  return Guard([&] {
    out.clear();
    // One call covers the four combinations of scope and port; with a port the address is put in
    // brackets, since a bare colon could not be told from the address's own.
    AppendIpv6(e.address, e.scope_id, e.port, out);
    return results::kOk;
  });
}
result_t Ipv6EndpointReadText(void* value, std::string_view text) {
  ipv6_endpoint_t endpoint;
  if (!serialization::ParseIpv6Endpoint(text, &endpoint)) return results::kUnspecified;
  *static_cast<ipv6_endpoint_t*>(value) = endpoint;
  return results::kOk;
}

// ---- ip_endpoint_t ----
result_t IpEndpointWriteBytes(const void* value, ByteVector& out) {
  const auto& ip = *static_cast<const ip_endpoint_t*>(value);
  // The same rule as for ip_t: refuse before clearing, and accept 0 as no endpoint.
  if (ip.version != 0 && ip.version != 4 && ip.version != 6) return results::kNotSupported;
  return Guard([&] {
    out.clear();
    // One byte in front of the endpoint's own form: 1, 7 or 23 bytes in all for versions 0, 4 and
    // 6.
    out.push_back(static_cast<std::uint8_t>(ip.version));
    if (ip.version == 4) PutIpv4Endpoint(out, ip.v4);
    if (ip.version == 6) PutIpv6Endpoint(out, ip.v6);
    return results::kOk;
  });
}
result_t IpEndpointReadBytes(void* value, ConstByteRange& span) {
  if (Left(span) < 1) return results::kInvalidSize;
  const std::uint8_t version = *span.begin++;
  if (version != 0 && version != 4 && version != 6) return results::kNotSupported;
  // Version 0 needs nothing more, so a single zero byte is a complete value.
  const std::size_t need = version == 4   ? kIpv4EndpointBytes
                           : version == 6 ? kIpv6EndpointBytes
                                          : 0;
  if (Left(span) < need) return results::kInvalidSize;
  auto& ip = *static_cast<ip_endpoint_t*>(value);
  // Cleared before the part in use is filled, for the same reason as in IpReadBytes; the version
  // is set last, once the data is known to be long enough.
  ip.v6 = ipv6_endpoint_t{};
  if (version == 4) ip.v4 = GetIpv4Endpoint(span.begin);
  if (version == 6) ip.v6 = GetIpv6Endpoint(span.begin);
  ip.version = version;
  span.begin += need;
  return results::kOk;
}
result_t IpEndpointWriteText(const void* value, string_t& out) {
  const auto& ip = *static_cast<const ip_endpoint_t*>(value);
  return Guard([&] {
    out.clear();
    // The version alone selects which part is written; the other one is not looked at.
    if (ip.version == 4) AppendIpv4Endpoint(ip.v4, out);
    if (ip.version == 6) AppendIpv6(ip.v6.address, ip.v6.scope_id, ip.v6.port, out);
    return results::kOk;
  });
}
result_t IpEndpointReadText(void* value, std::string_view text) {
  ip_endpoint_t parsed;
  if (text.empty()) {
    parsed.version = 0;
  } else if (serialization::LooksLikeIpv6(text)) {
    // Parsed straight into the endpoint, because here port and scope are kept, unlike in
    // IpReadText. parsed is a local, so a failure leaves the caller's value as it was.
    if (!serialization::ParseIpv6Endpoint(text, &parsed.v6)) return results::kUnspecified;
    parsed.version = 6;
  } else {
    if (!serialization::ParseIpv4Endpoint(text, &parsed.v4)) return results::kUnspecified;
    parsed.version = 4;
  }
  *static_cast<ip_endpoint_t*>(value) = parsed;
  return results::kOk;
}

}  // namespace

// Ties each type to its four operations, in the order write bytes, read bytes, write text, read
// text. The operations take untyped pointers and cast them unchecked, so each set must stand
// beside the type it casts to.
ZUN_DEFINE_VALUE_TYPE(ipv4_t, &Ipv4WriteBytes, &Ipv4ReadBytes, &Ipv4WriteText, &Ipv4ReadText)
ZUN_DEFINE_VALUE_TYPE(ipv6_t, &Ipv6WriteBytes, &Ipv6ReadBytes, &Ipv6WriteText, &Ipv6ReadText)
ZUN_DEFINE_VALUE_TYPE(ip_t, &IpWriteBytes, &IpReadBytes, &IpWriteText, &IpReadText)
ZUN_DEFINE_VALUE_TYPE(ipv4_endpoint_t, &Ipv4EndpointWriteBytes, &Ipv4EndpointReadBytes,
                      &Ipv4EndpointWriteText, &Ipv4EndpointReadText)
ZUN_DEFINE_VALUE_TYPE(ipv6_endpoint_t, &Ipv6EndpointWriteBytes, &Ipv6EndpointReadBytes,
                      &Ipv6EndpointWriteText, &Ipv6EndpointReadText)
ZUN_DEFINE_VALUE_TYPE(ip_endpoint_t, &IpEndpointWriteBytes, &IpEndpointReadBytes,
                      &IpEndpointWriteText, &IpEndpointReadText)

result_t WriteValueText(const ValueOperations& operations, const void* value, Variant& text) {
  // After a successful Reset the variant holds a string, so Get below cannot return null. If
  // write_text then fails, the variant stays a string and its earlier content is gone.
  if (result_t r = text.Reset(variant_tags::kString); Failed(r)) return r;
  return operations.write_text(value, *text.Get<variant_tags::kString>());
}

result_t ReadValueText(const ValueOperations& operations, const Variant& text, void* value) {
  // What came back is not a text: there is nothing to parse.
  if (text.tag() != variant_tags::kString) return results::kInvalidType;
  // The cast is needed to call Get on a const variant; the string is only read. The tag check
  // above guarantees that Get does not return null.
  return operations.read_text(value,
                              const_cast<Variant&>(text).Get<variant_tags::kString>()->view());
}

}  // namespace zun
