/*
 * Checks the parser, the writer and the name helpers of the registry tree on literal texts and on
 * trees built by hand. Parse turns a string into a tree under kRoot, FormatRegistryText turns a
 * tree back into text, and ExpectSameTree compares two trees, so the round-trip tests chain the
 * three. The tests share constants and helper functions but no state, so they may run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/registry/registry_narrow.h"
#include "platform/registry/registry_text.h"
#include "platform/registry/registry_tree.h"

namespace zun::platform::detail {
namespace {

constexpr char kRoot[] = "HKEY_CURRENT_USER";

// The string is viewed as bytes, not copied, and its explicit length lets a test put a NUL inside
// the text. Null means the text was refused; `error` may be left out when the place of the fault
// does not matter.
std::unique_ptr<RegistryNode> Parse(const std::string& text, RegistryTextError* error = nullptr) {
  return ParseRegistryText(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), kRoot, error);
}

std::string Header() { return std::string(kRegistryFileHeader) + "\n"; }

std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// Two trees hold the same names, types and bytes in the same order.
void ExpectSameTree(const RegistryNode& a, const RegistryNode& b) {
  // A failed ASSERT leaves this call only, so the counts are compared before the loops index both
  // trees. In a nested call it ends that subtree, and the caller goes on with the next one.
  ASSERT_EQ(a.name(), b.name());
  ASSERT_EQ(a.value_count(), b.value_count());
  for (std::size_t i = 0; i < a.value_count(); ++i) {
    EXPECT_EQ(a.value(i).name, b.value(i).name);
    EXPECT_EQ(a.value(i).type, b.value(i).type);
    EXPECT_EQ(a.value(i).data, b.value(i).data);
  }
  ASSERT_EQ(a.subkey_count(), b.subkey_count());
  for (std::size_t i = 0; i < a.subkey_count(); ++i) ExpectSameTree(a.subkey(i), b.subkey(i));
}

TEST(RegistryText, ReadsTheExportForms) {
  const std::string text = "\xEF\xBB\xBF" + Header() +
                           "\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Zun]\r\n"
                           "@=\"default\"\r\n"
                           "\"Count\"=dword:0000002a\r\n"
                           "\"Blob\"=hex:01,02,\\\r\n"
                           "  03\r\n"
                           "\"Path\"=hex(2):25,00,00,00\r\n"
                           "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                           "\"Empty\"=hex(0):\r\n"
                           "; a comment\r\n"
                           "[hkey_current_user\\SOFTWARE]\r\n"
                           "\"Top\"=\"\"\r\n";
  RegistryTextError error;
  auto root = Parse(text, &error);
  ASSERT_NE(root, nullptr) << error.line << ": " << error.what;
  ASSERT_EQ(root->subkey_count(), 1u);
  const RegistryNode& software = root->subkey(0);
  EXPECT_EQ(software.name(), u"Software");  // the case first written wins
  ASSERT_EQ(software.value_count(), 1u);
  // An empty quoted string still stores its UTF-16 terminator, two zero bytes.
  EXPECT_EQ(software.value(0).data, Bytes({0, 0}));
  const RegistryNode* zun = software.FindSubkey(u"zun");
  ASSERT_NE(zun, nullptr);
  ASSERT_EQ(zun->value_count(), 6u);
  EXPECT_EQ(zun->value(0).name, u"");
  EXPECT_EQ(zun->value(0).type, 1u);
  // Length 8 takes in the literal's own terminator: seven letters and the NUL, 16 bytes of data.
  EXPECT_EQ(Utf16FromLeBytes(zun->value(0).data.data(), zun->value(0).data.size()),
            std::u16string(u"default", 8));
  EXPECT_EQ(zun->value(1).type, 4u);
  EXPECT_EQ(zun->value(1).data, Bytes({0x2a, 0, 0, 0}));
  EXPECT_EQ(zun->value(2).type, 3u);
  EXPECT_EQ(zun->value(2).data, Bytes({1, 2, 3}));
  EXPECT_EQ(zun->value(3).type, 2u);
  // The type in parentheses is hexadecimal, so hex(b) is 11.
  EXPECT_EQ(zun->value(4).type, 11u);
  EXPECT_EQ(zun->value(4).data.size(), 8u);
  EXPECT_EQ(zun->value(5).type, 0u);
  EXPECT_TRUE(zun->value(5).data.empty());
}

TEST(RegistryText, EmptyAndHeaderOnlyTextsAreEmptyTrees) {
  for (const std::string& text : {std::string(), std::string("\n \n"), Header()}) {
    auto root = Parse(text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->subkey_count(), 0u);
    EXPECT_EQ(root->value_count(), 0u);
  }
}

TEST(RegistryText, RejectsWhatIsNotARegistryFile) {
  const std::string h = Header();
  const std::string s = h + "[HKEY_CURRENT_USER\\a]\n";
  const struct {
    std::string text;
    std::size_t line;
  } cases[] = {
      {"REGEDIT4\n", 1},
      {"garbage", 1},
      {h + "\"v\"=dword:1\n", 2},             // value before any section
      {h + "[HKEY_LOCAL_MACHINE\\a]\n", 2},   // another root
      {h + "[HKEY_CURRENT_USERX\\a]\n", 2},   // root followed by more letters
      {h + "[HKEY_CURRENT_USER\\a\n", 2},     // no ']'
      {h + "[HKEY_CURRENT_USER\\\\a]\n", 2},  // doubled backslash
      {h + "[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n", 2},
      {h + "[-HKEY_CURRENT_USER\\a]\n", 2},  // deletion entries
      {s + "\"v\"=-\n", 3},
      {s + "\"v\"=dword:123456789\n", 3},
      {s + "\"v\"=dword:xyz\n", 3},
      {s + "\"v\"=hex:1,2\n", 3},
      {s + "\"v\"=hex:01,02,\n", 3},  // list ends with a comma
      {s + "\"v\"=hex:01 02\n", 3},
      {s + "\"v\"=hex:01,\\\n", 3},  // continuation without a next line
      {s + "\"v\"=hex(123456789):00\n", 3},
      {s + "\"v\"=hex(zz):00\n", 3},
      {s + "\"v\"=\"open\n", 3},
      {s + "\"v\"=\"a\"b\n", 3},
      {s + "\"v\"=\"\\q\"\n", 3},  // unknown escape
      {s + "\"v\"=\"\\u12\"\n", 3},
      {s + "\"v\\u0000\"=\"x\"\n", 3},  // NUL in a name
      {s + "\"" + std::string(16384, 'n') + "\"=\"x\"\n", 3},
      {s + "\"v\" \"x\"\n", 3},
      {s + "v=\"x\"\n", 3},
      {s + "\"v\"=\xC3\x28\n", 3},                   // not UTF-8
      {s + std::string("\"v\"=\"a\0b\"\n", 11), 3},  // NUL byte
  };
  for (const auto& c : cases) {
    RegistryTextError error;
    EXPECT_EQ(Parse(c.text, &error), nullptr) << c.text.substr(0, 80);
    EXPECT_EQ(error.line, c.line) << c.text.substr(0, 80) << " -> " << error.what;
  }
}

TEST(RegistryText, HoldsValuesUpToTheSizeLimitAndNoMore) {
  std::string list;
  for (std::size_t i = 0; i < kMaxValueSize; ++i) list += i == 0 ? "00" : ",00";
  // A section naming just the root puts its values on the root node itself.
  const std::string base = Header() + "[HKEY_CURRENT_USER]\n\"v\"=hex:";
  auto root = Parse(base + list + "\n");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->value(0).data.size(), kMaxValueSize);
  EXPECT_EQ(Parse(base + list + ",00\n"), nullptr);
}

// Sections name their missing parents, so a small file could ask for very
// many keys; the parser stops at its limit.
TEST(RegistryText, RefusesMoreKeysThanItsLimit) {
  // With the k key in front, the path has kMaxKeyDepth names, the deepest a section may go.
  std::string deep;
  for (std::size_t i = 1; i < kMaxKeyDepth; ++i) deep += "\\a";
  std::string text = Header();
  // The division rounds down, so one more section passes the limit. With a limit of 10 and a depth
  // of 4 it gives 3 sections of 4 keys each, 12 in all; the differing k names keep the sections
  // from sharing keys.
  const std::size_t sections = kMaxRegistryKeys / kMaxKeyDepth + 1;
  for (std::size_t i = 0; i < sections; ++i) {
    text += "[HKEY_CURRENT_USER\\k" + std::to_string(i) + deep + "]\n";
  }
  // Rules out the size limit as the reason for the refusal.
  ASSERT_LT(text.size(), kMaxRegistryFileSize);
  RegistryTextError error;
  EXPECT_EQ(Parse(text, &error), nullptr);
  EXPECT_STREQ(error.what, "too many keys");
}

// Names and data that need every escape and form survive a write and a read.
TEST(RegistryText, WhatIsWrittenReadsBackTheSame) {
  RegistryNode root(u"");
  // The brackets in the name check that a section does not end at its first ']'. `key` is still
  // used after another key is added to the root, which therefore must not invalidate the
  // reference.
  RegistryNode& key = root.AddSubkey(u"Software").AddSubkey(u"Zun \u00c9t\u00e9 [x] ]");
  root.AddSubkey(u"\U0001F600 emoji");
  root.SetValue(u"at root", 4, Bytes({1, 2, 3, 4}));
  key.SetValue(u"", 1, Utf16LeBytes(std::u16string(u"default\0", 8)));
  key.SetValue(u"quote\" back\\slash", 1, Utf16LeBytes(std::u16string(u"a\"b\\c\n\r\t\x7f\0", 11)));
  // 0xD800 alone is half of a surrogate pair and has no UTF-8 form, so it cannot stand in the file
  // as an ordinary character.
  key.SetValue(u"ctl\x01\n", 1, Utf16LeBytes(std::u16string(u"\xd800 lone\0", 7)));
  // Reading a quoted string adds a terminator, so the quoted form would bring these 6 bytes back
  // as 8.
  key.SetValue(u"no nul", 1, Utf16LeBytes(u"abc"));
  key.SetValue(u"inner nul", 1, Utf16LeBytes(std::u16string(u"a\0b\0", 4)));
  key.SetValue(u"odd", 1, Bytes({0x41}));
  // The dword form yields four bytes, so three need another form to keep their length.
  key.SetValue(u"dword3", 4, Bytes({1, 2, 3}));
  key.SetValue(u"multi", 7, Utf16LeBytes(std::u16string(u"a\0bc\0\0", 6)));
  key.SetValue(u"qword", 11, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  key.SetValue(u"none", 0, {});
  key.SetValue(u"odd type", 0xFFFFFFFFu, Bytes({9}));
  std::vector<std::uint8_t> long_blob(1000);
  for (std::size_t i = 0; i < long_blob.size(); ++i) long_blob[i] = static_cast<std::uint8_t>(i);
  key.SetValue(u"long", 3, long_blob);

  const std::string text = FormatRegistryText(root, kRoot);
  RegistryTextError error;
  auto back = Parse(text, &error);
  ASSERT_NE(back, nullptr) << error.line << ": " << error.what << "\n" << text;
  ExpectSameTree(root, *back);
  EXPECT_EQ(FormatRegistryText(*back, kRoot), text);
  // Long byte lists are wrapped, as the export format does.
  for (std::size_t begin = 0, end; begin < text.size(); begin = end + 1) {
    // Counts on the text ending with a newline; otherwise find gives npos and the length check
    // fails.
    end = text.find('\n', begin);
    EXPECT_LE(end - begin, 80u);
  }
}

TEST(RegistryText, WritesTheFamiliarForms) {
  RegistryNode root(u"");
  RegistryNode& key = root.AddSubkey(u"Software").AddSubkey(u"Zun");
  key.SetValue(u"Name", 1, Utf16LeBytes(std::u16string(u"text\0", 5)));
  key.SetValue(u"Count", 4, Bytes({0x2a, 0, 0, 0}));
  key.SetValue(u"Blob", 3, Bytes({0xde, 0xad}));
  key.SetValue(u"Big", 11, Bytes({1, 0, 0, 0, 0, 0, 0, 0}));
  // The round trip would accept any spelling that reader and writer agree on; this fixes the exact
  // text. Values keep the order they were set in, and a key without values still gets its section.
  EXPECT_EQ(FormatRegistryText(root, kRoot),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Zun]\n"
            "\"Name\"=\"text\"\n"
            "\"Count\"=dword:0000002a\n"
            "\"Blob\"=hex:de,ad\n"
            "\"Big\"=hex(b):01,00,00,00,00,00,00,00\n"
            "\n");
}

// Damaged copies of a valid file (bytes flipped, cut short) are either read
// or refused; nothing else may happen. Deterministic, bounded.
TEST(RegistryText, DamagedFilesAreReadOrRefusedNeverMore) {
  RegistryNode root(u"");
  RegistryNode& key = root.AddSubkey(u"A").AddSubkey(u"B");
  key.SetValue(u"s", 1, Utf16LeBytes(std::u16string(u"str\u00e9\0", 5)));
  key.SetValue(u"d", 4, Bytes({1, 2, 3, 4}));
  key.SetValue(u"h", 3, std::vector<std::uint8_t>(100, 0x5a));
  const std::string good = FormatRegistryText(root, kRoot);
  // The standard fixes the numbers mt19937 gives for a seed, and the plain % avoids the
  // distributions, whose results may differ between libraries.
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string bad = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
      bad[random() % bad.size()] = static_cast<char>(random() % 256);
    }
    // Leaves 0 to size - 1 bytes, so at least one is cut off. It comes after the flips, which need
    // a text that is not empty.
    if (round % 3 == 0) bad.resize(random() % bad.size());
    RegistryTextError error;
    auto parsed = Parse(bad, &error);
    if (parsed) {
      // Whatever was read writes out and reads back the same.
      auto again = Parse(FormatRegistryText(*parsed, kRoot));
      ASSERT_NE(again, nullptr);
      ExpectSameTree(*parsed, *again);
    } else {
      EXPECT_GT(error.line, 0u);
    }
  }
}

TEST(RegistryTree, NamesFoldCaseForTheCoveredScripts) {
  EXPECT_TRUE(SameName(u"Software", u"SOFTWARE"));
  EXPECT_TRUE(SameName(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
  // The pairs lie differently: U+0101 folds down to the even U+0100, but U+0142 to the odd U+0141,
  // so clearing the low bit would not do.
  EXPECT_TRUE(SameName(u"\u0101\u0142", u"\u0100\u0141"));
  EXPECT_TRUE(SameName(u"\u03b1\u03c2", u"\u0391\u03a3"));
  EXPECT_TRUE(SameName(u"\u0436\u0451", u"\u0416\u0401"));
  EXPECT_FALSE(SameName(u"a", u"b"));
  // Full Unicode rules give the dotless i the capital I; here they stay different names.
  EXPECT_FALSE(SameName(u"\u0131", u"I"));
  // Sorted by folded names: '_' (0x5F) sorts after the capital letters.
  EXPECT_LT(CompareNames(u"b", u"_"), 0);
  EXPECT_LT(CompareNames(u"a", u"B"), 0);
}

TEST(RegistryTree, KeyPathsSplitOnSingleBackslashes) {
  std::vector<std::u16string> names;
  EXPECT_TRUE(SplitKeyPath(u"", names));
  EXPECT_TRUE(names.empty());
  ASSERT_TRUE(SplitKeyPath(u"a\\b c\\d\\", names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b c", u"d"}));
  for (std::u16string bad : {u"\\a", u"a\\\\b", u"a\\\\", u"a\tb"}) {
    EXPECT_FALSE(SplitKeyPath(bad, names)) << std::string(bad.begin(), bad.end());
  }
  std::u16string deep;
  // Each round adds one name and the last backslash adds none, so `deep` is exactly at the limit
  // and one more k exceeds it.
  for (std::size_t i = 0; i < kMaxKeyDepth; ++i) deep += u"k\\";
  EXPECT_TRUE(SplitKeyPath(deep, names));
  EXPECT_FALSE(SplitKeyPath(deep + u"k", names));
}

}  // namespace
}  // namespace zun::platform::detail
