#include "network_services/source/dns/punycode/punycode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zun::network_services::dns {
namespace {

using CodePoints = std::vector<std::uint32_t>;

// Encodes with room for `capacity` characters; the status and the text.
std::pair<PunycodeStatus, std::string> Encode(const CodePoints& input,
                                              std::uint32_t capacity = 1024) {
  std::string out(capacity, '\0');
  std::uint32_t length = capacity;
  const PunycodeStatus status =
      PunycodeEncode(static_cast<std::uint32_t>(input.size()), input.data(), &length, out.data());
  out.resize(status == kPunycodeSuccess ? length : 0);
  return {status, out};
}

std::pair<PunycodeStatus, CodePoints> Decode(const std::string& input,
                                             std::uint32_t capacity = 1024) {
  CodePoints out(capacity);
  std::uint32_t length = capacity;
  const PunycodeStatus status =
      PunycodeDecode(static_cast<std::uint32_t>(input.size()), input.data(), &length, out.data());
  out.resize(status == kPunycodeSuccess ? length : 0);
  return {status, out};
}

// Samples of RFC 3492 section 7.1 (the ones without case flags in their
// deltas).
TEST(Punycode, EncodesAndDecodesTheRfcSamples) {
  const struct {
    const char* name;
    CodePoints code_points;
    const char* encoded;
  } kSamples[] = {
      {"Arabic (Egyptian)",
       {0x0644, 0x064A, 0x0647, 0x0645, 0x0627, 0x0628, 0x062A, 0x0643, 0x0644, 0x0645, 0x0648,
        0x0634, 0x0639, 0x0631, 0x0628, 0x064A, 0x061F},
       "egbpdaj6bu4bxfgehfvwxn"},
      {"Chinese (simplified)",
       {0x4ED6, 0x4EEC, 0x4E3A, 0x4EC0, 0x4E48, 0x4E0D, 0x8BF4, 0x4E2D, 0x6587},
       "ihqwcrb4cv8a8dqg056pqjye"},
      {"Chinese (traditional)",
       {0x4ED6, 0x5011, 0x7232, 0x4EC0, 0x9EBD, 0x4E0D, 0x8AAA, 0x4E2D, 0x6587},
       "ihqwctvzc91f659drss3x8bo0yb"},
      {"Czech",
       {0x50, 0x72, 0x6F, 0x10D, 0x70, 0x72, 0x6F, 0x73, 0x74, 0x11B, 0x6E, 0x65, 0x6D, 0x6C, 0x75,
        0x76, 0xED, 0x10D, 0x65, 0x73, 0x6B, 0x79},
       "Proprostnemluvesky-uyb24dma41a"},
      {"Hebrew",
       {0x05DC, 0x05DE, 0x05D4, 0x05D4, 0x05DD, 0x05E4, 0x05E9, 0x05D5, 0x05D8, 0x05DC, 0x05D0,
        0x05DE, 0x05D3, 0x05D1, 0x05E8, 0x05D9, 0x05DD, 0x05E2, 0x05D1, 0x05E8, 0x05D9, 0x05EA},
       "4dbcagdahymbxekheh6e0a7fei0b"},
      {"Japanese 3nenBgumi", {0x33, 0x5E74, 0x42, 0x7D44, 0x91D1, 0x516B, 0x5148, 0x751F},
       "3B-ww4c5e180e575a65lsy2b"},
      {"Japanese with SUPER MONKEYS",
       {0x5B89, 0x5BA4, 0x5948, 0x7F8E, 0x6075, 0x2D, 0x77, 0x69, 0x74, 0x68, 0x2D, 0x53, 0x55,
        0x50, 0x45, 0x52, 0x2D, 0x4D, 0x4F, 0x4E, 0x4B, 0x45, 0x59, 0x53},
       "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
      {"Japanese pafii de runba", {0x30D1, 0x30D5, 0x30A3, 0x30FC, 0x64, 0x65, 0x30EB, 0x30F3, 0x30D0},
       "de-jg4avhby1noc0d"},
      {"Japanese sono supiido de", {0x305D, 0x306E, 0x30B9, 0x30D4, 0x30FC, 0x30C9, 0x3067},
       "d9juau41awczczp"},
      {"ASCII only", {0x2D, 0x3E, 0x20, 0x24, 0x31, 0x2E, 0x30, 0x30, 0x20, 0x3C, 0x2D},
       "-> $1.00 <--"},
  };
  for (const auto& sample : kSamples) {
    SCOPED_TRACE(sample.name);
    EXPECT_EQ(Encode(sample.code_points), std::make_pair(kPunycodeSuccess, std::string(sample.encoded)));
    EXPECT_EQ(Decode(sample.encoded), std::make_pair(kPunycodeSuccess, sample.code_points));
  }
}

TEST(Punycode, EncodesTheBasicCodePointsFirst) {
  const CodePoints buecher = {'b', 0xFC, 'c', 'h', 'e', 'r'};
  EXPECT_EQ(Encode(buecher), std::make_pair(kPunycodeSuccess, std::string("bcher-kva")));
  EXPECT_EQ(Decode("bcher-kva"), std::make_pair(kPunycodeSuccess, buecher));
  EXPECT_EQ(Encode({'a', 'b', 'c'}), std::make_pair(kPunycodeSuccess, std::string("abc-")));
  EXPECT_EQ(Decode("abc-"), std::make_pair(kPunycodeSuccess, CodePoints{'a', 'b', 'c'}));
  EXPECT_EQ(Encode({}), std::make_pair(kPunycodeSuccess, std::string()));
  // Digits are read in either case.
  EXPECT_EQ(Decode("BCHER-KVA"), std::make_pair(kPunycodeSuccess,
                                                CodePoints{'B', 0xFC, 'C', 'H', 'E', 'R'}));
}

TEST(Punycode, AnswersTheStatusOfBadInput) {
  const struct {
    const char* why;
    std::string input;
    std::uint32_t capacity;
    PunycodeStatus status;
  } kCases[] = {
      {"a non-basic character before the delimiter", "b\xC3\xBC-kva", 1024, kPunycodeBadInput},
      {"no digit after the delimiter", "bcher-kv!", 1024, kPunycodeBadInput},
      {"a number cut off by the end", "bcher-kv", 1024, kPunycodeBadInput},
      {"basic code points beyond the capacity", "bcher-kva", 4, kPunycodeBigOutput},
      {"the inserted code point beyond the capacity", "bcher-kva", 5, kPunycodeBigOutput},
      {"a number above 32 bits", "999999999999", 1024, kPunycodeOverflow},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Decode(c.input, c.capacity).first, c.status);
  }
  // Room for "a" but not for the delimiter after it.
  EXPECT_EQ(Encode({'a', 0xFC}, 1).first, kPunycodeBigOutput);
  EXPECT_EQ(Encode({'a', 0xFC}, 3).first, kPunycodeBigOutput);
  EXPECT_EQ(Encode({'a', 0xFC}, 5).first, kPunycodeSuccess);
}

// Deltas that decode to a value no text can hold: cut to 16 bits, they
// would give characters such as "." (0x1002E) or "/".
TEST(Punycode, RefusesCodePointsOutsideUnicode) {
  for (std::uint32_t c : {0x110000u, 0x12002Eu, 0xD800u, 0xDFFFu}) {
    SCOPED_TRACE(c);
    const auto [status, encoded] = Encode({'a', c});
    ASSERT_EQ(status, kPunycodeSuccess);
    EXPECT_EQ(Decode(encoded).first, kPunycodeBadInput);
  }
  EXPECT_EQ(Decode(Encode({'a', 0x10FFFF}).second),
            std::make_pair(kPunycodeSuccess, CodePoints{'a', 0x10FFFF}));
}

// Random strings, non-BMP code points included: our encoding is Python's,
// and decodes back.
TEST(Punycode, AgreesWithPythonOnRandomStrings) {
  std::mt19937 random(20240601);
  auto pick = [&]() -> std::uint32_t {
    switch (random() % 5) {
      case 0: return 0x21 + random() % 0x5E;         // ASCII
      case 1: return 0xA0 + random() % 0x2F60;        // Latin to CJK symbols
      case 2: return 0x4E00 + random() % 0x5200;      // CJK
      case 3: return 0xE000 + random() % 0x2000;      // private use, above the surrogates
      default: return 0x10000 + random() % 0x100000;  // beyond the BMP
    }
  };
  std::vector<CodePoints> strings;
  const std::string input_path = ::testing::TempDir() + "punycode_random.txt";
  {
    std::ofstream input(input_path);
    for (int i = 0; i < 400; ++i) {
      CodePoints s(1 + random() % 40);
      for (auto& c : s) c = pick();
      for (std::uint32_t c : s) input << std::hex << c << ' ';
      input << '\n';
      strings.push_back(std::move(s));
    }
  }
  const std::string command = std::string(ZUN_PYTHON3) +
                              " -c 'import sys\n"
                              "for line in sys.stdin:\n"
                              "  s = \"\".join(chr(int(c, 16)) for c in line.split())\n"
                              "  print(s.encode(\"punycode\").decode())' < " +
                              input_path;
  FILE* python = popen(command.c_str(), "r");
  ASSERT_NE(python, nullptr);
  std::vector<std::string> expected;
  char line[4096];
  while (std::fgets(line, sizeof line, python)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    expected.push_back(text);
  }
  ASSERT_EQ(pclose(python), 0);
  std::remove(input_path.c_str());
  ASSERT_EQ(expected.size(), strings.size());
  for (std::size_t i = 0; i < strings.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(Encode(strings[i]), std::make_pair(kPunycodeSuccess, expected[i]));
    EXPECT_EQ(Decode(expected[i]), std::make_pair(kPunycodeSuccess, strings[i]));
  }
}

}  // namespace
}  // namespace zun::network_services::dns
