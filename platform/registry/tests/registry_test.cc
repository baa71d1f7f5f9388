/*
 * Drives the registry calls against real files in a temporary directory that each fixture test
 * gets for itself. Tests write through the narrow or wide calls, then read back through handles,
 * by enumeration or straight from the file's text. Setting the same directory again drops what was
 * read, which separates what is kept in memory from what the file carries. The fixture's helpers
 * record the handles they open, and these are closed before the directory is given up and deleted.
 * Locale, environment and the hidden state of the delete call belong to the whole process, so
 * tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_location.h"

namespace zun::platform {
namespace {

// Keeps the low 8 bits of each number.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// Lays the text out as UTF-16LE, low byte first: U+00E9 becomes E9 00. No NUL is added, so a
// caller that wants one stored must count it in the view; u"abc" alone gives 6 bytes.
std::vector<std::uint8_t> Wide(std::u16string_view text) {
  std::vector<std::uint8_t> out;
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// Reads the bytes unchanged. A file that cannot be opened reads as an empty string, so a check
// that some text is present fails for it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "zun_reg_XXXXXX").string();
    // mkdtemp fills in the X's inside `templ`, which is why the name is copied to dir_ only after
    // it.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    ASSERT_EQ(SetRegistryDirectory(dir_.c_str()), 0u);
  }
  void TearDown() override {
    // Results are ignored because a handle may by now belong to a deleted key. The handles go
    // first, then the directory setting, and the files last.
    for (RegistryKey key : open_) RegCloseKey(key);
    SetRegistryDirectory(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // Forgets what the layer read, as a process started afresh would.
  void Reload() { ASSERT_EQ(SetRegistryDirectory(dir_.c_str()), 0u); }

  // Uses EXPECT, since ASSERT cannot be used in a function that returns a value. A failure is
  // therefore reported while the test runs on with whatever key came back.
  RegistryKey Create(const char* path, RegistryKey parent = kHkeyCurrentUser,
                     std::uint32_t sam = kKeyAllAccess) {
    RegistryKey key{};
    EXPECT_EQ(RegCreateKeyExA(parent, path, sam, &key, nullptr), 0u) << path;
    open_.push_back(key);
    return key;
  }
  // Leaves judging the error to the caller, and records the handle only on success. A null path
  // opens `parent` itself.
  std::uint32_t Open(const char* path, RegistryKey* key, RegistryKey parent = kHkeyCurrentUser,
                     std::uint32_t sam = kKeyAllAccess) {
    const std::uint32_t error = RegOpenKeyExA(parent, path, sam, key);
    if (error == 0) open_.push_back(*key);
    return error;
  }

  // Walks the indexes up to the "no more items" answer. Any other error also ends the loop, which
  // would otherwise never stop.
  std::vector<std::string> SubkeyNames(RegistryKey key) {
    std::vector<std::string> names;
    for (std::uint32_t i = 0;; ++i) {
      char name[256];
      // Set anew on each turn: the call takes the room including the NUL and replaces it with the
      // length without it.
      std::uint32_t size = sizeof name;
      const std::uint32_t error = RegEnumKeyExA(key, i, name, &size);
      if (error == kErrorNoMoreItems) break;
      EXPECT_EQ(error, 0u);
      if (error != 0) break;
      EXPECT_EQ(size, std::strlen(name));
      names.push_back(name);
    }
    return names;
  }
  // Works like SubkeyNames. The buffer holds names of up to 255 bytes; a longer one is reported as
  // a failure and ends the list.
  std::vector<std::string> ValueNames(RegistryKey key) {
    std::vector<std::string> names;
    for (std::uint32_t i = 0;; ++i) {
      char name[256];
      std::uint32_t size = sizeof name;
      const std::uint32_t error = RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr);
      if (error == kErrorNoMoreItems) break;
      EXPECT_EQ(error, 0u);
      if (error != 0) break;
      names.push_back(name);
    }
    return names;
  }
  std::uint32_t SetDword(RegistryKey key, const char* name, std::uint32_t value) {
    return RegSetValueExA(key, name, kRegDword, reinterpret_cast<const std::uint8_t*>(&value), 4);
  }
  std::uint32_t GetDword(RegistryKey key, const char* name, std::uint32_t* value) {
    std::uint32_t size = 4;
    return RegQueryValueExA(key, name, nullptr, reinterpret_cast<std::uint8_t*>(value), &size);
  }

  std::string dir_;
  // Handles for TearDown to close. A test that closes one of them itself takes it out.
  std::vector<RegistryKey> open_;
};

TEST_F(RegistryTest, KeyNamesIgnoreCaseAndKeepTheirs) {
  std::uint32_t disposition = 0;
  RegistryKey key{};
  ASSERT_EQ(
      RegCreateKeyExA(kHkeyCurrentUser, "Software\\MixedCase", kKeyAllAccess, &key, &disposition),
      0u);
  open_.push_back(key);
  // The disposition tells creating from opening: the second call differs only in case and must
  // find the key of the first.
  EXPECT_EQ(disposition, kRegCreatedNewKey);
  RegistryKey again{};
  ASSERT_EQ(
      RegCreateKeyExA(kHkeyCurrentUser, "SOFTWARE\\mixedcase", kKeyAllAccess, &again, &disposition),
      0u);
  open_.push_back(again);
  EXPECT_EQ(disposition, kRegOpenedExistingKey);
  RegistryKey opened{};
  // Also covers the single trailing backslash that a path may have.
  ASSERT_EQ(Open("software\\MIXEDCASE\\", &opened), 0u);

  // One key behind all three handles, named as first created.
  ASSERT_EQ(SetDword(key, "Value", 7), 0u);
  std::uint32_t value = 0;
  ASSERT_EQ(GetDword(opened, "VALUE", &value), 0u);
  EXPECT_EQ(value, 7u);
  RegistryKey software{};
  ASSERT_EQ(Open("Software", &software), 0u);
  // The later spellings must neither add a second key nor rename the first.
  EXPECT_EQ(SubkeyNames(software), std::vector<std::string>{"MixedCase"});
  EXPECT_EQ(ValueNames(opened), std::vector<std::string>{"Value"});
}

TEST_F(RegistryTest, SubkeysSortWithoutCaseAndValuesKeepTheirOrderAcrossReloads) {
  RegistryKey key = Create("Order");
  // "_under" shows which way case is folded. In upper case the letters end at 0x5A and '_' is
  // 0x5F, so it sorts last; folded to lower case it would come first.
  for (const char* name : {"delta", "Bravo", "alpha", "Charlie", "_under"}) Create(name, key);
  for (const char* name : {"zeta", "Alpha", "mu"}) ASSERT_EQ(SetDword(key, name, 1), 0u);
  ASSERT_EQ(SetDword(key, "ALPHA", 2), 0u);  // replaced in place, name kept

  const std::vector<std::string> subkeys = {"alpha", "Bravo", "Charlie", "delta", "_under"};
  const std::vector<std::string> values = {"zeta", "Alpha", "mu"};
  // Subkeys come out sorted whatever order they were created in, while values stay in the order
  // they were first set.
  EXPECT_EQ(SubkeyNames(key), subkeys);
  EXPECT_EQ(ValueNames(key), values);

  // From here the order has to come from the file, not from the tree built above.
  Reload();
  RegistryKey fresh{};
  ASSERT_EQ(Open("order", &fresh), 0u);
  EXPECT_EQ(SubkeyNames(fresh), subkeys);
  EXPECT_EQ(ValueNames(fresh), values);
  std::uint32_t value = 0;
  ASSERT_EQ(GetDword(fresh, "alpha", &value), 0u);
  EXPECT_EQ(value, 2u);
}

// Each type keeps its exact bytes, in memory and through the file.
TEST_F(RegistryTest, ValuesKeepTypeAndRawBytes) {
  // Strings holding a NUL are given with their length, as a plain literal would end at the first
  // one. The first case has 9 units: five for "text ", one for U+00E9, two for the surrogate pair
  // and the NUL, so 18 bytes. Others break the usual form of their type on purpose: an odd byte
  // count, a lone surrogate, a two-byte dword. The last name needs quoting in the file.
  const struct {
    const char16_t* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {u"sz", kRegSz, Wide(std::u16string(u"text \u00e9\U0001F600\0", 9))},
      {u"sz without NUL", kRegSz, Wide(u"abc")},
      {u"sz odd", kRegSz, Bytes({0x41, 0x00, 0x42})},
      {u"sz inner NUL", kRegSz, Wide(std::u16string(u"a\0b\0", 4))},
      {u"sz lone surrogate", kRegSz, Wide(std::u16string(u"\xdc00\n\0", 3))},
      {u"expand", kRegExpandSz, Wide(std::u16string(u"%HOME%\\x\0", 9))},
      {u"multi", kRegMultiSz, Wide(std::u16string(u"one\0two\0\0", 9))},
      {u"dword", kRegDword, Bytes({0xff, 0xff, 0xff, 0xff})},
      {u"dword short", kRegDword, Bytes({1, 2})},
      {u"qword", kRegQword, Bytes({1, 2, 3, 4, 5, 6, 7, 0x80})},
      {u"binary", kRegBinary, Bytes({0, 1, 0xfe, 0xff})},
      {u"binary empty", kRegBinary, {}},
      {u"none", kRegNone, {}},
      {u"none with bytes", kRegNone, Bytes({7})},
      {u"big endian", kRegDwordBigEndian, Bytes({0, 0, 0, 1})},
      {u"", kRegSz, Wide(std::u16string(u"default\0", 8))},
      {u"name \"quoted\" \\ [x] =\n", kRegDword, Bytes({1, 0, 0, 0})},
  };
  RegistryKey key = Create("Types");
  for (const auto& c : cases) {
    // The wide call is used for strings too, because the narrow one converts text and the test is
    // about exact bytes.
    ASSERT_EQ(RegSetValueExW(key, c.name, c.type, c.data.data(),
                             static_cast<std::uint32_t>(c.data.size())),
              0u);
  }
  // The first pass reads through the handle that wrote the values, the second through a new handle
  // after the files were read again.
  for (int pass = 0; pass < 2; ++pass) {
    RegistryKey read = key;
    if (pass == 1) {
      Reload();
      ASSERT_EQ(Open("Types", &read), 0u);
    }
    for (const auto& c : cases) {
      // Starts at a number that no case uses, so a type left unwritten shows.
      std::uint32_t type = 99;
      std::uint8_t buffer[64] = {};
      // Room on the way in, length on the way out. The longest case takes 18 bytes, and an empty
      // one must set this to 0.
      std::uint32_t size = sizeof buffer;
      ASSERT_EQ(RegQueryValueExW(read, c.name, &type, buffer, &size), 0u) << pass;
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + size), c.data) << pass;
    }
  }
}

TEST_F(RegistryTest, NarrowAndWideFormsAndTheirSizes) {
  RegistryKey key = Create("Forms");
  // The 4 counts the NUL, which is stored as part of the value.
  ASSERT_EQ(RegSetValueExA(key, "s", kRegSz, reinterpret_cast<const std::uint8_t*>("abc"), 4), 0u);

  // Stored as UTF-16LE: the wide form has 8 bytes, the narrow one 4.
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // Without a buffer the call only reports the size, and that is a success, not "more data". Four
  // units take 8 bytes.
  ASSERT_EQ(RegQueryValueExW(key, u"s", &type, nullptr, &size), 0u);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(size, 8u);
  ASSERT_EQ(RegQueryValueExA(key, "s", &type, nullptr, &size), 0u);
  EXPECT_EQ(size, 4u);

  // Too small: 234 with the size needed, the buffer untouched.
  char narrow[4] = {'x', 'x', 'x', 'x'};
  size = 3;
  EXPECT_EQ(RegQueryValueExA(key, "s", nullptr, reinterpret_cast<std::uint8_t*>(narrow), &size),
            kErrorMoreData);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(narrow[0], 'x');
  // The error is both returned and left as the thread's last error.
  EXPECT_EQ(GetLastError(), kErrorMoreData);
  size = 4;
  ASSERT_EQ(RegQueryValueExA(key, "s", nullptr, reinterpret_cast<std::uint8_t*>(narrow), &size),
            0u);
  EXPECT_STREQ(narrow, "abc");
  std::uint8_t wide[8];
  size = 7;
  EXPECT_EQ(RegQueryValueExW(key, u"s", nullptr, wide, &size), kErrorMoreData);
  EXPECT_EQ(size, 8u);
  // `size` still holds the 8 that the refused call reported, which is exactly the room needed.
  ASSERT_EQ(RegQueryValueExW(key, u"s", nullptr, wide, &size), 0u);
  EXPECT_EQ(std::vector<std::uint8_t>(wide, wide + 8), Wide(std::u16string(u"abc\0", 4)));

  // A wide string written is read narrow, and the other way.
  const std::vector<std::uint8_t> w = Wide(std::u16string(u"wide\0", 5));
  // Ten bytes go in as UTF-16, and the narrow read below gets five, NUL included.
  ASSERT_EQ(RegSetValueExW(key, u"w", kRegSz, w.data(), static_cast<std::uint32_t>(w.size())), 0u);
  char text[16];
  size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(key, "w", nullptr, reinterpret_cast<std::uint8_t*>(text), &size), 0u);
  EXPECT_EQ(size, 5u);
  EXPECT_STREQ(text, "wide");

  // Other types go through the narrow calls as raw bytes.
  ASSERT_EQ(SetDword(key, "d", 0x01020304), 0u);
  std::uint8_t raw[4];
  size = 4;
  ASSERT_EQ(RegQueryValueExW(key, u"d", &type, raw, &size), 0u);
  EXPECT_EQ(type, kRegDword);
  // The low byte comes first, so 0x01020304 reads as 4, 3, 2, 1.
  EXPECT_EQ(std::vector<std::uint8_t>(raw, raw + 4), Bytes({4, 3, 2, 1}));

  // Enumeration gives the narrow form, and reports the size it needs.
  char name[8];
  std::uint32_t name_size = sizeof name;
  std::uint8_t data[2];
  size = sizeof data;
  // The name would fit, but the data needs 4 bytes and has room for 2. Only the data size is
  // updated; name_size stays at 8 and can serve for the next call.
  EXPECT_EQ(RegEnumValueA(key, 0, name, &name_size, &type, data, &size), kErrorMoreData);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(name_size, sizeof name);
  std::uint8_t enough[4];
  size = sizeof enough;
  ASSERT_EQ(RegEnumValueA(key, 0, name, &name_size, &type, enough, &size), 0u);
  EXPECT_STREQ(name, "s");
  // The name's length leaves out its NUL, while the data size of 4 includes the one stored with
  // the string.
  EXPECT_EQ(name_size, 1u);
  EXPECT_EQ(size, 4u);
  EXPECT_STREQ(reinterpret_cast<char*>(enough), "abc");

  // Missing values and bad arguments.
  EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr), kErrorFileNotFound);
  // A buffer without a size is refused, as the call could not know how much fits.
  EXPECT_EQ(RegQueryValueExA(key, "s", nullptr, raw, nullptr), kErrorInvalidParameter);
  // Null data is accepted only together with a size of 0, which stores an empty value.
  EXPECT_EQ(RegSetValueExA(key, "x", kRegBinary, nullptr, 1), kErrorInvalidParameter);
  EXPECT_EQ(RegSetValueExA(key, "x", kRegBinary, nullptr, 0), 0u);
}

TEST_F(RegistryTest, NarrowCallsUseTheProcessEncoding) {
  // Passing null only asks for the current locale. The answer is copied because a later setlocale
  // may overwrite the string it points to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  // The two bytes C3 A9 are one character under UTF-8, so the key name has four units, not five.
  RegistryKey key = Create("Caf\xC3\xA9");  // "Café"
  const char text[] = "\xC3\xA9t\xC3\xA9";  // "été"
  ASSERT_EQ(RegSetValueExA(key, "\xC3\xA9", kRegSz, reinterpret_cast<const std::uint8_t*>(text),
                           sizeof text),
            0u);
  std::uint8_t wide[16];
  std::uint32_t size = sizeof wide;
  ASSERT_EQ(RegQueryValueExW(key, u"\u00c9", nullptr, wide, &size), 0u);  // case folded
  // The six narrow bytes, NUL included, became four units. The text keeps its lower case, since
  // folding applies to names and not to data.
  EXPECT_EQ(std::vector<std::uint8_t>(wide, wide + size),
            Wide(std::u16string(u"\u00e9t\u00e9\0", 4)));
  RegistryKey upper{};
  EXPECT_EQ(Open("CAF\xC3\x89", &upper), 0u);
  // C3 opens a two-byte sequence that the string ends before completing, so the path cannot be
  // decoded and is refused.
  EXPECT_EQ(RegCreateKeyExA(kHkeyCurrentUser, "bad\xC3", kKeyAllAccess, &upper, nullptr),
            kErrorInvalidParameter);

  // In the C locale (ASCII) what it cannot show comes out as '?'.
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  char out[16];
  RegistryKey root_key{};
  ASSERT_EQ(Open(nullptr, &root_key), 0u);
  // One '?' for each character that cannot be shown, not for each byte of its UTF-8 form.
  EXPECT_EQ(SubkeyNames(root_key), std::vector<std::string>{"Caf?"});
  std::uint32_t name_size = sizeof out;
  size = sizeof wide;
  // `wide` serves here as a plain byte buffer for the narrow form of the data.
  ASSERT_EQ(RegEnumValueA(key, 0, out, &name_size, nullptr, wide, &size), 0u);
  EXPECT_STREQ(out, "?");
  EXPECT_STREQ(reinterpret_cast<char*>(wide), "?t?");
  // The locale holds for the whole process, so later tests would otherwise run under "C".
  std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(RegistryTest, KeysWithSubkeysCannotBeDeletedAndDeletedKeysAnswer1018) {
  RegistryKey parent = Create("Parent");
  RegistryKey child = Create("Parent\\Child");
  ASSERT_EQ(SetDword(child, "v", 1), 0u);

  // A key that still has subkeys is refused rather than deleted along with them.
  EXPECT_EQ(RegDeleteKeyA(kHkeyCurrentUser, "Parent"), kErrorAccessDenied);
  EXPECT_EQ(RegDeleteKeyA(kHkeyCurrentUser, "Parent\\Missing"), kErrorFileNotFound);
  // An empty path would mean the root itself, which cannot be deleted this way.
  EXPECT_EQ(RegDeleteKeyA(kHkeyCurrentUser, ""), kErrorInvalidParameter);
  // The path is taken from the open handle, and its case does not matter.
  ASSERT_EQ(RegDeleteKeyA(parent, "child"), 0u);

  // The handle stays open but its key is gone, even once one of that name
  // exists again.
  std::uint32_t value = 0;
  // The handle is bound to the key's id and not to its path, so reading, writing, querying and
  // creating below it all give the same answer.
  EXPECT_EQ(GetDword(child, "v", &value), kErrorKeyDeleted);
  EXPECT_EQ(SetDword(child, "v", 2), kErrorKeyDeleted);
  RegistryKeyInfo info;
  EXPECT_EQ(RegQueryInfoKeyA(child, &info), kErrorKeyDeleted);
  RegistryKey below{};
  EXPECT_EQ(RegCreateKeyExA(child, "x", kKeyAllAccess, &below, nullptr), kErrorKeyDeleted);
  // The new key has the same path but a fresh id, so it starts without values and the old handle
  // does not come back to life.
  RegistryKey recreated = Create("Parent\\Child");
  EXPECT_EQ(GetDword(recreated, "v", &value), kErrorFileNotFound);  // values went with the key
  EXPECT_EQ(GetDword(child, "v", &value), kErrorKeyDeleted);
  EXPECT_EQ(RegCloseKey(child), 0u);
  // A deleted key does not invalidate the handle, but closing does: the first close succeeds and
  // the second finds no handle.
  EXPECT_EQ(RegCloseKey(child), kErrorInvalidHandle);
  // Already closed, so TearDown must not close it again.
  open_.erase(std::find(open_.begin(), open_.end(), child));

  // Deleted from the bottom up, as the parent is refused while it has a child.
  ASSERT_EQ(RegDeleteKeyA(kHkeyCurrentUser, "Parent\\Child"), 0u);
  ASSERT_EQ(RegDeleteKeyA(kHkeyCurrentUser, "Parent"), 0u);
  EXPECT_EQ(GetDword(parent, "v", &value), kErrorKeyDeleted);
  EXPECT_EQ(SubkeyNames(kHkeyCurrentUser), std::vector<std::string>{});
}

TEST_F(RegistryTest, EnumerationEndsWith259AndShortBuffersWith234) {
  RegistryKey key = Create("Enum");
  Create("LongerName", key);
  ASSERT_EQ(SetDword(key, "v", 1), 0u);
  char name[16];
  std::uint32_t size = sizeof name;
  // There is one subkey and one value, so index 1 is the first past the end for both.
  EXPECT_EQ(RegEnumKeyExA(key, 1, name, &size), kErrorNoMoreItems);
  EXPECT_EQ(RegEnumValueA(key, 1, name, &size, nullptr, nullptr, nullptr), kErrorNoMoreItems);
  size = 10;  // "LongerName" needs 11 with its NUL
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &size), kErrorMoreData);
  // A name that does not fit leaves the size as passed in. This differs from value data, where the
  // needed size is reported.
  EXPECT_EQ(size, 10u);
  size = 11;
  ASSERT_EQ(RegEnumKeyExA(key, 0, name, &size), 0u);
  // 11 goes in as room with the NUL, 10 comes out as length without it.
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(RegEnumKeyExA(key, 0, nullptr, &size), kErrorInvalidParameter);

  RegistryKeyInfo info;
  ASSERT_EQ(RegQueryInfoKeyA(key, &info), 0u);
  EXPECT_EQ(info.sub_keys, 1u);
  // The longest lengths are given without a NUL, so a caller sizing a buffer from them has to add
  // one.
  EXPECT_EQ(info.max_sub_key_length, 10u);
  EXPECT_EQ(info.values, 1u);
  EXPECT_EQ(info.max_value_name_length, 1u);
  EXPECT_EQ(info.max_value_size, 4u);
}

TEST_F(RegistryTest, NameLengthLimits) {
  const std::string key255(255, 'k');
  RegistryKey key = Create(key255.c_str());
  RegistryKey refused{};
  // One unit above the limit. Opening gives the same answer as creating, rather than "not found".
  EXPECT_EQ(RegCreateKeyExA(kHkeyCurrentUser, std::string(256, 'k').c_str(), kKeyAllAccess,
                            &refused, nullptr),
            kErrorInvalidParameter);
  EXPECT_EQ(refused, kNullRegistryKey);
  EXPECT_EQ(RegOpenKeyExA(kHkeyCurrentUser, std::string(256, 'k').c_str(), kKeyAllAccess, &refused),
            kErrorInvalidParameter);
  // In turn: a leading backslash, a doubled one, and a tab, which is a control character below
  // 0x20.
  for (const char* path : {"\\lead", "a\\\\b", "tab\there"}) {
    EXPECT_EQ(RegCreateKeyExA(kHkeyCurrentUser, path, kKeyAllAccess, &refused, nullptr),
              kErrorInvalidParameter)
        << path;
  }

  const std::string value16383(16383, 'v');
  EXPECT_EQ(SetDword(key, value16383.c_str(), 1), 0u);
  EXPECT_EQ(SetDword(key, std::string(16384, 'v').c_str(), 1), kErrorInvalidParameter);
  std::uint32_t value = 0;
  // A name too long to exist is a bad argument even when only reading, not a missing value.
  EXPECT_EQ(GetDword(key, std::string(16384, 'v').c_str(), &value), kErrorInvalidParameter);
  // One byte above the limit of 1,048,576. The second call passes the same buffer with a size one
  // smaller and is accepted.
  std::vector<std::uint8_t> big(1024 * 1024 + 1);
  EXPECT_EQ(
      RegSetValueExA(key, "big", kRegBinary, big.data(), static_cast<std::uint32_t>(big.size())),
      kErrorInvalidParameter);
  EXPECT_EQ(RegSetValueExA(key, "big", kRegBinary, big.data(),
                           static_cast<std::uint32_t>(big.size() - 1)),
            0u);

  // The long names survive the file.
  Reload();
  RegistryKey again{};
  ASSERT_EQ(Open(key255.c_str(), &again), 0u);
  ASSERT_EQ(GetDword(again, value16383.c_str(), &value), 0u);
  EXPECT_EQ(value, 1u);
  // Room for the longest value name and its NUL. That value was set first, so it is found at index
  // 0.
  std::vector<char> name(16384);
  std::uint32_t size = 16383;  // one short for the NUL
  EXPECT_EQ(RegEnumValueA(again, 0, name.data(), &size, nullptr, nullptr, nullptr), kErrorMoreData);
  size = 16384;
  EXPECT_EQ(RegEnumValueA(again, 0, name.data(), &size, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(size, 16383u);
}

TEST_F(RegistryTest, HandlesRootsAndRights) {
  RegistryKey key{};
  // A number that is neither a root nor an open handle.
  EXPECT_EQ(RegOpenKeyExA(RegistryKey{12345}, "x", kKeyAllAccess, &key), kErrorInvalidHandle);
  // This root is known but holds no keys, so creating below it fails as "not found" just as
  // opening does.
  EXPECT_EQ(RegOpenKeyExA(kHkeyPerformanceData, "x", kKeyAllAccess, &key), kErrorFileNotFound);
  EXPECT_EQ(RegCreateKeyExA(kHkeyPerformanceData, "x", kKeyAllAccess, &key, nullptr),
            kErrorFileNotFound);
  EXPECT_EQ(RegCloseKey(kHkeyPerformanceData), 0u);
  // Closing a root succeeds without effect: the same root is used again further down.
  EXPECT_EQ(RegCloseKey(kHkeyCurrentUser), 0u);
  EXPECT_EQ(RegCloseKey(RegistryKey{12345}), kErrorInvalidHandle);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_EQ(Open("Missing", &key), kErrorFileNotFound);
  // A failed open leaves the null key in the output.
  EXPECT_EQ(key, kNullRegistryKey);
  EXPECT_EQ(RegOpenKeyExA(kHkeyCurrentUser, "x", kKeyAllAccess, nullptr), kErrorInvalidParameter);

  // Every root has keys of its own, in a file of its own.
  for (RegistryKey root :
       {kHkeyClassesRoot, kHkeyCurrentUser, kHkeyLocalMachine, kHkeyUsers, kHkeyCurrentConfig}) {
    Create("Software\\Zun", root);
  }
  for (const char* file : {"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_USER.reg",
                           "HKEY_LOCAL_MACHINE.reg", "HKEY_USERS.reg", "HKEY_CURRENT_CONFIG.reg"}) {
    // Looks for the end of a section header, so the file must exist and hold the key created under
    // its own root.
    EXPECT_NE(ReadFile(dir_ + "/" + file).find("\\Software\\Zun]"), std::string::npos) << file;
  }

  // Rights: a read handle may not change anything.
  RegistryKey read_only = Create("Software\\Zun", kHkeyCurrentUser, kKeyRead);
  EXPECT_EQ(SetDword(read_only, "v", 1), kErrorAccessDenied);
  EXPECT_EQ(RegCreateKeyExA(read_only, "new", kKeyAllAccess, &key, nullptr), kErrorAccessDenied);
  RegistryKey write_only = Create("Software\\Zun", kHkeyCurrentUser, kKeyWrite);
  EXPECT_EQ(SetDword(write_only, "v", 1), 0u);
  std::uint32_t value = 0;
  // Write access does not include reading.
  EXPECT_EQ(GetDword(write_only, "v", &value), kErrorAccessDenied);
  // The read-only handle sees what the write-only one stored.
  ASSERT_EQ(GetDword(read_only, "v", &value), 0u);
  RegistryKey generic = Create("Software\\Zun", kHkeyCurrentUser, kGenericRead);
  EXPECT_EQ(GetDword(generic, "v", &value), 0u);
}

TEST_F(RegistryTest, TheViewsAreTwoTrees) {
  RegistryKey wide64 = Create("Software\\View", kHkeyLocalMachine, kKeyAllAccess | kKeyWow64_64Key);
  ASSERT_EQ(SetDword(wide64, "which", 64), 0u);
  // No view flag is given, and the checks below show that this means the 32-bit tree.
  RegistryKey plain = Create("Software\\View", kHkeyLocalMachine, kKeyAllAccess);
  ASSERT_EQ(SetDword(plain, "which", 32), 0u);
  RegistryKey wow32{};
  ASSERT_EQ(Open("Software\\View", &wow32, kHkeyLocalMachine, kKeyAllAccess | kKeyWow64_32Key), 0u);
  std::uint32_t value = 0;
  ASSERT_EQ(GetDword(wow32, "which", &value), 0u);
  // 32 here and 64 below: the plain handle and the 32-bit one share a tree, and neither write
  // touched the other view.
  EXPECT_EQ(value, 32u);
  ASSERT_EQ(GetDword(wide64, "which", &value), 0u);
  EXPECT_EQ(value, 64u);
  // Below an open key the tree is the key's own.
  RegistryKey child = Create("Child", wide64, kKeyAllAccess);
  RegistryKey found{};
  EXPECT_EQ(Open("Software\\View\\Child", &found, kHkeyLocalMachine, kKeyRead | kKeyWow64_64Key),
            0u);
  EXPECT_EQ(Open("Software\\View\\Child", &found, kHkeyLocalMachine, kKeyRead), kErrorFileNotFound);
  (void)child;

  // The two view flags contradict each other, so giving both is refused.
  EXPECT_EQ(RegOpenKeyExA(kHkeyLocalMachine, "Software",
                          kKeyAllAccess | kKeyWow64_64Key | kKeyWow64_32Key, &found),
            kErrorInvalidParameter);
  // The last argument must be 0.
  EXPECT_EQ(RegDeleteKeyExA(kHkeyLocalMachine, "Software\\View\\Child", kKeyWow64_64Key, 1),
            kErrorInvalidParameter);
  // View 0 searches the 32-bit tree, where "Child" was never created. Only the next call, naming
  // the 64-bit view, deletes it.
  EXPECT_EQ(RegDeleteKeyExA(kHkeyLocalMachine, "Software\\View\\Child", 0, 0), kErrorFileNotFound);
  EXPECT_EQ(RegDeleteKeyExA(kHkeyLocalMachine, "Software\\View\\Child", kKeyWow64_64Key, 0), 0u);
  EXPECT_EQ(ReadFile(GetRegistryFilePath(kHkeyLocalMachine, true)).find("Child"),
            std::string::npos);
  // The file writes dwords in hexadecimal: 64 is 00000040 and 32 is 00000020, each in the file of
  // its own view.
  EXPECT_NE(ReadFile(GetRegistryFilePath(kHkeyLocalMachine, true)).find("dword:00000040"),
            std::string::npos);
  EXPECT_NE(ReadFile(GetRegistryFilePath(kHkeyLocalMachine, false)).find("dword:00000020"),
            std::string::npos);
}

TEST_F(RegistryTest, TheDeleteWithViewCallIsFoundByNameAndCanBeHidden) {
  EXPECT_EQ(FindRegDeleteKeyExA("Advapi32.dll", "RegDeleteKeyExA"), &RegDeleteKeyExA);
  // The module name is compared without regard to case, the function name exactly, as the
  // lower-case spelling below shows.
  EXPECT_EQ(FindRegDeleteKeyExA("ADVAPI32.DLL", "RegDeleteKeyExA"), &RegDeleteKeyExA);
  EXPECT_EQ(FindRegDeleteKeyExA("kernel32.dll", "RegDeleteKeyExA"), nullptr);
  // Both failures return null, and the last error tells an unknown module from an unknown
  // function.
  EXPECT_EQ(GetLastError(), kErrorModNotFound);
  EXPECT_EQ(FindRegDeleteKeyExA("Advapi32.dll", "regdeletekeyexa"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorProcNotFound);
  // Returns the state before the call, hence false here and true when it is switched back below.
  EXPECT_FALSE(SetRegDeleteKeyExAHidden(true));
  EXPECT_EQ(FindRegDeleteKeyExA("Advapi32.dll", "RegDeleteKeyExA"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorProcNotFound);
  EXPECT_TRUE(SetRegDeleteKeyExAHidden(false));
  RegistryKey key = Create("Gone");
  (void)key;
  const RegDeleteKeyExAFunction remove = FindRegDeleteKeyExA("Advapi32.dll", "RegDeleteKeyExA");
  ASSERT_NE(remove, nullptr);
  // The pointer found by name is called for real and deletes the key.
  EXPECT_EQ(remove(kHkeyCurrentUser, "Gone", 0, 0), 0u);
}

TEST_F(RegistryTest, ACorruptFileIsReportedAndNeverOverwritten) {
  RegistryKey key = Create("Software\\Zun");
  ASSERT_EQ(SetDword(key, "v", 1), 0u);
  const std::string path = GetRegistryFilePath(kHkeyCurrentUser, false);
  // The header line takes 37 of the 60 bytes kept, so the file still starts like a registry file.
  // The damage comes after it: text cut short, then a name whose quote is never closed.
  const std::string damaged = ReadFile(path).substr(0, 60) + "\n\"broken\n";
  {
    // Replaced the way an editor might: a new file under the name.
    std::ofstream(path + ".new", std::ios::binary) << damaged;
    std::filesystem::rename(path + ".new", path);
  }
  std::uint32_t value = 0;
  // The handle was opened while the file was good, yet the damage shows at the next call.
  EXPECT_EQ(GetDword(key, "v", &value), kErrorRegistryCorrupt);
  EXPECT_EQ(SetDword(key, "v", 2), kErrorRegistryCorrupt);
  RegistryKey other{};
  EXPECT_EQ(RegCreateKeyExA(kHkeyCurrentUser, "Other", kKeyAllAccess, &other, nullptr),
            kErrorRegistryCorrupt);
  // The refused write and create left the damaged text byte for byte, so it can still be repaired
  // by hand.
  EXPECT_EQ(ReadFile(path), damaged);
  // The other view and the other roots are not affected.
  EXPECT_EQ(
      RegCreateKeyExA(kHkeyCurrentUser, "Other", kKeyAllAccess | kKeyWow64_64Key, &other, nullptr),
      0u);
  open_.push_back(other);

  // Repaired (here: removed), the root works again; the old keys are gone.
  std::filesystem::remove(path);
  // A missing file reads as a root without keys, so the key behind the handle counts as deleted,
  // not as corrupt.
  EXPECT_EQ(GetDword(key, "v", &value), kErrorKeyDeleted);
  Create("Again");
  EXPECT_NE(ReadFile(path).find("[HKEY_CURRENT_USER\\Again]"), std::string::npos);
}

TEST_F(RegistryTest, AChangeReplacesTheFileAtomicallyAndLeavesNothingBehind) {
  RegistryKey key = Create("Software\\Zun");
  ASSERT_EQ(SetDword(key, "v", 1), 0u);
  const std::string path = GetRegistryFilePath(kHkeyCurrentUser, false);
  ASSERT_EQ(SetDword(key, "v", 2), 0u);
  const std::string text = ReadFile(path);
  // rfind from position 0 can match only at the start, so this checks that the file begins with
  // the header.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Zun]\n\"v\"=dword:00000002\n"),
            std::string::npos);
  // The new text is written beside the file under this name and must be gone after the change. The
  // lock file stays.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_TRUE(std::filesystem::exists(path + ".lock"));

  // An edit by another program is seen at the next call.
  std::string edited = text;
  // The first 00000002 in the text is the value of "v"; 0000000c is 12.
  edited.replace(edited.find("00000002"), 8, "0000000c");
  std::ofstream(path + ".new", std::ios::binary) << edited;
  std::filesystem::rename(path + ".new", path);
  std::uint32_t value = 0;
  ASSERT_EQ(GetDword(key, "v", &value), 0u);  // the handle survives the reload
  EXPECT_EQ(value, 12u);
}

TEST_F(RegistryTest, AFailedWriteChangesNeitherTheFileNorTheKeys) {
  RegistryKey key = Create("Software\\Zun");
  ASSERT_EQ(SetDword(key, "v", 1), 0u);
  const std::string path = GetRegistryFilePath(kHkeyCurrentUser, false);
  const std::string before = ReadFile(path);
  // A directory where the new file must be written: the write fails even
  // for root.
  std::filesystem::create_directory(path + ".tmp");
  // The new text cannot be written where a directory has the name, so the change is refused before
  // the real file is touched.
  EXPECT_EQ(SetDword(key, "v", 2), kErrorAccessDenied);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  RegistryKey created{};
  EXPECT_EQ(RegCreateKeyExA(key, "New", kKeyAllAccess, &created, nullptr), kErrorAccessDenied);
  EXPECT_EQ(ReadFile(path), before);
  std::uint32_t value = 0;
  // The value in memory must also still be 1, otherwise this process would see a change that no
  // other one can.
  ASSERT_EQ(GetDword(key, "v", &value), 0u);
  EXPECT_EQ(value, 1u);
  // The subkey whose creation failed must not linger in memory either.
  EXPECT_EQ(Open("Software\\Zun\\New", &created), kErrorFileNotFound);

  // With the obstacle gone the same handle writes again, so a failed write leaves no lasting
  // state.
  std::filesystem::remove(path + ".tmp");
  ASSERT_EQ(SetDword(key, "v", 2), 0u);
  ASSERT_EQ(GetDword(key, "v", &value), 0u);
  EXPECT_EQ(value, 2u);
}

TEST(RegistryLocation, DefaultsToTheUsersConfigDirectory) {
  const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
  // Copied because the setenv calls below may invalidate what getenv returned. Later the pointer
  // is only compared with null.
  const std::string xdg = saved_xdg ? saved_xdg : "";
  const char* saved_home = std::getenv("HOME");
  const std::string home = saved_home ? saved_home : "";
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", "/tmp/zun-xdg", 1), 0);
  // Null selects the default, which is worked out from the environment. It is called again after
  // the variables change below.
  ASSERT_EQ(SetRegistryDirectory(nullptr), 0u);
  EXPECT_EQ(GetRegistryDirectory(kHkeyCurrentUser), "/tmp/zun-xdg/zun/registry");
  // True asks for the 64-bit view, which adds ".64" to the file name.
  EXPECT_EQ(GetRegistryFilePath(kHkeyLocalMachine, true),
            "/tmp/zun-xdg/zun/registry/HKEY_LOCAL_MACHINE.64.reg");
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", "relative", 1), 0);  // not absolute: ignored
  ASSERT_EQ(::setenv("HOME", "/home/someone", 1), 0);
  ASSERT_EQ(SetRegistryDirectory(nullptr), 0u);
  EXPECT_EQ(GetRegistryDirectory(kHkeyUsers), "/home/someone/.config/zun/registry");

  ASSERT_EQ(SetRegistryRootDirectory(kHkeyLocalMachine, "/etc/zun-test"), 0u);
  // A directory set for one root wins for that root alone; the others keep the default.
  EXPECT_EQ(GetRegistryDirectory(kHkeyLocalMachine), "/etc/zun-test");
  EXPECT_EQ(GetRegistryDirectory(kHkeyCurrentUser), "/home/someone/.config/zun/registry");
  EXPECT_EQ(SetRegistryRootDirectory(kHkeyPerformanceData, "/x"), kErrorInvalidParameter);
  // A root without a file has no directory to report, so the answer is empty.
  EXPECT_EQ(GetRegistryDirectory(kHkeyPerformanceData), "");
  for (const auto& [name, was_set, value] :
       {std::tuple{"XDG_CONFIG_HOME", saved_xdg != nullptr, xdg},
        std::tuple{"HOME", saved_home != nullptr, home}}) {
    // A variable that was not set is removed again rather than set to an empty string, which is
    // not the same thing.
    if (was_set) {
      ::setenv(name, value.c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Drops the directory set for one root above, now that the environment is restored.
  SetRegistryDirectory(nullptr);
}

}  // namespace
}  // namespace zun::platform
