/*
 * Exercises the query builder, the answer parser and the name readers on bytes held in memory.
 * BuildQuery's output is compared byte for byte, while responses are composed with PacketWriter,
 * mostly on top of ResponseTo, and handed to ParseAnswer. The fixture asks once for svc.test and
 * keeps that question along with the address list and TTL that parsing fills. Those two carry over
 * from one parse to the next within a test, so a second parse either resets them or counts on what
 * is left. Offset 12 recurs because the question's name starts right after the 12-byte header.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network_services/source/dns/dns_client/dns_answer.h"
#include "network_services/source/dns/dns_client/dns_name.h"
#include "network_services/source/dns/dns_client/dns_query.h"
#include "network_services/source/dns/dns_client/tests/dns_packet_support.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::network_services::dns {
namespace {

using testing::PacketWriter;
using testing::ResponseTo;

// The buffer starts at full packet size and shrinks to the length BuildQuery returns, so a refused
// name comes back as an empty vector. Without a `question` the filled-in one is dropped.
std::vector<std::uint8_t> Query(std::string_view host, std::uint16_t type, std::uint16_t id,
                                DnsQuestion* question = nullptr) {
  std::vector<std::uint8_t> buffer(kDnsPacketSize);
  DnsQuestion ignored;
  buffer.resize(BuildQuery(host, type, id, buffer, question ? *question : ignored));
  return buffer;
}

TEST(BuildQuery, WritesTheQuestionAsGiven) {
  // The id, flags 0x0100 (recursion desired), one question and three zero counts make 12 bytes; 1
  // 'a' 1 'b' 0 makes 5; type and class make 4, 21 in all.
  const std::vector<std::uint8_t> expected = {0xBE, 0xEF, 0x01, 0x00, 0x00, 0x01, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x61,
                                              0x01, 0x62, 0x00, 0x00, 0x01, 0x00, 0x01};
  EXPECT_EQ(Query("a.b", kTypeA, 0xBEEF), expected);
  // A trailing dot only marks the name as complete and adds no label, so the bytes are the same.
  EXPECT_EQ(Query("a.b.", kTypeA, 0xBEEF), expected);
  // No case change on the wire; the question compares in lower case.
  DnsQuestion question;
  const auto mixed = Query("Svc.TEST", kTypeAaaa, 7, &question);
  // The name takes 1 + 3 + 1 + 4 + 1 = 10 bytes, the last being the root's zero; type and class
  // take 4.
  ASSERT_EQ(mixed.size(), 12u + 10u + 4u);
  // Byte 12 is the label length, so its text is at 13 to 15.
  EXPECT_EQ(std::string(mixed.begin() + 13, mixed.begin() + 16), "Svc");
  // The last four bytes are type and class, high byte first, which puts the low byte of the type
  // third from the end.
  EXPECT_EQ(mixed[mixed.size() - 3], kTypeAaaa);
  EXPECT_EQ(question.id, 7);
  EXPECT_EQ(question.type, kTypeAaaa);
  // The stored length counts the closing zero byte, hence the explicit 10: a plain C string would
  // stop before it.
  EXPECT_EQ(std::string(question.name.bytes, question.name.bytes + question.name.length),
            std::string("\3svc\4test\0", 10));
  // The root.
  EXPECT_EQ(Query("", kTypeA, 1).size(), 17u);
  // The root is a lone zero byte: 12 + 1 + 4 = 17.
  EXPECT_EQ(Query(".", kTypeA, 1).size(), 17u);
}

TEST(BuildQuery, RefusesNamesThatCannotBeAsked) {
  const std::string label63(63, 'x');
  std::string name255;  // 3 * 64 + 62 + 1 = 255 bytes on the wire
  for (int i = 0; i < 3; ++i) name255 += label63 + ".";
  // 61 characters and their length byte are the 62 in the sum; one more character makes 256 bytes
  // and is refused below.
  name255 += std::string(61, 'y');
  EXPECT_EQ(Query(label63 + ".b", kTypeA, 1).size(), 12u + 64u + 3u + 4u);
  EXPECT_EQ(Query(name255, kTypeA, 1).size(), 12u + 255u + 4u);
  // In order: an empty label in the middle, at the front and twice over, a label of 64 characters,
  // a name of 256 bytes, and a zero byte inside a label, which the explicit length 3 keeps in the
  // string.
  for (const std::string& name :
       {std::string("a..b"), std::string(".a"), std::string(".."), label63 + "x.b",
        name255 + "y", std::string("a\0b", 3)}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Query(name, kTypeA, 1).size(), 0u);
  }
  // A buffer too small for the query.
  std::uint8_t small[20];
  DnsQuestion question;
  // The query for "a.b" needs 21 bytes, one more than there is room for.
  EXPECT_EQ(BuildQuery("a.b", kTypeA, 1, small, question), 0u);
}

// Holds one question and the places ParseAnswer writes to, so that a test only has to compose a
// packet and look at what was gathered.
class ParseAnswerTest : public ::testing::Test {
 protected:
  // The query is built for the sake of `question_`, which each parse is matched against; its bytes
  // are not read again.
  ParseAnswerTest() { BuildQuery("svc.test", kTypeA, kId, buffer_, question_); }

  // The type is overwritten on each call, so the one question serves A and AAAA tests alike.
  // Addresses are added to what earlier calls left.
  result_t Parse(const PacketWriter& packet, std::uint16_t type = kTypeA) {
    question_.type = type;
    return ParseAnswer(packet.bytes(), question_, {addresses_, ttl_}, &services_.tracer);
  }
  // The line of the RuntimeError that `packet` raises; 0 when none.
  int ErrorLine(const PacketWriter& packet, std::uint16_t type = kTypeA) {
    try {
      Parse(packet, type);
    } catch (const RuntimeError& e) {
      EXPECT_STREQ(e.file(), "resolver");
      EXPECT_TRUE(e.message().empty());
      return e.line();
    }
    return 0;
  }
  std::vector<std::string> Addresses() const {
    std::vector<std::string> out;
    for (const string_t& a : addresses_) out.emplace_back(a.view());
    return out;
  }

  static constexpr std::uint16_t kId = 0x1234;
  std::uint8_t buffer_[kDnsPacketSize];
  DnsQuestion question_;
  std::vector<string_t> addresses_;
  // Starts at the largest value so that a record's TTL can only lower it; still finding it there
  // means no record counted.
  std::uint32_t ttl_ = 0xFFFFFFFF;
  zun::testing::TestLocator services_;
};

TEST_F(ParseAnswerTest, FollowsACnameToACompressedAddress) {
  PacketWriter p = ResponseTo(kId, kTypeA, 2);
  // "svc" with its length byte fills offsets 12 to 15, so 12 + 4 points at "test" and the target
  // reads alias.test. The next record's owner is written the same way and has to match it.
  p.Pointer(12).Record(kTypeCname, 300, {5, 'a', 'l', 'i', 'a', 's', 0xC0, 12 + 4});
  p.NameThenPointer("alias", 12 + 4).Record(kTypeA, 200, {127, 0, 0, 7});
  EXPECT_EQ(Parse(p), 0);
  EXPECT_EQ(Addresses(), std::vector<std::string>{"127.0.0.7"});
  EXPECT_EQ(ttl_, 200u);
}

TEST_F(ParseAnswerTest, KeepsTheSmallestTtlAndTheFullIPv6Text) {
  PacketWriter p = ResponseTo(kId, kTypeAaaa, 2);
  p.Pointer(12).Record(kTypeAaaa, 300, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xab, 0xcd});
  p.Pointer(12).Record(kTypeAaaa, 60, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(Parse(p, kTypeAaaa), 0);
  // Each group is written with four upper-case digits and zero runs are not shortened to "::".
  EXPECT_EQ(Addresses(), (std::vector<std::string>{"FE80:0000:0000:0000:0000:0000:0000:ABCD",
                                                   "2001:0DB8:0000:0000:0000:0000:0000:0001"}));
  EXPECT_EQ(ttl_, 60u);
}

// Only class IN records of the question's type answer it: the others are
// passed over unread (a CHAOS A record has another layout), lower no TTL,
// and a CNAME of another class leads nowhere.
TEST_F(ParseAnswerTest, TakesOnlyClassInRecordsOfTheQuestionsType) {
  constexpr std::uint16_t kClassChaos = 3, kClassHesiod = 4;
  const std::initializer_list<std::uint8_t> v6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                                  0,    0,    0,    0,    0, 0, 0, 7};
  const auto answer = [&]() {
    // Only the last of the six records counts. The five before it have TTLs of 1 to 4, so if one
    // of them were taken into account the final TTL would fall below 50.
    PacketWriter p = ResponseTo(kId, kTypeA, 6);
    p.Pointer(12).Record(kTypeA, 1, {127, 0, 0, 66}, kClassChaos);
    // Two bytes are too short for an IN address and would raise an error if the length were
    // checked before the class.
    p.Pointer(12).Record(kTypeA, 1, {0xC0, 12}, kClassChaos);
    p.Pointer(12).Record(kTypeAaaa, 2, v6);
    p.Pointer(12).Record(kTypeCname, 3, {5, 'a', 'l', 'i', 'a', 's', 0}, kClassHesiod);
    // This owner would match only if the CNAME above, of another class, had been followed.
    p.Name("alias").Record(kTypeA, 4, {127, 0, 0, 67});
    p.Pointer(12).Record(kTypeA, 50, {127, 0, 0, 9});
    return p;
  };
  EXPECT_EQ(Parse(answer()), 0);
  EXPECT_EQ(Addresses(), std::vector<std::string>{"127.0.0.9"});
  EXPECT_EQ(ttl_, 50u);

  // The same records under an AAAA question: the AAAA alone.
  addresses_.clear();
  // Both outputs still hold the first parse's findings and start afresh here.
  ttl_ = 0xFFFFFFFF;
  PacketWriter p = ResponseTo(kId, kTypeAaaa, 4);
  p.Pointer(12).Record(kTypeA, 1, {127, 0, 0, 9});
  // Three bytes of AAAA data raise nothing, since the class already rules the record out.
  p.Pointer(12).Record(kTypeAaaa, 1, {1, 2, 3}, kClassHesiod);
  p.Pointer(12).Record(kTypeAaaa, 1, v6, kClassChaos);
  p.Pointer(12).Record(kTypeAaaa, 20, v6);
  EXPECT_EQ(Parse(p, kTypeAaaa), 0);
  EXPECT_EQ(Addresses(), std::vector<std::string>{"2001:0DB8:0000:0000:0000:0000:0000:0007"});
  EXPECT_EQ(ttl_, 20u);
}

TEST_F(ParseAnswerTest, MatchesTheQuestionWithoutRegardToCase) {
  // The response repeats the question in another case, and the record spells its owner in a third,
  // uncompressed, so both comparisons have to ignore case.
  PacketWriter p = ResponseTo(kId, kTypeA, 1, 0, "SVC.Test");
  p.Name("sVc.tEST").Record(kTypeA, 5, {10, 1, 2, 3});
  EXPECT_EQ(Parse(p), 0);
  EXPECT_EQ(Addresses(), std::vector<std::string>{"10.1.2.3"});
}

TEST_F(ParseAnswerTest, TakesOnlyRecordsOfTheNameAndItsAliases) {
  PacketWriter p = ResponseTo(kId, kTypeA, 4);
  p.Name("other.test").Record(kTypeA, 5, {127, 0, 0, 66});
  // A CNAME of another name does not join the chain.
  p.Name("other.test").Record(kTypeCname, 5, {5, 'e', 'v', 'i', 'l', 'x', 0});
  p.Name("evilx").Record(kTypeA, 5, {127, 0, 0, 67});
  p.Pointer(12).Record(kTypeA, 5, {127, 0, 0, 9});
  EXPECT_EQ(Parse(p), 0);
  EXPECT_EQ(Addresses(), std::vector<std::string>{"127.0.0.9"});
  EXPECT_EQ(ttl_, 5u);
}

TEST_F(ParseAnswerTest, AnswersNoRecoveryForErrorsAndOtherQuestions) {
  // Flags 0x8180 mark a response with recursion desired and available; 0x0100 lacks the top bit,
  // so that packet is itself a query. The cases differ in the trace line but share one result.
  const struct {
    const char* why;
    PacketWriter packet;
    std::uint16_t type;
    const char* trace;
  } kCases[] = {
      {"RCODE 3", ResponseTo(kId, kTypeA, 0, 3), kTypeA,
       "dnsclnt\tQzDnsInfo::ParseAnswer: incorrect response code3"},
      {"QR clear", PacketWriter().Header(kId, 0x0100, 1, 0).Name("svc.test").U16(1).U16(1), kTypeA,
       "dnsclnt\tQzDnsInfo::ParseAnswer: incorrect packet type"},
      {"another name", ResponseTo(kId, kTypeA, 0, 0, "svc.tesu"), kTypeA,
       "dnsclnt\tQzDnsInfo::ParseAnswer: response to another question"},
      {"another type", ResponseTo(kId, kTypeA, 0), kTypeAaaa,
       "dnsclnt\tQzDnsInfo::ParseAnswer: response to another question"},
      {"another class", PacketWriter().Header(kId, 0x8180, 1, 0).Name("svc.test").U16(1).U16(3),
       kTypeA, "dnsclnt\tQzDnsInfo::ParseAnswer: response to another question"},
      {"no question", PacketWriter().Header(kId, 0x8180, 0, 0), kTypeA,
       "dnsclnt\tQzDnsInfo::ParseAnswer: response to another question"},
      {"two questions",
       PacketWriter().Header(kId, 0x8180, 2, 0).Name("svc.test").U16(1).U16(1).Pointer(12).U16(1).U16(1),
       kTypeA, "dnsclnt\tQzDnsInfo::ParseAnswer: response to another question"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Parse(c.packet, c.type), 11003);
    EXPECT_EQ(services_.tracer.last(), c.trace);
    EXPECT_EQ(services_.tracer.lines().back().level, 300u);
  }
  // Looked at once after the loop, because the outputs persist: a single case that wrote to them
  // would show here.
  EXPECT_TRUE(addresses_.empty());
  EXPECT_EQ(ttl_, 0xFFFFFFFFu);
}

TEST_F(ParseAnswerTest, ReadsATruncatedResponseAsItStands) {
  PacketWriter p;
  // 0x8380 is 0x8180 with the truncation bit 0x0200 added; the record that did fit is still used.
  p.Header(kId, 0x8380, 1, 1).Name("svc.test").U16(1).U16(1);
  p.Pointer(12).Record(kTypeA, 1, {127, 0, 0, 9});
  EXPECT_EQ(Parse(p), 0);
  EXPECT_EQ(Addresses(), std::vector<std::string>{"127.0.0.9"});
}

TEST_F(ParseAnswerTest, RaisesTheLineOfEachMalformedCase) {
  // Starts a response that announces one answer and lets the case write that answer's bytes. The
  // answer begins at 12 + 10 + 4 = 26, which is why a pointer to 26 points to itself and one to 40
  // points forwards.
  const auto answer = [](auto&& write, std::uint16_t type = kTypeA) {
    PacketWriter p = ResponseTo(kId, type, 1);
    write(p);
    return p;
  };
  const struct {
    const char* why;
    PacketWriter packet;
    // The number carried by the RuntimeError, which tells the cases apart as its message is empty.
    // 0 marks the header case, handled separately in the loop.
    int line;
    // Last and with a default, so that a case lists a type only when it is not A.
    std::uint16_t type = kTypeA;
  } kCases[] = {
      {"11 bytes", PacketWriter().Header(kId, 0x8180, 1, 0).Bytes({}), 0},
      {"question type cut off", PacketWriter().Header(kId, 0x8180, 1, 0).Name("svc.test").U16(1), 647},
      {"answer name missing", ResponseTo(kId, kTypeA, 1), 75},
      {"fixed part cut off", answer([](PacketWriter& p) { p.Pointer(12).U16(1).U16(1).U32(1); }), 653},
      {"data cut off", answer([](PacketWriter& p) { p.Pointer(12).U16(1).U16(1).U32(1).U16(4).U8(1); }), 658},
      {"short A", answer([](PacketWriter& p) { p.Pointer(12).Record(kTypeA, 1, {1, 2, 3}); }), 662},
      {"short AAAA", answer([](PacketWriter& p) { p.Pointer(12).Record(kTypeAaaa, 1, {1, 2, 3, 4}); }, kTypeAaaa),
       670, kTypeAaaa},
      {"pointer cut off", answer([](PacketWriter& p) { p.U8(0xC0); }), 80},
      {"label type 0x40", answer([](PacketWriter& p) { p.U8(0x41).U8('a').U8(0); }), 84},
      {"label type 0x80", answer([](PacketWriter& p) { p.U8(0x81).U8('a').U8(0); }), 84},
      {"pointer forwards", answer([](PacketWriter& p) { p.Pointer(40).Record(kTypeA, 1, {1, 2, 3, 4}); }), 84},
      {"pointer to itself", answer([](PacketWriter& p) { p.Pointer(26).Record(kTypeA, 1, {1, 2, 3, 4}); }), 84},
      {"label to the end", answer([](PacketWriter& p) { p.U8(5).Bytes({'a', 'b'}); }), 86},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    if (c.line == 0) {
      // The header less its last byte.
      std::vector<std::uint8_t> eleven = c.packet.bytes();
      eleven.pop_back();
      try {
        ParseAnswer(eleven, question_, {addresses_, ttl_}, nullptr);
        // Without this a parse that returned normally would pass the case unnoticed.
        ADD_FAILURE() << "no RuntimeError";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.line(), 625);
      }
      continue;
    }
    EXPECT_EQ(ErrorLine(c.packet, c.type), c.line);
  }
}

TEST_F(ParseAnswerTest, BoundsNamesByLengthAndDirection) {
  // A name of more than 255 bytes: labels that each point to the one
  // before, kept in the data of a record of another type.
  PacketWriter p = ResponseTo(kId, kTypeA, 2);
  // Each link is a length byte, five letters and a two-byte pointer, 8 bytes, so 45 of them fill
  // the data exactly. Type 99 does not answer the question, so the data is skipped and only
  // reached through the pointer below.
  p.Pointer(12).U16(99).U16(kClassIn).U32(1).U16(45 * 8);
  std::uint16_t previous = 12;
  for (int i = 0; i < 45; ++i) {
    const auto here = static_cast<std::uint16_t>(p.size());
    p.U8(5).Bytes({'l', 'a', 'b', 'e', 'l'}).Pointer(previous);
    previous = here;
  }
  // Each pointer leads backwards, which the direction rule allows, but 45 labels of 6 bytes plus
  // the 10 of svc.test make 280, over the limit of 255.
  p.Pointer(previous).Record(kTypeA, 1, {1, 2, 3, 4});
  EXPECT_EQ(ErrorLine(p), 84);
  // Addresses found before the bad record stay.
  PacketWriter q = ResponseTo(kId, kTypeA, 2);
  q.Pointer(12).Record(kTypeA, 7, {127, 0, 0, 9});
  q.Pointer(12).Record(kTypeA, 7, {1, 2});
  // The first record has been stored by the time the second, with two bytes for an address, raises
  // the error.
  EXPECT_EQ(ErrorLine(q), 662);
  EXPECT_EQ(Addresses(), std::vector<std::string>{"127.0.0.9"});
}

TEST(DnsName, SkipsAndReadsNames) {
  PacketWriter p;
  p.Name("Ab.c").NameThenPointer("x", 0);
  const std::vector<std::uint8_t>& bytes = p.bytes();
  // "Ab.c" takes 1 + 2 + 1 + 1 + 1 = 6 bytes. The second name is 2 bytes of label and 2 of pointer
  // and so ends at 10: skipping stops after the pointer instead of following it.
  EXPECT_EQ(SkipName(bytes, 0), 6u);
  EXPECT_EQ(SkipName(bytes, 6), 10u);
  DnsName name;
  EXPECT_EQ(ReadName(bytes, 6, name), 10u);
  // Reading does follow the pointer and lowers the case, giving x.ab.c in 8 bytes, while the
  // returned offset is the same as SkipName's.
  EXPECT_EQ(std::string(name.bytes, name.bytes + name.length), std::string("\1x\2ab\1c\0", 8));
}

}  // namespace
}  // namespace zun::network_services::dns
