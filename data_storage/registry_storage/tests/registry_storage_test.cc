/*
 * Checks storage nodes kept in the registry against what actually lands there. The fixture points
 * the platform registry at a temporary directory, opens one key through the factory as `root_` and
 * the same key through the plain registry calls as `raw_`, so a test can write by one road and
 * inspect by the other. From there the tests go through single values, formatters, child nodes,
 * path parsing and views, and end with whole records passed through the storage serializer, once
 * across two processes. Tear-down counts what is left in the locator, so a test that keeps a node
 * or factory reference fails there.
 */
#include "data_storage/registry_storage/registry_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data_storage/registry_storage/registry_path.h"
#include "data_storage/registry_storage/registry_storage_factory.h"
#include "data_storage/storage_serializer/storage_serializer.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_location.h"
#include "platform/thread/thread_id.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/describe.h"

namespace zun::data_storage {

// A settings record as components keep them.
struct ProbeOptions {
  // The seven members cover different storage kinds: text, signed, floating, flag, full-range
  // unsigned, raw bytes and a sequence. A member added here also needs an entry in the field list
  // below and a non-default value in `SampleOptions`, or the record tests say nothing useful about
  // it.
  wstring_t title;
  std::int32_t count = 0;
  double ratio = 0;
  bool enabled = false;
  std::uint64_t big = 0;
  ByteVector blob;
  std::vector<std::uint32_t> numbers;
  // Compares member by member, `ratio` included, without tolerance. A record that went through
  // text with too few digits would therefore come back unequal.
  friend bool operator==(const ProbeOptions&, const ProbeOptions&) = default;
};
ZUN_DECLARE_SERIALIZABLE(ProbeOptions, 0x5e770101)
ZUN_DEFINE_SERIALIZABLE(ProbeOptions, ZUN_FIELD(ProbeOptions, title),
                        ZUN_FIELD(ProbeOptions, count), ZUN_FIELD(ProbeOptions, ratio),
                        ZUN_FIELD(ProbeOptions, enabled), ZUN_FIELD(ProbeOptions, big),
                        ZUN_FIELD(ProbeOptions, blob), ZUN_FIELD(ProbeOptions, numbers))

namespace {

namespace tags = variant_tags;
namespace reg = platform;
using Node = InterfacePtr<IStorageNode>;

// Both constants name the same key: `kPath` is for the factory, which parses the root name, and
// `kSubKey` is for the plain calls, which take the root as a handle. They must change together,
// along with the paths spelled out in the `KeyExists` checks.
constexpr char kPath[] = "hkcu\\Software\\ZunTest";
constexpr char kSubKey[] = "Software\\ZunTest";

// Builds a record from `scale` alone, so two processes can agree on the contents by sharing one
// number. With 3 the count is -21, the blob is 00 ff 03 and the numbers are 1, 2, 3. The blob
// takes only the low byte of `scale`.
ProbeOptions SampleOptions(int scale) {
  ProbeOptions o;
  // The euro sign lies outside ASCII, so the title survives only if the text keeps its wide form
  // or is converted without loss.
  o.title = wstring_t(u"Euro \u20ac, scale");
  o.count = -7 * scale;
  o.ratio = 1.0 / 3.0 + scale;
  o.enabled = true;
  // Close to the top of the unsigned range: 3 gives 0xfffffffffffffffc, which a signed 64-bit
  // reading would turn into -4.
  o.big = ~std::uint64_t{0} - static_cast<std::uint64_t>(scale);
  // The leading zero byte would end the data at once if the blob were handled as zero-terminated
  // text.
  o.blob = ByteVector{0x00, 0xff, static_cast<std::uint8_t>(scale)};
  o.numbers = {1, 2, static_cast<std::uint32_t>(scale)};
  return o;
}

// Equal tags and equal values, for the kinds the registry holds.
bool SameValue(const Variant& a, const Variant& b) {
  // Tags come first, so an int32 1 and a uint32 1 differ. It also lets the switch on one tag read
  // both variants by the same kind.
  if (a.tag() != b.tag()) return false;
  // `Get` is called on non-const variants here, while the test tables are const. The casts serve
  // reading only.
  auto& x = const_cast<Variant&>(a);
  auto& y = const_cast<Variant&>(b);
  switch (a.tag()) {
    case tags::kEmpty:
      return true;
    case tags::kBool:
      return *x.Get<tags::kBool>() == *y.Get<tags::kBool>();
    case tags::kInt8:
      return *x.Get<tags::kInt8>() == *y.Get<tags::kInt8>();
    case tags::kInt16:
      return *x.Get<tags::kInt16>() == *y.Get<tags::kInt16>();
    case tags::kInt32:
      return *x.Get<tags::kInt32>() == *y.Get<tags::kInt32>();
    case tags::kInt64:
      return *x.Get<tags::kInt64>() == *y.Get<tags::kInt64>();
    case tags::kUInt8:
      return *x.Get<tags::kUInt8>() == *y.Get<tags::kUInt8>();
    case tags::kUInt16:
      return *x.Get<tags::kUInt16>() == *y.Get<tags::kUInt16>();
    case tags::kUInt32:
      return *x.Get<tags::kUInt32>() == *y.Get<tags::kUInt32>();
    case tags::kUInt64:
      return *x.Get<tags::kUInt64>() == *y.Get<tags::kUInt64>();
    case tags::kDouble:
      return *x.Get<tags::kDouble>() == *y.Get<tags::kDouble>();
    case tags::kDateTime:
      return *x.Get<tags::kDateTime>() == *y.Get<tags::kDateTime>();
    case tags::kString:
      return x.Get<tags::kString>()->view() == y.Get<tags::kString>()->view();
    case tags::kWideString:
      return x.Get<tags::kWideString>()->view() == y.Get<tags::kWideString>()->view();
    case tags::kByteVector:
      return *x.Get<tags::kByteVector>() == *y.Get<tags::kByteVector>();
    // Kinds without a case, such as null, byte ranges and references, compare unequal even to
    // themselves. A table entry that expects one of them needs its own case first.
    default:
      return false;
  }
}

// Makes the request for a typed read: the tag says which kind is wanted. A default-constructed
// `Variant` asks for something else, the natural kind of the stored type. The refusal tests also
// use this to get null and interface variants.
Variant Empty(std::uint32_t tag) {
  Variant v;
  v.Reset(tag);
  return v;
}

// Copies the double in the machine's own byte order, which is the form the storage is expected to
// put into REG_BINARY. On a little-endian machine 1.0 gives 00 00 00 00 00 00 f0 3f.
ByteVector DoubleBytes(double d) {
  ByteVector bytes(8);
  std::memcpy(bytes.data(), &d, 8);
  return bytes;
}

// Gives each test an empty registry of its own with one key already created. Nodes and factories
// that a test holds as locals are gone before `TearDown` runs, so its leak counts see only what
// was really left behind.
class RegistryStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate
    // directories. The id also ties the registry to this process, which matters to the death test
    // at the end.
    dir_ = std::filesystem::temp_directory_path() /
           ("registry_storage_test_" + std::to_string(platform::GetCurrentProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended early may have left a directory of the same name, whose keys and values
    // would upset the counts.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The redirection must come before the first key is opened, since the later steps are meant to
    // work inside this directory.
    ASSERT_EQ(reg::SetRegistryDirectory(dir_.string().c_str()), 0u);
    RegistryStorageFactory* factory = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &factory), results::kOk);
    // `Adopt` takes over the reference that `CreateObject` handed out; adding another one would
    // leave the object alive at the count in `TearDown`.
    factory_ = InterfacePtr<RegistryStorageFactory>::Adopt(factory);
    ASSERT_EQ(factory_->Open(kPath, root_.Out(), true), results::kOk);
    // Opening does not create a key, so this has to follow the factory's `Open` with creation
    // turned on.
    ASSERT_EQ(reg::RegOpenKeyExA(reg::kHkeyCurrentUser, kSubKey, reg::kKeyAllAccess, &raw_), 0u);
  }
  // The order matters: the node and the factory are released before the locator is asked what is
  // outstanding, and the registry is turned away from the directory before the directory is
  // deleted.
  void TearDown() override {
    reg::RegCloseKey(raw_);
    root_.reset();
    factory_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
    reg::SetRegistryDirectory(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // The stored type and (narrow) size of value `name`.
  void Stored(const char* name, std::uint32_t* type, std::uint32_t* size) {
    *type = 0;
    *size = 0;
    // A null data pointer asks for type and size only. For text the size includes the terminator,
    // so "abc" reports 4. A failed assertion leaves just this helper; the caller goes on with the
    // zeros set above.
    ASSERT_EQ(reg::RegQueryValueExA(raw_, name, type, nullptr, size), 0u) << name;
  }
  // Stores bytes without going through the node, which allows contents that `SetValue` would not
  // produce for the kind later asked for, such as a two-byte REG_BINARY read as an int32.
  void SetRaw(const char* name, std::uint32_t type, const void* data, std::uint32_t size) {
    ASSERT_EQ(reg::RegSetValueExA(raw_, name, type, static_cast<const std::uint8_t*>(data), size),
              0u);
  }
  std::uint32_t ValuesCount(IStorageNode* node) {
    // The odd start value shows up in a comparison if the call reports success without filling in
    // the count. The check below is an EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    std::uint32_t count = 99;
    EXPECT_EQ(node->GetValuesCount(&count), results::kOk);
    return count;
  }
  // `sub_key` is relative to the current-user root, not to `root_`. `view_flag` is merged into the
  // access mask and picks the registry view to look in. Any failure to open counts as absence, not
  // just a missing key.
  bool KeyExists(const std::string& sub_key, std::uint32_t view_flag = 0) {
    reg::RegistryKey key{};
    const std::uint32_t e =
        reg::RegOpenKeyExA(reg::kHkeyCurrentUser, sub_key.c_str(), reg::kKeyRead | view_flag, &key);
    // Closed at once, so the probe leaves no handle open on a key that the test may remove next.
    if (e == 0) reg::RegCloseKey(key);
    return e == 0;
  }

  // Declared first and so destroyed last: the factory and the node below were made with this
  // locator and must go before it.
  zun::testing::TestLocator locator_;
  InterfacePtr<RegistryStorageFactory> factory_;
  Node root_;
  reg::RegistryKey raw_{};
  std::filesystem::path dir_;
};

// ---- Values ----

struct ValueCase {
  // One row drives a write and two reads. The tag of `typed` is also the tag the first read asks
  // with, so the row needs no separate field for it.
  const char* name;
  Variant written;
  std::uint32_t type;  // registry type stored
  std::uint32_t size;  // narrow size stored; 0: not checked
  Variant typed;       // read back with this tag
  Variant natural;     // read back with an empty variant
};

// Covers the stored type, the typed read and the natural read of each kind. Integers below 64 bits
// share REG_DWORD: an int8 of -1 is stored as 0xffffffff, comes back as -1 when asked for as int8,
// and as 4294967295 when the registry type decides.
TEST_F(RegistryStorageTest, EveryValueKindRoundTripsInItsRegistryForm) {
  // Both 32-bit halves are non-zero, so losing either one is noticed. The top bit is clear, so the
  // natural signed read gives the same number.
  const std::uint64_t when = 0x01dc0000'12345678ull;
  const ValueCase cases[] = {
      {"bool", Variant::Of<tags::kBool>(true), reg::kRegDword, 4, Variant::Of<tags::kBool>(true),
       Variant::Of<tags::kUInt32>(1)},
      {"int8", Variant::Of<tags::kInt8>(-1), reg::kRegDword, 4, Variant::Of<tags::kInt8>(-1),
       Variant::Of<tags::kUInt32>(0xffffffffu)},
      {"int16", Variant::Of<tags::kInt16>(-300), reg::kRegDword, 4, Variant::Of<tags::kInt16>(-300),
       Variant::Of<tags::kUInt32>(0xfffffed4u)},
      {"int32", Variant::Of<tags::kInt32>(-5), reg::kRegDword, 4, Variant::Of<tags::kInt32>(-5),
       Variant::Of<tags::kUInt32>(0xfffffffbu)},
      {"uint8", Variant::Of<tags::kUInt8>(200), reg::kRegDword, 4, Variant::Of<tags::kUInt8>(200),
       Variant::Of<tags::kUInt32>(200)},
      {"uint16", Variant::Of<tags::kUInt16>(60000), reg::kRegDword, 4,
       Variant::Of<tags::kUInt16>(60000), Variant::Of<tags::kUInt32>(60000)},
      {"uint32", Variant::Of<tags::kUInt32>(0xdeadbeefu), reg::kRegDword, 4,
       Variant::Of<tags::kUInt32>(0xdeadbeefu), Variant::Of<tags::kUInt32>(0xdeadbeefu)},
      {"int64", Variant::Of<tags::kInt64>(-2), reg::kRegQword, 8, Variant::Of<tags::kInt64>(-2),
       Variant::Of<tags::kInt64>(-2)},
      {"uint64", Variant::Of<tags::kUInt64>(~std::uint64_t{0}), reg::kRegQword, 8,
       Variant::Of<tags::kUInt64>(~std::uint64_t{0}), Variant::Of<tags::kInt64>(-1)},
      {"when", Variant::Of<tags::kDateTime>(when), reg::kRegQword, 8,
       Variant::Of<tags::kDateTime>(when), Variant::Of<tags::kInt64>(std::int64_t(when))},
      {"double", Variant::Of<tags::kDouble>(-2.5e-300), reg::kRegBinary, 8,
       Variant::Of<tags::kDouble>(-2.5e-300),
       Variant::Of<tags::kByteVector>(DoubleBytes(-2.5e-300))},
      {"narrow", Variant::Of<tags::kString>(string_t("abc")), reg::kRegSz, 4,
       Variant::Of<tags::kString>(string_t("abc")),
       Variant::Of<tags::kWideString>(wstring_t(u"abc"))},
      {"wide", Variant::Of<tags::kWideString>(wstring_t(u"h\u20acllo \U0001F600")), reg::kRegSz, 0,
       Variant::Of<tags::kWideString>(wstring_t(u"h\u20acllo \U0001F600")),
       Variant::Of<tags::kWideString>(wstring_t(u"h\u20acllo \U0001F600"))},
      {"bytes", Variant::Of<tags::kByteVector>(ByteVector{1, 2, 3}), reg::kRegBinary, 3,
       Variant::Of<tags::kByteVector>(ByteVector{1, 2, 3}),
       Variant::Of<tags::kByteVector>(ByteVector{1, 2, 3})},
      {"nobytes", Variant::Of<tags::kByteVector>(ByteVector{}), reg::kRegBinary, 0,
       Variant::Of<tags::kByteVector>(ByteVector{}), Variant::Of<tags::kByteVector>(ByteVector{})},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(root_->SetValue(c.name, c.written, nullptr), results::kOk);
    std::uint32_t type = 0, size = 0;
    Stored(c.name, &type, &size);
    EXPECT_EQ(type, c.type);
    // The wide case has 0 because its narrow length depends on how the non-ASCII characters
    // convert; its text is compared instead. The empty byte vector also has 0 and is judged by
    // reading back empty.
    if (c.size) {
      EXPECT_EQ(size, c.size);
    }
    Variant typed = Empty(c.typed.tag());
    ASSERT_EQ(root_->GetValue(c.name, &typed, nullptr), results::kOk);
    EXPECT_TRUE(SameValue(typed, c.typed));
    // An empty variant makes the stored type choose the kind, so signedness and the original width
    // are lost: the uint64 with all bits set returns as an int64 of -1.
    Variant natural;
    ASSERT_EQ(root_->GetValue(c.name, &natural, nullptr), results::kOk);
    EXPECT_TRUE(SameValue(natural, c.natural)) << std::hex << natural.tag();
  }
  // Writing a name again replaces its value, in its place.
  ASSERT_EQ(root_->SetValue("bool", Variant::Of<tags::kBool>(false), nullptr), results::kOk);
  // "bool" was written first and must still be at index 0 after the rewrite, with the total
  // unchanged. The `u` in `0u` selects the overload that takes an index; a plain 0 could also
  // stand for a null name.
  Variant back = Empty(tags::kBool);
  ASSERT_EQ(root_->GetValue(0u, &back, nullptr), results::kOk);
  EXPECT_FALSE(*back.Get<tags::kBool>());
  EXPECT_EQ(ValuesCount(root_.get()), std::size(cases));
}

TEST_F(RegistryStorageTest, ReferencesStoreAndReceiveTheValueTheyReferTo) {
  // As a REG_DWORD, -42 is 0xffffffd6. Read into the 64-bit target it becomes 4294967254, since
  // the registry type has no sign to extend.
  std::int32_t source = -42;
  ASSERT_EQ(root_->SetValue("ref", Variant::Reference<tags::kInt32>(&source), nullptr),
            results::kOk);
  std::int64_t target = 0;
  Variant into = Variant::Reference<tags::kInt64>(&target);
  ASSERT_EQ(root_->GetValue("ref", &into, nullptr), results::kOk);
  EXPECT_EQ(target, 0xffffffd6);  // a REG_DWORD widens without its sign
  // The read writes through the pointer and leaves the variant a reference; it does not turn into
  // a plain int64.
  EXPECT_EQ(into.tag(), tags::kInt64 + tags::kReference);

  // Asking for bytes hands over the stored form of the same REG_DWORD, lowest byte first:
  // 0xffffffd6 becomes d6 ff ff ff.
  ByteVector bytes;
  Variant vector_ref = Variant::MakeReference(tags::kByteVectorReference, &bytes);
  ASSERT_EQ(root_->GetValue("ref", &vector_ref, nullptr), results::kOk);
  EXPECT_EQ(bytes, (ByteVector{0xd6, 0xff, 0xff, 0xff}));
}

// `asked` gives the tag to read with and also the content before the read. In the rows that fail,
// `expected` repeats `asked`, which is how the table shows that a failed read changes nothing.
struct ReadCase {
  const char* what;
  std::uint32_t type;
  std::vector<std::uint8_t> data;
  Variant asked;  // the tag read with
  result_t result;
  Variant expected;  // the variant afterwards
};

// Counts the terminator into the data, as REG_SZ values normally do: "42" becomes three bytes.
std::vector<std::uint8_t> Text(const char* s) { return {s, s + std::strlen(s) + 1}; }
// Lays the number out lowest byte first by shifting, whatever the machine's own order: 0x105 gives
// 05 01 00 00.
std::vector<std::uint8_t> Dword(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// Conversion goes by the stored type and the asked kind. Text may have spaces around the number
// but nothing else. Binary shorter than an integer is filled up with zeros, so 05 01 reads as
// 0x105, or 261, while longer binary is refused instead of cut. The big-endian row succeeds and
// still leaves the variant empty, so a natural read that answers `kOk` need not have delivered a
// value.
TEST_F(RegistryStorageTest, TypedReadsConvertBetweenRegistryTypes) {
  const ReadCase cases[] = {
      {"text as int32", reg::kRegSz, Text("42"), Empty(tags::kInt32), results::kOk,
       Variant::Of<tags::kInt32>(42)},
      {"signed text as int64", reg::kRegSz, Text(" -17 "), Empty(tags::kInt64), results::kOk,
       Variant::Of<tags::kInt64>(-17)},
      {"text as string", reg::kRegSz, Text("42"), Empty(tags::kString), results::kOk,
       Variant::Of<tags::kString>(string_t("42"))},
      {"dword as string", reg::kRegDword, Dword(7), Empty(tags::kString), results::kOk,
       Variant::Of<tags::kString>(string_t("7"))},
      {"big dword as wide", reg::kRegDword, Dword(0xffffffffu), Empty(tags::kWideString),
       results::kOk, Variant::Of<tags::kWideString>(wstring_t(u"4294967295"))},
      {"short binary as int32",
       reg::kRegBinary,
       {5, 1},
       Empty(tags::kInt32),
       results::kOk,
       Variant::Of<tags::kInt32>(0x105)},
      {"dword as uint64", reg::kRegDword, Dword(0x80000000u), Empty(tags::kUInt64), results::kOk,
       Variant::Of<tags::kUInt64>(0x80000000u)},
      // What does not convert leaves the value as it was.
      {"word as int32", reg::kRegSz, Text("abc"), Variant::Of<tags::kInt32>(9),
       results::kInvalidType, Variant::Of<tags::kInt32>(9)},
      {"digits and more", reg::kRegSz, Text("12abc"), Variant::Of<tags::kUInt8>(9),
       results::kInvalidType, Variant::Of<tags::kUInt8>(9)},
      {"empty text", reg::kRegSz, Text(""), Variant::Of<tags::kBool>(true), results::kInvalidType,
       Variant::Of<tags::kBool>(true)},
      {"too long for int32",
       reg::kRegBinary,
       {1, 2, 3, 4, 5},
       Variant::Of<tags::kInt32>(9),
       results::kBufferTooSmall,
       Variant::Of<tags::kInt32>(9)},
      {"too long for double", reg::kRegBinary, ByteVector(9, 1), Variant::Of<tags::kDouble>(1),
       results::kBufferTooSmall, Variant::Of<tags::kDouble>(1)},
      {"binary as string",
       reg::kRegBinary,
       {1},
       Empty(tags::kString),
       results::kPlatformUnspecified,
       Empty(tags::kString)},
      {"big-endian dword naturally", reg::kRegDwordBigEndian, Dword(1), Variant(), results::kOk,
       Variant()},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row overwrites the same value, type included, so no row depends on the one before it.
    SetRaw("v", c.type, c.data.data(), static_cast<std::uint32_t>(c.data.size()));
    // The read works on a copy; the table itself stays as written.
    Variant value = c.asked;
    EXPECT_EQ(root_->GetValue("v", &value, nullptr), c.result);
    EXPECT_TRUE(SameValue(value, c.expected)) << std::hex << value.tag();
  }
}

TEST_F(RegistryStorageTest, ByteRangesTakeWhatFitsAndRefuseWhatDoesNot) {
  const std::uint8_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  SetRaw("ten", reg::kRegBinary, ten, 10);
  SetRaw("three", reg::kRegBinary, ten, 3);
  // The fill makes partial writes visible: after the refused ten-byte read the first byte must
  // still be 0xee and the end of the range must not have moved.
  std::uint8_t buffer[4] = {0xee, 0xee, 0xee, 0xee};
  Variant range = Variant::Of<tags::kByteRange>(ByteRange{buffer, buffer + 4});
  EXPECT_EQ(root_->GetValue("ten", &range, nullptr), results::kOutOfMemory);
  EXPECT_EQ(range.Get<tags::kByteRange>()->end, buffer + 4);
  EXPECT_EQ(buffer[0], 0xee);
  // For a read the range is the room available, and on success its end moves to the end of the
  // data, here from four bytes to three. Whoever wants the full buffer again has to set the end
  // back.
  ASSERT_EQ(root_->GetValue("three", &range, nullptr), results::kOk);
  EXPECT_EQ(range.Get<tags::kByteRange>()->end, buffer + 3);
  EXPECT_EQ(buffer[2], 2);
  // Written as a value, the shortened range stands for its contents, so three bytes are stored and
  // the unused fourth is left out.
  ASSERT_EQ(root_->SetValue("copy", range, nullptr), results::kOk);
  std::uint32_t type = 0, size = 0;
  Stored("copy", &type, &size);
  EXPECT_EQ(type, reg::kRegBinary);
  EXPECT_EQ(size, 3u);
}

TEST_F(RegistryStorageTest, WhatTheRegistryCannotHoldIsRefusedAndNothingIsStored) {
  // Success here does not mean that something was stored: an empty variant is accepted and
  // skipped. The count after the refusals covers this name as well.
  EXPECT_EQ(root_->SetValue("empty", Variant(), nullptr), results::kOk);
  EXPECT_EQ(root_->SetValue("null", Empty(tags::kNull), nullptr), results::kInvalidType);
  EXPECT_EQ(root_->SetValue("iface", Empty(tags::kInterface), nullptr), results::kInvalidType);
  // A reference to nothing has no value to store or to receive one.
  EXPECT_EQ(
      root_->SetValue("nothing", Variant::MakeReference(tags::kInt32 + tags::kReference, nullptr),
                      nullptr),
      results::kInvalidArgument);
  EXPECT_EQ(ValuesCount(root_.get()), 0u);

  // The value has to exist for the next checks, so that their failures come from the kind asked
  // for and not from a missing name.
  ASSERT_EQ(root_->SetValue("n", Variant::Of<tags::kInt32>(1), nullptr), results::kOk);
  Variant nowhere = Variant::MakeReference(tags::kInt32 + tags::kReference, nullptr);
  EXPECT_EQ(root_->GetValue("n", &nowhere, nullptr), results::kInvalidArgument);
  Variant null_kind = Empty(tags::kNull);
  EXPECT_EQ(root_->GetValue("n", &null_kind, nullptr), results::kInvalidType);
  // The bare reference tag names no kind at all. With a null pointer it is answered like any other
  // null reference, not as a kind the registry lacks.
  Variant reference_to_empty = Variant::MakeReference(tags::kReference, nullptr);
  EXPECT_EQ(root_->GetValue("n", &reference_to_empty, nullptr), results::kInvalidArgument);
  Variant missing;
  EXPECT_EQ(root_->GetValue("missing", &missing, nullptr), results::kFileNotFound);
}

// The limit applies to the road, not to the name as such. Wide text takes the wide calls and stops
// at 255 characters, while an int32 is written and read under a 256-character name without
// trouble.
TEST_F(RegistryStorageTest, NamesBeyondTheWideLimitAreRefusedOnTheWidePaths) {
  const std::string limit(255, 'n');
  const std::string longer(256, 'n');
  const Variant wide = Variant::Of<tags::kWideString>(wstring_t(u"w"));
  ASSERT_EQ(root_->SetValue(limit.c_str(), wide, nullptr), results::kOk);
  Variant natural;
  EXPECT_EQ(root_->GetValue(limit.c_str(), &natural, nullptr), results::kOk);
  EXPECT_EQ(root_->SetValue(longer.c_str(), wide, nullptr), results::kInvalidArgument);
  ASSERT_EQ(root_->SetValue(longer.c_str(), Variant::Of<tags::kInt32>(3), nullptr), results::kOk);
  // `natural` is no longer empty: the read under the shorter name left it with the wide-string
  // tag. This therefore asks for wide text, and the name's length is refused although the value is
  // there.
  EXPECT_EQ(root_->GetValue(longer.c_str(), &natural, nullptr), results::kInvalidArgument);
  Variant typed = Empty(tags::kInt32);
  EXPECT_EQ(root_->GetValue(longer.c_str(), &typed, nullptr), results::kOk);
  EXPECT_EQ(*typed.Get<tags::kInt32>(), 3);
}

// Writes "<tag>:<int32>" and reads it back.
class TaggedText final : public IValueFormatter {
 public:
  // `*size` is the room on entry. If that is too small, it becomes the room needed with the
  // terminator; on success it becomes the length without it. For 12 the text is "i:12", which
  // needs 5 and reports 4. A caller can thus retry once with the size it was given.
  result_t Format(const Variant& value, char* buffer, std::uint32_t* size) override {
    const std::string text = std::string(padding_, '#') + "i:" +
                             std::to_string(*const_cast<Variant&>(value).Get<tags::kInt32>());
    if (*size < text.size() + 1) {
      *size = static_cast<std::uint32_t>(text.size() + 1);
      return results::kBufferTooSmall;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *size = static_cast<std::uint32_t>(text.size());
    return results::kOk;
  }
  // Looks for the marker anywhere in the text, which skips the padding `Format` may have put in
  // front. Without a marker `value` stays untouched.
  result_t Parse(const char* text, std::uint32_t length, Variant* value) override {
    const std::string s(text, length);
    const std::size_t colon = s.find("i:");
    if (colon == std::string::npos) return results::kInvalidType;
    // The tag is set before `Get` asks for an int32, so the variant handed in may have held any
    // other kind.
    value->Reset(tags::kInt32);
    *value->Get<tags::kInt32>() = std::stoi(s.substr(colon + 2));
    return results::kOk;
  }
  // Number of '#' characters put before the marker. Tests change it between writes to make the
  // text outgrow a caller's buffer.
  std::size_t padding_ = 0;
};

TEST_F(RegistryStorageTest, FormattersWriteTextAndParsersReadIt) {
  TaggedText text;
  ASSERT_EQ(root_->SetValue("f", Variant::Of<tags::kInt32>(12), &text), results::kOk);
  text.padding_ = 400;  // beyond the first buffer on both roads
  ASSERT_EQ(root_->SetValue("long", Variant::Of<tags::kInt32>(-3), &text), results::kOk);
  std::uint32_t type = 0, size = 0;
  Stored("long", &type, &size);
  EXPECT_EQ(type, reg::kRegSz);
  // 400 padding characters, four for "i:-3" and one for the terminator.
  EXPECT_EQ(size, 400u + 5u);
  Variant value = Empty(tags::kInt32);
  ASSERT_EQ(root_->GetValue("f", &value, &text), results::kOk);
  EXPECT_EQ(*value.Get<tags::kInt32>(), 12);
  ASSERT_EQ(root_->GetValue("long", &value, &text), results::kOk);
  EXPECT_EQ(*value.Get<tags::kInt32>(), -3);
  // Only text is parsed.
  ASSERT_EQ(root_->SetValue("d", Variant::Of<tags::kInt32>(1), nullptr), results::kOk);
  // The value could be read as an int32 without a parser. With one given, the stored type must be
  // REG_SZ, and the parser is no way to reach other types.
  EXPECT_EQ(root_->GetValue("d", &value, &text), results::kPlatformUnspecified);
}

// ---- Nodes ----

TEST_F(RegistryStorageTest, NodesAreSubkeysReachedByNameAndIndex) {
  // Three handles are used on two keys: `again` is later opened by index on a key that `alpha`
  // already refers to, which shows that node objects share the key and keep no contents of their
  // own.
  Node beta, alpha, again;
  ASSERT_EQ(root_->AddNode("beta", beta.Out()), results::kOk);
  ASSERT_EQ(root_->AddNode("Alpha", alpha.Out()), results::kOk);
  ASSERT_EQ(alpha->SetValue("x", Variant::Of<tags::kInt32>(1), nullptr), results::kOk);
  EXPECT_EQ(root_->GetNode("missing", again.Out()), results::kFileNotFound);
  std::uint32_t count = 0;
  ASSERT_EQ(root_->GetNodesCount(&count), results::kOk);
  EXPECT_EQ(count, 2u);
  // The count itself is one past the last valid index.
  EXPECT_EQ(root_->GetNode(count, again.Out()), results::kPlatformUnspecified);
  ASSERT_EQ(root_->GetNode(0u, again.Out()), results::kOk);  // sorted without case
  // Only "Alpha" was given a value, so a count of 1 tells which node index 0 is, even though
  // "beta" was added first.
  EXPECT_EQ(ValuesCount(again.get()), 1u);
  // A child outlives its parent.
  root_.reset();
  ASSERT_EQ(again->SetValue("y", Variant::Of<tags::kInt32>(2), nullptr), results::kOk);
  // Written through `again` and counted through `alpha`: x and y make 2.
  EXPECT_EQ(ValuesCount(alpha.get()), 2u);
  ASSERT_EQ(factory_->Open(kPath, root_.Out(), false), results::kOk);

  char name[16];
  std::uint32_t size = 0;
  // A size of 0 is a question even with a buffer given: the call succeeds and answers 5, the
  // length of "beta" with its terminator. The next call passes that 5 as room and gets back 4, the
  // length alone.
  ASSERT_EQ(root_->GetNodeName(1, name, &size), results::kOk);
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(root_->GetNodeName(1, name, &size), results::kOk);
  EXPECT_STREQ(name, "beta");
  EXPECT_EQ(size, 4u);
  // Room for the letters but not for the terminator is too little.
  size = 4;
  EXPECT_EQ(root_->GetNodeName(1, name, &size), results::kBufferTooSmall);
  again.reset();
  EXPECT_EQ(root_->AddNode("", again.Out()), results::kInvalidArgument);
}

TEST_F(RegistryStorageTest, NamesFollowTheBufferRules) {
  Node child;
  ASSERT_EQ(root_->AddNode("child", child.Out()), results::kOk);
  std::uint32_t size = 0;
  ASSERT_EQ(child->GetName(nullptr, &size), results::kOk);
  EXPECT_EQ(size, 6u);
  char buffer[8];
  // One short of what "child" needs. Here the failure leaves the size as passed, so a caller
  // learns the needed size by asking with a null buffer, not from the refusal.
  size = 5;
  EXPECT_EQ(child->GetName(buffer, &size), results::kBufferTooSmall);
  EXPECT_EQ(size, 5u);
  size = 6;
  ASSERT_EQ(child->GetName(buffer, &size), results::kOk);
  EXPECT_STREQ(buffer, "child");
  EXPECT_EQ(size, 5u);
  // With a null buffer the incoming size is ignored and replaced. A node opened by path is named
  // by its whole sub key without the root, here 16 characters and a terminator, while a child is
  // named by its last part only.
  size = 64;
  ASSERT_EQ(root_->GetName(nullptr, &size), results::kOk);
  EXPECT_EQ(size, std::strlen(kSubKey) + 1);

  const std::string long_name(100, 'v');
  ASSERT_EQ(child->SetValue(long_name.c_str(), Variant::Of<tags::kInt32>(1), nullptr),
            results::kOk);
  size = 0;
  ASSERT_EQ(child->GetValueName(0, nullptr, &size), results::kOk);
  EXPECT_EQ(size, 101u);
  // The index road reads names into 256 characters; this one fits.
  Variant value;
  EXPECT_EQ(child->GetValue(0u, &value, nullptr), results::kOk);
  // Past the last value the answer is `kUnspecified`, whereas an index past the last node gives
  // `kPlatformUnspecified`. Loops that stop on an error must not mix up the two.
  EXPECT_EQ(child->GetValue(1u, &value, nullptr), results::kUnspecified);
}

TEST_F(RegistryStorageTest, RemoveNodeTakesAThreeLevelTreeAndLeavesNothing) {
  {
    // The inner scope drops all four nodes before the removal, so no open handle on the tree is
    // involved. Values sit at the top and at the deepest level to show that neither stops the
    // removal.
    Node a, b, c, b2;
    ASSERT_EQ(root_->AddNode("a", a.Out()), results::kOk);
    ASSERT_EQ(a->AddNode("b", b.Out()), results::kOk);
    ASSERT_EQ(a->AddNode("b2", b2.Out()), results::kOk);
    ASSERT_EQ(b->AddNode("c", c.Out()), results::kOk);
    ASSERT_EQ(c->SetValue("deep", Variant::Of<tags::kInt32>(1), nullptr), results::kOk);
    ASSERT_EQ(a->SetValue("top", Variant::Of<tags::kInt32>(1), nullptr), results::kOk);
  }
  // The temporary node is released at the end of this statement; the key it created stays. It is
  // the sibling that the removal must leave alone.
  ASSERT_EQ(root_->AddNode("keep", Node().Out()), results::kOk);
  ASSERT_EQ(root_->RemoveNode("a"), results::kOk);
  EXPECT_FALSE(KeyExists("Software\\ZunTest\\a"));
  EXPECT_TRUE(KeyExists("Software\\ZunTest\\keep"));
  std::uint32_t count = 0;
  ASSERT_EQ(root_->GetNodesCount(&count), results::kOk);
  EXPECT_EQ(count, 1u);
  // A successful removal traces nothing, so the single line expected below belongs to the failed
  // one.
  EXPECT_EQ(locator_.tracer.lines().size(), 0u);

  EXPECT_EQ(root_->RemoveNode("a"), results::kFileNotFound);
  const auto lines = locator_.tracer.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 300u);
  EXPECT_NE(lines[0].text.find("source\\registry_storage:"), std::string::npos);
  // The trace quotes the checked expression word for word. Renaming `childNode` or reshaping that
  // call inside the removal code changes the text and fails this test.
  EXPECT_NE(lines[0].text.find("(this->GetNode(name, childNode.Ref())),(ZUN_SUCCEEDED(_result)) "
                               "failed: result = 0x80010102"),
            std::string::npos)
      << lines[0].text;
  // An empty name would be this very key.
  EXPECT_EQ(root_->RemoveNode(""), results::kInvalidArgument);
  EXPECT_TRUE(KeyExists("Software\\ZunTest\\keep"));
}

// Hides the delete-with-view call for one test.
class HiddenDeleteWithView {
 public:
  // The switch affects the whole process, so the earlier setting is kept and put back by the
  // destructor. That also holds when a fatal assertion returns from the test early.
  HiddenDeleteWithView() : previous_(reg::SetRegDeleteKeyExAHidden(true)) {}
  ~HiddenDeleteWithView() { reg::SetRegDeleteKeyExAHidden(previous_); }

 private:
  bool previous_;
};

TEST_F(RegistryStorageTest, WithoutTheDeleteWithViewCallTheDefaultViewFallsBack) {
  HiddenDeleteWithView hidden;
  // Both nodes stay open during the removal, unlike in the three-level test, so this also covers
  // deleting keys that are still referred to.
  Node a, b;
  ASSERT_EQ(root_->AddNode("a", a.Out()), results::kOk);
  ASSERT_EQ(a->AddNode("b", b.Out()), results::kOk);
  ASSERT_EQ(root_->RemoveNode("a"), results::kOk);
  EXPECT_FALSE(KeyExists("Software\\ZunTest\\a"));

  // A node of the 64-bit view cannot be deleted by the call that knows no
  // views: the failure is reported, not passed off as success.
  Node wide_root, x, y;
  const std::uint8_t view = registry_views::k64Bit;
  ASSERT_EQ(factory_->OpenWithView(kPath, &view, true, wide_root.Out()), results::kOk);
  ASSERT_EQ(wide_root->AddNode("x", x.Out()), results::kOk);
  ASSERT_EQ(x->AddNode("y", y.Out()), results::kOk);
  EXPECT_EQ(wide_root->RemoveNode("x"), results::kInvalidArgument);
  // The view flag is needed: a key made in the 64-bit view is not found by a lookup in the default
  // one, and the check would fail for the wrong reason.
  EXPECT_TRUE(KeyExists("Software\\ZunTest\\x", reg::kKeyWow64_64Key));
}

// ---- The factory's open steps ----

TEST_F(RegistryStorageTest, PathsNameARootFollowedByASeparatorOrTheEnd) {
  // The rows fix where a root name ends. "hklmX" and "HKEY_CURRENT_USERS" begin with known names
  // but go on without a separator, so they are refused. One leading backslash is skipped, a second
  // is not. The root of a refused row is a filler and is not compared.
  const struct {
    const char* path;
    result_t result;
    reg::RegistryKey root;
  } cases[] = {
      {"\\HKCU\\Software\\ZunTest", results::kOk, reg::kHkeyCurrentUser},
      {"HKEY_CURRENT_USER\\Software", results::kOk, reg::kHkeyCurrentUser},
      {"hku\\x", results::kOk, reg::kHkeyUsers},
      {"HKEY_USERS\\x", results::kOk, reg::kHkeyUsers},
      {"hklm", results::kOk, reg::kHkeyLocalMachine},
      {"hkcc\\", results::kOk, reg::kHkeyCurrentConfig},
      {"hklmX\\a", results::kInvalidArgument, {}},
      {"HKEY_CURRENT_USERS\\a", results::kInvalidArgument, {}},
      {"nowhere\\a", results::kInvalidArgument, {}},
      {"\\\\hkcu\\a", results::kInvalidArgument, {}},
      {"", results::kInvalidArgument, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RegistryPath parsed;
    EXPECT_EQ(ParseRegistryPath(c.path, &parsed), c.result);
    if (c.result == results::kOk) {
      EXPECT_EQ(parsed.root, c.root);
    }
  }
  RegistryPath parsed;
  ASSERT_EQ(ParseRegistryPath("\\hkcu\\Software\\ZunTest", &parsed), results::kOk);
  // The separator after the root belongs to neither part, so the sub key can go straight to the
  // registry calls.
  EXPECT_EQ(parsed.sub_key, "Software\\ZunTest");

  Node node;
  EXPECT_EQ(factory_->Open("hklmX\\a", node.Out(), true), results::kInvalidArgument);
  EXPECT_EQ(node.get(), nullptr);
  // Without creation a missing key is an error, and the attempt must not leave the key behind. The
  // same path with creation turned on then succeeds.
  EXPECT_EQ(factory_->Open("hkcu\\Software\\Missing", node.Out(), false), results::kFileNotFound);
  EXPECT_FALSE(KeyExists("Software\\Missing"));
  ASSERT_EQ(factory_->Open("hkcu\\Software\\Missing", node.Out(), true), results::kOk);
  EXPECT_TRUE(KeyExists("Software\\Missing"));
  node.reset();
  EXPECT_EQ(factory_->Open(nullptr, node.Out(), true), results::kInvalidArgument);
  // This root name is recognised, since an unknown one would answer `kInvalidArgument`; it is
  // opening the key that fails, even with creation allowed.
  EXPECT_EQ(factory_->Open("hkpd\\x", node.Out(), true), results::kFileNotFound);
}

TEST_F(RegistryStorageTest, ViewsKeepTheirOwnTreesAndChildrenInheritThem) {
  const std::uint8_t view = registry_views::k64Bit;
  Node wide_root, child;
  ASSERT_EQ(factory_->OpenWithView("hkcu\\Software\\Views", &view, true, wide_root.Out()),
            results::kOk);
  ASSERT_EQ(wide_root->AddNode("child", child.Out()), results::kOk);
  // The child was added without naming a view, so finding it here shows that it took over its
  // parent's. The default view must not show even the parent.
  EXPECT_TRUE(KeyExists("Software\\Views\\child", reg::kKeyWow64_64Key));
  EXPECT_FALSE(KeyExists("Software\\Views"));
  ASSERT_EQ(wide_root->RemoveNode("child"), results::kOk);
  EXPECT_FALSE(KeyExists("Software\\Views\\child", reg::kKeyWow64_64Key));

  void* alternate = nullptr;
  ASSERT_EQ(factory_->QueryInterface(IRegistryStorageFactory::kAlternateIid, &alternate),
            results::kOk);
  // The result travels as a `void*`, so it must be the address of exactly this interface within
  // the object; a pointer to another base would break the caller's cast.
  EXPECT_EQ(alternate, static_cast<IRegistryStorageFactory*>(factory_.get()));
  // Gives back the reference that `QueryInterface` added. Without it the locator would still count
  // the factory at tear-down.
  factory_->Release();
}

// ---- Settings records ----

class SettingsRecords {
 public:
  // Builds the metadata registry first because the serializer is constructed with a pointer to it.
  // The raw `registry` pointer remains usable after `Adopt`, since `registry_` keeps the object
  // alive. The checks are EXPECTs because fatal assertions cannot be used in a constructor.
  explicit SettingsRecords(IServiceLocator* locator) {
    services::MetaInfoRegistryImpl* registry = nullptr;
    EXPECT_EQ(CreateObject(locator, &registry), results::kOk);
    registry_ = InterfacePtr<services::MetaInfoRegistryImpl>::Adopt(registry);
    StorageSerializer* serializer = nullptr;
    EXPECT_EQ(CreateObject(locator, &serializer, static_cast<IMetaInfoRegistry*>(registry), false),
              results::kOk);
    serializer_ = InterfacePtr<StorageSerializer>::Adopt(serializer);
  }
  // The record is passed as a bare pointer together with its descriptor, so `options` has to live
  // until the call returns.
  result_t Write(IStorageNode* node, const ProbeOptions& options) {
    return static_cast<IStorageSerializer*>(serializer_.get())
        ->Serialize(ObjectRef{&options, DescriptorOf<ProbeOptions>()}, node);
  }
  result_t Read(IStorageNode* node, ProbeOptions& options) {
    return static_cast<IStorageSerializer*>(serializer_.get())
        ->Deserialize(node, &options, DescriptorOf<ProbeOptions>());
  }

 private:
  // Declared before the serializer that refers to it, and therefore destroyed after it.
  InterfacePtr<services::MetaInfoRegistryImpl> registry_;
  InterfacePtr<StorageSerializer> serializer_;
};

TEST_F(RegistryStorageTest, TheStorageSerializerWritesAndReadsARecordThroughANode) {
  SettingsRecords records(&locator_);
  Node node;
  ASSERT_EQ(root_->AddNode("options", node.Out()), results::kOk);
  const ProbeOptions written = SampleOptions(3);
  ASSERT_EQ(records.Write(node.get(), written), results::kOk);
  // A fresh record differs from the sample in all seven members, so one that the serializer skips
  // cannot go unnoticed.
  ProbeOptions read;
  ASSERT_EQ(records.Read(node.get(), read), results::kOk);
  EXPECT_EQ(read, written);
}

// The child's exit code names the step that failed.
[[noreturn]] void WriteSettingsAndExit(const char* path, int scale) {
  // 0 stands for success. 1 means the factory could not be created, 2 that the path did not open,
  // 3 that the record was not written.
  int step = 0;
  {
    zun::testing::TestLocator locator;
    SettingsRecords records(&locator);
    RegistryStorageFactory* factory = nullptr;
    Node root;
    if (CreateObject(&locator, &factory) != results::kOk) {
      step = 1;
    } else if (factory->Open(path, root.Out(), true) != results::kOk) {
      step = 2;
    } else if (records.Write(root.get(), SampleOptions(scale)) != results::kOk) {
      step = 3;
    }
    // The node goes before the factory that opened it. The factory was not adopted by a smart
    // pointer here, so its reference is given back by hand, and only if creation succeeded.
    root.reset();
    if (factory) factory->Release();
  }
  // Leaves without running static destructors or exit handlers, which in a forked child would be
  // the test program's own. The block above has already closed, so the node, the serializer and
  // the locator are gone by then.
  std::_Exit(step);
}

using RegistryStorageDeathTest = RegistryStorageTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why this test
// uses the alias of the fixture.
TEST_F(RegistryStorageDeathTest, AChildProcessWritesSettingsTheParentReadsBack) {
  // The forked child inherits the registry directory chosen in `SetUp`. The other style starts the
  // program anew; its `SetUp` would build a directory name from a different process id, and the
  // parent would look for the settings in the wrong place.
  GTEST_FLAG_SET(death_test_style, "fast");  // a forked child, not a fresh one
  constexpr char kShared[] = "hkcu\\Software\\ZunTest\\Shared";
  EXPECT_EXIT(WriteSettingsAndExit(kShared, 5), ::testing::ExitedWithCode(0), "");

  RegistryStorageFactory* fresh = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &fresh), results::kOk);
  auto factory = InterfacePtr<RegistryStorageFactory>::Adopt(fresh);
  Node node;
  // Creation is off, so this opens only if the child really made the key. The new factory rules
  // out that the answer comes from an object used before the child ran.
  ASSERT_EQ(factory->Open(kShared, node.Out(), false), results::kOk);
  SettingsRecords records(&locator_);
  ProbeOptions read;
  ASSERT_EQ(records.Read(node.get(), read), results::kOk);
  // Nothing but the number 5 is shared with the child: both sides build the record themselves,
  // here with a count of -35.
  EXPECT_EQ(read, SampleOptions(5));
}

}  // namespace
}  // namespace zun::data_storage
