// The address types' text and byte forms.
#include "zun/serialization/value_types.h"

#include <gtest/gtest.h>

#include <string>

#include "serialization/source/tests/serializer_fixture.h"

namespace zun {
namespace {

// These three helpers reach the type's own operations through the static type of the argument, the
// same way a serializer reaches them through a descriptor.
template <class T>
std::string Text(const T& value) {
  string_t out;
  EXPECT_EQ(ZunValueOperationsOf(&value)->write_text(&value, out), results::kOk);
  return std::string(out.data(), out.size());
}
template <class T>
result_t Parse(std::string_view text, T& value) {
  return ZunValueOperationsOf(&value)->read_text(&value, text);
}
template <class T>
std::vector<std::uint8_t> ByteForm(const T& value) {
  // The leading 0xEE must disappear: write_bytes replaces what the vector held and does not append
  // to it.
  ByteVector out = {0xEE};
  EXPECT_EQ(ZunValueOperationsOf(&value)->write_bytes(&value, out), results::kOk);
  return out;
}

// Takes the high half first, as an address is read, while the structure stores the low half first.
// The swap happens only here.
ipv6_t V6(std::uint64_t high, std::uint64_t low) { return ipv6_t{low, high}; }

// Each part follows the C rules for number prefixes: 010 is octal 8 and 0x1F is 31, which gives
// 0x081F0001. That is also why 08 fails, since 8 is no octal digit. The port is plain decimal, up
// to 65535, and a bad one fails the whole text even though ipv4_t does not keep it.
TEST(AddressTextTest, Ipv4Texts) {
  const struct {
    const char* text;
    result_t result;
    std::uint32_t address;
  } cases[] = {
      {"10.0.0.1", results::kOk, 0x0A000001},
      {"010.0x1F.0.1", results::kOk, 0x081F0001},
      {"0.0.0.0", results::kOk, 0},
      {"255.255.255.255", results::kOk, 0xFFFFFFFF},
      {"10.0.0.1:80", results::kOk, 0x0A000001},  // the port is dropped
      {"1.2.3", results::kUnspecified, 0},
      {"256.1.1.1", results::kUnspecified, 0},
      {"1.2.3.4.5", results::kUnspecified, 0},
      {" 1.2.3.4", results::kUnspecified, 0},
      {"10.0.0.1:65536", results::kUnspecified, 0},
      {"10.0.0.1:", results::kUnspecified, 0},
      {"10.0.0.1:0x50", results::kUnspecified, 0},
      {"08.0.0.1", results::kUnspecified, 0},
      {"0x.0.0.1", results::kUnspecified, 0},
      {"", results::kUnspecified, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ipv4_t a{0x12345678};
    EXPECT_EQ(Parse(c.text, a), c.result);
    if (c.result == results::kOk) {
      EXPECT_EQ(a.address, c.address);
    }
  }
  EXPECT_EQ(Text(ipv4_t{0xC0A8010A}), "192.168.1.10");
}

// The double colon stands for at least one zero group and may appear once, so eight groups beside
// it are one too many. A dotted IPv4 tail takes the place of the last two groups. Brackets must
// come in pairs, and a scope must have digits and fit 32 bits, so 4294967296 is refused.
TEST(AddressTextTest, Ipv6Texts) {
  const struct {
    const char* text;
    bool valid;
    ipv6_t address;
  } cases[] = {
      {"::", true, V6(0, 0)},
      {"::1", true, V6(0, 1)},
      {"1::", true, V6(0x0001000000000000, 0)},
      {"fe80::1:2", true, V6(0xfe80000000000000, 0x0000000000010002)},
      {"1:2:3:4:5:6:7:8", true, V6(0x0001000200030004, 0x0005000600070008)},
      {"::ffff:10.0.0.1", true, V6(0, 0x0000ffff0a000001)},
      {"1:2:3:4:5:6:1.2.3.4", true, V6(0x0001000200030004, 0x0005000601020304)},
      {"[fe80::1%3]:443", true, V6(0xfe80000000000000, 1)},
      {"FE80::A", true, V6(0xfe80000000000000, 0xa)},
      {"1:2:3:4:5:6:7:8:9", false, {}},
      {"1::2::3", false, {}},
      {"12345::", false, {}},
      {"::2:3:4:5:6:7:8:9", false, {}},
      {"1:2", false, {}},
      {"1:2:3:4:5:6:7:", false, {}},
      {"[::1", false, {}},
      {"::1]", false, {}},
      {"::1%", false, {}},
      {"::1%4294967296", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ipv6_t a = V6(7, 7);
    EXPECT_EQ(Parse(c.text, a), c.valid ? results::kOk : results::kUnspecified);
    if (c.valid) {
      EXPECT_EQ(a, c.address);
    }
  }
}

// The writer shortens the first run of zero groups, not the longest: 1:0:0:2:0:0:0:3 becomes
// 1::2:0:0:0:3. A single zero group is written out, as in 1:2:3:4:5:6:7:0. Brackets appear only
// together with a port, and a scope or port of 0 is left out.
TEST(AddressTextTest, Ipv6Writer) {
  const struct {
    ipv6_t address;
    std::uint32_t scope;
    std::uint16_t port;
    const char* text;
  } cases[] = {
      {V6(0, 1), 0, 0, "::1"},
      {V6(0, 0), 0, 0, "::"},
      {V6(0xfe80000000000000, 1), 3, 0, "fe80::1%3"},
      {V6(0x20010db800000000, 1), 0, 443, "[2001:db8::1]:443"},
      {V6(0, 0x0000ffffc0a80001), 0, 0, "::ffff:192.168.0.1"},
      {V6(0x0001000000000002, 0x0000000000000003), 0, 0, "1::2:0:0:0:3"},
      {V6(0x20010db800000000, 0), 0, 0, "2001:db8::"},
      {V6(0x0001000200030004, 0x0005000600070000), 0, 0, "1:2:3:4:5:6:7:0"},
      {V6(0, 0x0a000001), 0, 0, "::10.0.0.1"},
      {V6(0, 0xffff00000a000001), 0, 0, "::ffff:0:10.0.0.1"},
      {V6(0xfe80000000000000, 0x00005efe0a000001), 0, 0, "fe80::5efe:10.0.0.1"},
      {V6(0xfe80000000000000, 1), 2, 8080, "[fe80::1%2]:8080"},
  };
  for (const auto& c : cases) {
    ipv6_endpoint_t e;
    e.address = c.address;
    e.scope_id = c.scope;
    e.port = c.port;
    EXPECT_EQ(Text(e), c.text);
    // Every text read back gives the same endpoint.
    ipv6_endpoint_t back;
    // Texts without a scope or port must set them to 0. With 99 in place beforehand, a parser that
    // skipped them would be caught.
    back.scope_id = 99;
    back.port = 99;
    ASSERT_EQ(Parse(c.text, back), results::kOk) << c.text;
    EXPECT_EQ(back.address, c.address);
    EXPECT_EQ(back.scope_id, c.scope);
    EXPECT_EQ(back.port, c.port);
  }
}

TEST(AddressTextTest, EndpointsAndTheChoiceOfKind) {
  ipv4_endpoint_t e;
  e.address.address = 0x0A000001;
  EXPECT_EQ(Text(e), "10.0.0.1");
  e.port = 80;
  EXPECT_EQ(Text(e), "10.0.0.1:80");
  ipv4_endpoint_t back;
  // The text has no port, so the 5 must be replaced by 0 and not kept.
  back.port = 5;
  ASSERT_EQ(Parse("10.0.0.1", back), results::kOk);
  EXPECT_EQ(back.port, 0);

  // The same ip is parsed three times on purpose: each parse has to replace the earlier kind
  // completely, including the way back to version 0 for an empty text.
  ip_t ip;
  ASSERT_EQ(Parse("1.2.3.4", ip), results::kOk);
  EXPECT_EQ(ip.version, 4u);
  EXPECT_EQ(ip.v4.address, 0x01020304u);
  ASSERT_EQ(Parse("::1", ip), results::kOk);
  EXPECT_EQ(ip.version, 6u);
  ASSERT_EQ(Parse("", ip), results::kOk);
  EXPECT_EQ(ip.version, 0u);
  EXPECT_EQ(Text(ip), "");

  ip_endpoint_t any;
  // The colon before the port must not make this look like an IPv6 text.
  ASSERT_EQ(Parse("10.20.30.40:80", any), results::kOk);
  EXPECT_EQ(any.version, 4u);
  EXPECT_EQ(any.v4.port, 80);
  ASSERT_EQ(Parse("[::1]:5", any), results::kOk);
  EXPECT_EQ(any.version, 6u);
  EXPECT_EQ(any.v6.port, 5);
  EXPECT_EQ(Text(any), "[::1]:5");
}

TEST(AddressBytesTest, Forms) {
  ipv4_t v4{0x0A000001};
  EXPECT_EQ(ByteForm(v4), (ByteVector{0x01, 0x00, 0x00, 0x0A}));
  ipv6_endpoint_t v6e;
  v6e.address = V6(0x0102030405060708, 0x090A0B0C0D0E0F10);
  v6e.port = 0x1F90;
  v6e.scope_id = 2;
  ip_endpoint_t ipe;
  ipe.version = 6;
  ipe.v6 = v6e;
  const ByteVector form = ByteForm(ipe);
  // One version byte, 16 of address, 2 of port and 4 of scope make 23, which puts the port at
  // index 17 and the scope at 19.
  ASSERT_EQ(form.size(), 23u);
  EXPECT_EQ(form[0], 6);
  EXPECT_EQ(form[1], 0x10);   // low half first, little-endian
  EXPECT_EQ(form[16], 0x01);  // the high half's top byte
  EXPECT_EQ(form[17], 0x90);  // port
  EXPECT_EQ(form[19], 0x02);  // scope
  ip_endpoint_t back;
  ConstByteRange span{form.data(), form.data() + form.size()};
  ASSERT_EQ(ZunValueOperationsOf(&back)->read_bytes(&back, span), results::kOk);
  // The reader moves the start of the span past what it used; here that is the whole form.
  EXPECT_EQ(span.begin, span.end);
  EXPECT_EQ(back.v6.address, v6e.address);
  EXPECT_EQ(back.v6.port, v6e.port);
  EXPECT_EQ(back.v6.scope_id, v6e.scope_id);
}

TEST(AddressBytesTest, ShortSpansAndBadVersions) {
  const std::uint8_t bytes[16] = {};
  ipv6_t v6 = V6(5, 5);
  // One byte short of the 16 an address needs. The reader must then leave both the span and the
  // old value as they were.
  ConstByteRange span{bytes, bytes + 15};
  EXPECT_EQ(ZunValueOperationsOf(&v6)->read_bytes(&v6, span), results::kInvalidSize);
  EXPECT_EQ(span.begin, bytes);
  EXPECT_EQ(v6, V6(5, 5));

  ip_t ip;
  const std::uint8_t seven[] = {7, 1, 2, 3, 4};
  // The span is set again before each case because the reader moves its start, past the version
  // byte even when it then fails.
  span = {seven, seven + 5};
  EXPECT_EQ(ZunValueOperationsOf(&ip)->read_bytes(&ip, span), results::kNotSupported);
  const std::uint8_t cut[] = {4, 1, 2};
  // Version 4 needs four more bytes and only two follow, so the size is at fault, not the version.
  span = {cut, cut + 3};
  EXPECT_EQ(ZunValueOperationsOf(&ip)->read_bytes(&ip, span), results::kInvalidSize);
  span = {cut, cut};
  EXPECT_EQ(ZunValueOperationsOf(&ip)->read_bytes(&ip, span), results::kInvalidSize);
  ip.version = 5;
  // An unsupported version is refused before the output is cleared, so the 1 must still be there.
  ByteVector untouched = {1};
  EXPECT_EQ(ZunValueOperationsOf(&ip)->write_bytes(&ip, untouched), results::kNotSupported);
  EXPECT_EQ(untouched, ByteVector{1});
}

// The text form travels in a string variant. Any other tag is refused before parsing, and the
// target keeps its value.
TEST(AddressStorageTest, TextVariantMustBeAText) {
  ipv4_t a{1};
  Variant text;
  ASSERT_EQ(WriteValueText(*ZunValueOperationsOf(&a), &a, text), results::kOk);
  EXPECT_EQ(*text.Get<variant_tags::kString>(), "0.0.0.1");
  Variant number = Variant::Of<variant_tags::kUInt32>(5);
  EXPECT_EQ(ReadValueText(*ZunValueOperationsOf(&a), number, &a), results::kInvalidType);
  EXPECT_EQ(a.address, 1u);
  Variant good = Variant::Of<variant_tags::kString>(string_t("9.8.7.6"));
  ASSERT_EQ(ReadValueText(*ZunValueOperationsOf(&a), good, &a), results::kOk);
  EXPECT_EQ(a.address, 0x09080706u);
}

// An address type is described by a single field that covers the whole value and points to its
// operations, so a walker never sees the version, address or port as fields.
TEST(AddressDescriptorTest, OneRowThatHandsTheValueToItsOperations) {
  const SerializationDescriptor* d = DescriptorOf<ip_endpoint_t>();
  EXPECT_EQ(d->id, 0x0202d02fu);
  EXPECT_STREQ(d->name, "ip_endpoint_t");
  EXPECT_EQ(d->size, 32u);
  EXPECT_EQ(d->fields[0].flags, 0x60010000u);
  EXPECT_STREQ(d->fields[0].name, "");
  // The null pointer only carries the type by which the operations are chosen.
  EXPECT_EQ(d->fields[0].value_operations,
            ZunValueOperationsOf(static_cast<ip_endpoint_t*>(nullptr)));
  EXPECT_TRUE(d->fields[1].IsEnd());
}

// An address as a field of a settings structure, through the binary form.
struct Peer {
  ip_endpoint_t endpoint;
  ipv4_t gateway;
  std::uint32_t weight = 0;
};
// An id below 128 takes one byte, which keeps the expected bytes in the test short.
ZUN_DECLARE_SERIALIZABLE(Peer, 0x30)
ZUN_DEFINE_SERIALIZABLE(Peer, ZUN_FIELD(Peer, endpoint), ZUN_FIELD(Peer, gateway),
                        ZUN_FIELD(Peer, weight))

class AddressFieldTest : public serialization::testing::SerializerTest {};

TEST_F(AddressFieldTest, AddressesAreTheirRawBytesInTheBinaryForm) {
  Peer peer;
  peer.endpoint.version = 4;
  peer.endpoint.v4.address.address = 0x0A000001;
  peer.endpoint.v4.port = 80;
  peer.gateway.address = 0x0A0000FE;
  peer.weight = 3;
  // Peer is not in the fixture's table, so it is registered before it is used.
  ASSERT_EQ(registry_->RegisterMetaInfo(DescriptorOf<Peer>()), results::kOk);
  const auto bytes = Write(peer, binary_flags::kNoHeader);
  EXPECT_EQ(bytes, (serialization::testing::Bytes{0x30, 0x04, 0x01, 0x00, 0x00, 0x0A, 0x50, 0x00,
                                                  0xFE, 0x00, 0x00, 0x0A, 0x03}));
  Peer back;
  ASSERT_EQ(Read(bytes, back, binary_flags::kNoHeader), results::kOk);
  EXPECT_EQ(back.endpoint.version, 4u);
  EXPECT_EQ(back.endpoint.v4.port, 80);
  EXPECT_EQ(back.gateway.address, 0x0A0000FEu);
  EXPECT_EQ(back.weight, 3u);
  // Cut inside an address: the form's own failure, not the end of the data.
  const serialization::testing::Bytes cut(bytes.begin(), bytes.begin() + 4);
  EXPECT_EQ(Read(cut, back, binary_flags::kNoHeader), results::kInvalidSize);
}

}  // namespace
}  // namespace zun
