// The module metainfo table: its sixteen descriptors, their fields, and the
// records carried through the binary serializer with the table as the only
// source of descriptors (the HTTP progress and cipher combination records,
// which the table does not hold, through their own descriptors).
#include "remoting/source/metainfo/module_metainfo_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "serialization/source/binary_serializer.h"
#include "zun/key_value_storage/indexed_storage_settings.h"
#include "zun/network/http_records.h"
#include "zun/network/mail_message.h"
#include "zun/network/proxy_provider_settings.h"
#include "zun/network/proxy_settings.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/system_info/memory_monitor_settings.h"

namespace zun::remoting {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the table in three layers: what the registry answers, what the descriptors say, and what
// bytes the serializer makes from them. The base fixture records the live object count before a
// test and compares it afterwards, so a reference or block left behind fails the test that leaked
// it. The descriptor tests need no registry and run over the list built by Records(). The
// serialization fixture adds a table and a serializer that looks descriptors up in it, and must
// release both before the base fixture counts.
class ModuleMetaInfoTableTest : public ::testing::Test {
 protected:
  // The count is a baseline, not assumed to be zero, since objects made outside the test may be
  // alive already.
  void SetUp() override { live_ = LiveObjects::Count(); }
  // Locals of the test body are gone by now, so whatever still differs was leaked: an object, a
  // reference on the locator or an allocator block.
  void TearDown() override {
    EXPECT_EQ(LiveObjects::Count(), live_);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }
  // EXPECT is used because the fatal ASSERT macros need a function returning void. A failed
  // creation therefore gives back an empty pointer for the caller to check.
  InterfacePtr<IMetaInfoRegistry> Make() {
    InterfacePtr<IMetaInfoRegistry> table;
    EXPECT_EQ(StaticFactory<ModuleMetaInfoTable>::Get()->CreateInstance(
                  &locator_, IMetaInfoRegistry::kIid, table.OutVoid()),
              results::kOk);
    return table;
  }

  zun::testing::TestLocator locator_;
  std::uint32_t live_ = 0;
};

struct Expected {
  const char* name;
  std::uint32_t id;
};
// The ids are written out, not read from the descriptors, so a changed id fails here.
// ProxySettings stands twice, and the id alone tells the two records apart.
constexpr Expected kOrder[] = {
    {"IndexedKeyValueStorageFactorySettings", 0xdeb7d7a0},
    {"HttpHeaderItem", 0x5d597f27},
    {"HttpRequestInfo", 0x85dd291f},
    {"HttpRequestParams", 0xa4021dfc},
    {"HttpResponseParams", 0xff6ff06f},
    {"HttpAuthorizationSettings", 0x7ed0b3d0},
    {"HttpProxyBasicAuthorization", 0x0849e04e},
    {"HttpProxyNtlmAuthorization", 0x35965149},
    {"HttpProxySettings", 0x851dac0b},
    {"ProxyAuthentication", 0xac3837db},
    {"ProxySettings", 0x5ee7e474},
    {"ProxySettingsProviderSettings", 0x9b81245b},
    {"MemoryMonitorSettings", 0x79461ffc},
    {"Endpoint", 0x9afe36f1},
    {"ProxyAuth", 0xe20966f4},
    {"ProxySettings", 0xe05b823d},
};

TEST_F(ModuleMetaInfoTableTest, RegistersTheSixteenInTheirOrder) {
  ASSERT_EQ(kModuleMetaInfoSet.size(), std::size(kOrder));
  for (std::size_t i = 0; i < std::size(kOrder); ++i) {
    // A null entry must stop the test, because the next lines read through it.
    ASSERT_NE(kModuleMetaInfoSet[i], nullptr) << i;
    EXPECT_EQ(kModuleMetaInfoSet[i]->id, kOrder[i].id) << i;
    EXPECT_STREQ(kModuleMetaInfoSet[i]->name, kOrder[i].name) << i;
  }
  auto table = Make();
  ASSERT_TRUE(table);
  // The two stray values show that GetIds replaces the contents of the vector: had it appended,
  // there would be 18 ids and not 16.
  std::vector<std::uint32_t> ids{1, 2};
  ASSERT_EQ(table->GetIds(&ids), results::kOk);
  std::vector<std::uint32_t> expected;
  for (const Expected& e : kOrder) expected.push_back(e.id);
  // GetIds answers in ascending order of id, not in order of registration: 0x0849e04e, seventh in
  // kOrder, comes first.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  for (const SerializationDescriptor* d : kModuleMetaInfoSet) {
    const SerializationDescriptor* found = nullptr;
    ASSERT_EQ(table->GetMetaInfo(d->id, &found), results::kOk) << std::hex << d->id;
    // The same address is expected, as the registry hands out the static descriptor itself and no
    // copy.
    EXPECT_EQ(found, d);
  }
  // The set function serves one class id; that of another registry yields nothing.
  EXPECT_TRUE(ModuleMetaInfoSet(class_ids::kScheduleMetaInfoRegistry).empty());
}

TEST_F(ModuleMetaInfoTableTest, UnknownIdsAnswerNotFound) {
  auto table = Make();
  // The mail sender's records are used directly, never registered.
  for (std::uint32_t id : {0x01234567u, 0x11234567u, 0x34f5abccu, 0x12345678u}) {
    // Starting from a valid descriptor makes the null check below meaningful: a failed lookup has
    // to clear the output, not leave it as it was.
    const SerializationDescriptor* found = kModuleMetaInfoSet[0];
    EXPECT_EQ(table->GetMetaInfo(id, &found), results::kNotFound) << std::hex << id;
    EXPECT_EQ(found, nullptr);
  }
}

TEST_F(ModuleMetaInfoTableTest, AnswersBothFacesOfOneObject) {
  auto table = Make();
  // Interface id 0 and the object id are answered like the registry's own id, all with one
  // address.
  for (iid_t iid : {0u, IMetaInfoRegistry::kObjectIid, IMetaInfoRegistry::kIid}) {
    void* out = nullptr;
    ASSERT_EQ(table->QueryInterface(iid, &out), results::kOk) << std::hex << iid;
    EXPECT_EQ(out, table.get());
    // A successful QueryInterface adds a reference, so without this release TearDown would find
    // the table still alive.
    static_cast<IObject*>(out)->Release();
  }
  // Any non-null address will do here; the failed query must overwrite it with null.
  void* out = &live_;
  EXPECT_EQ(table->QueryInterface(0x12345678, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ModuleMetaInfoTableTest, EachTableIsItsOwn) {
  auto first = Make();
  auto second = Make();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  // 0x9afe36f1 is Endpoint. Both tables were filled from the same static list, but taking an entry
  // out of one must leave the other's registration in place.
  EXPECT_EQ(first->UnregisterMetaInfo(0x9afe36f1), results::kOk);
  const SerializationDescriptor* found = nullptr;
  EXPECT_EQ(first->GetMetaInfo(0x9afe36f1, &found), results::kNotFound);
  EXPECT_EQ(second->GetMetaInfo(0x9afe36f1, &found), results::kOk);
  EXPECT_EQ(found, DescriptorOf<Endpoint>());
}

// The serialized fields of every record: key, type, kind (flags & 0x70000)
// and the container bit.
struct Row {
  // Null for the row of a base record, which has no name.
  const char* key;
  // A type code for plain values; for embedded, object and base rows, the id of the record
  // referred to.
  std::uint32_t type;
  std::uint32_t kind;
  // Set for the two HeaderFields rows, whose type is then that of one element.
  bool list = false;
};
struct Record {
  const SerializationDescriptor* descriptor;
  std::vector<Row> rows;
};

// Written as numbers and not taken from type_codes, so a change there is noticed. kU16 and kU32
// are 17 and 18 in decimal. kByte and kUnsigned8 both describe one byte but are different codes,
// as Recipient's type and the cipher ids show.
constexpr std::uint32_t kNarrow = 0x21, kWide = 0x40, kU16 = 0x11, kU32 = 0x12, kBool = 0x26,
                        kByte = 0x0f, kUnsigned8 = 0x02, kUnsigned64 = 0x05;
// Kinds are values and not independent flags: kObject (0x30000) contains the bit of kEmbedded
// (0x10000), so they have to be compared whole.
constexpr std::uint32_t kValue = 0, kEmbedded = 0x10000, kObject = 0x30000, kBase = 0x40000;

// Twenty records: the sixteen of the table plus HttpProgressInfo, HttpsEncryptionInfo, Recipient
// and Attachment, which it does not register. Rows stand in the order of the descriptor's fields,
// a base row first.
std::vector<Record> Records() {
  return {
      {DescriptorOf<IndexedKeyValueStorageFactorySettings>(),
       {{"storagesRootPath", kWide, kValue}}},
      {DescriptorOf<HttpHeaderItem>(), {{"Name", kNarrow, kValue}, {"Value", kNarrow, kValue}}},
      {DescriptorOf<HttpProgressInfo>(),
       {{"UploadFullSize", kUnsigned64, kValue},
        {"UploadProcessedSize", kUnsigned64, kValue},
        {"DownloadFullSize", kUnsigned64, kValue},
        {"DownloadCurrentSize", kUnsigned64, kValue}}},
      {DescriptorOf<HttpRequestInfo>(),
       {{"Url", kWide, kValue},
        {"RequestType", kU32, kValue},
        {"RequestParams", 0xa4021dfc, kObject}}},
      {DescriptorOf<HttpRequestParams>(),
       {{"HeaderFields", 0x5d597f27, kEmbedded, true},
        {"ConnectionTimeOut", kU32, kValue},
        {"RequestTimeOut", kU32, kValue},
        {"MaximumRedirectsCount", kU16, kValue},
        {"AuthorizationSettings", 0x7ed0b3d0, kObject},
        {"SslCerificatesFile", kWide, kValue}}},
      {DescriptorOf<HttpResponseParams>(),
       {{"HeaderFields", 0x5d597f27, kEmbedded, true},
        {"DataContentType", kNarrow, kValue},
        {"StatusCode", kU16, kValue},
        {"ServerAddress", kNarrow, kValue}}},
      {DescriptorOf<HttpsEncryptionInfo>(),
       {{"KeyExchangeAlgorithmId", kUnsigned8, kValue},
        {"AuthenticationAlgorithmId", kUnsigned8, kValue},
        {"EncryptionAlgorithmId", kUnsigned8, kValue},
        {"DigestAlgorithmId", kUnsigned8, kValue}}},
      {DescriptorOf<HttpAuthorizationSettings>(), {}},
      {DescriptorOf<HttpProxyBasicAuthorization>(),
       {{nullptr, 0x7ed0b3d0, kBase},
        {"UserName", kNarrow, kValue},
        {"Password", kNarrow, kValue}}},
      {DescriptorOf<HttpProxyNtlmAuthorization>(),
       {{nullptr, 0x7ed0b3d0, kBase},
        {"UserName", kWide, kValue},
        {"DomainName", kWide, kValue},
        {"Password", kWide, kValue}}},
      {DescriptorOf<HttpProxySettings>(),
       {{"Host", kNarrow, kValue},
        {"Port", kU32, kValue},
        {"AuthorizationSettings", 0x7ed0b3d0, kObject}}},
      {DescriptorOf<proxy_provider::ProxyAuthentication>(),
       {{"authType", kU32, kValue}, {"userName", kWide, kValue}, {"password", kWide, kValue}}},
      {DescriptorOf<proxy_provider::ProxySettings>(),
       {{"proxyHost", kWide, kValue},
        {"proxyPort", kU16, kValue},
        {"proxyAuth", 0xac3837db, kEmbedded},
        {"proxyType", kU32, kValue}}},
      {DescriptorOf<proxy_provider::ProxySettingsProviderSettings>(),
       {{"mode", kU32, kValue},
        {"defaultProxy", 0x5ee7e474, kEmbedded},
        {"useIESetting", kBool, kValue},
        {"useProxyForLocalAddresses", kBool, kValue},
        {"cacheTimeout", kU32, kValue},
        {"cacheClientSettingsTimeout", kU32, kValue},
        {"cacheErrorResolvingTimeout", kU32, kValue}}},
      {DescriptorOf<MemoryMonitorSettings>(),
       {{"samplingPeriod", kU32, kValue},
        {"trimmingDelay", kU32, kValue},
        {"initialTrimmingDelay", kU32, kValue},
        {"idleTrimmingTimeout", kU32, kValue}}},
      {DescriptorOf<Endpoint>(), {{"host", kWide, kValue}, {"prot", kU16, kValue}}},
      {DescriptorOf<ProxyAuth>(), {{"username", kWide, kValue}, {"password", kWide, kValue}}},
      {DescriptorOf<ProxySettings>(),
       {{"proxyEndpoint", 0x9afe36f1, kEmbedded},
        {"proxyAuth", 0xe20966f4, kEmbedded},
        {"proxyType", kU32, kValue}}},
      {DescriptorOf<Recipient>(),
       {{"type", kByte, kValue}, {"address", kWide, kValue}, {"displayName", kWide, kValue}}},
      {DescriptorOf<Attachment>(), {{"filePath", kWide, kValue}, {"displayName", kWide, kValue}}},
  };
}

TEST(ModuleDescriptorsTest, FieldsAreThoseOfTheRecords) {
  for (const Record& record : Records()) {
    const SerializationDescriptor* d = record.descriptor;
    SCOPED_TRACE(d->name);
    std::size_t i = 0;
    // The field array carries no length and ends with a marker row. For HttpAuthorizationSettings
    // the marker comes at once, the body never runs, and i stays 0 to match its empty list.
    for (const FieldDescriptor* row = d->fields; !row->IsEnd(); ++row, ++i) {
      // A descriptor with too many fields stops here, before rows is indexed past its end; one
      // with too few is caught by the count after the loop.
      ASSERT_LT(i, record.rows.size());
      const Row& want = record.rows[i];
      if (want.key)
        EXPECT_STREQ(row->name, want.key);
      else
        EXPECT_EQ(row->name, nullptr);
      EXPECT_EQ(row->type, want.type) << i;
      EXPECT_EQ(row->kind(), want.kind) << i;
      EXPECT_EQ((row->flags & field_flags::kContainer) != 0, want.list) << i;
      // A field must lie wholly inside its record, or the serializer would touch memory beyond it.
      EXPECT_LE(row->offset + row->size, d->size) << i;
    }
    EXPECT_EQ(i, record.rows.size());
  }
  // The recipient's type and the cipher bytes are one byte each, the
  // progress counts eight.
  EXPECT_EQ(DescriptorOf<Recipient>()->fields[0].size, 1u);
  // Four one-byte members and no padding.
  EXPECT_EQ(DescriptorOf<HttpsEncryptionInfo>()->size, 4u);
  EXPECT_EQ(DescriptorOf<HttpProgressInfo>()->fields[3].size, 8u);
}

TEST(ModuleDescriptorsTest, TypeOperationsMakeCopyAndDestroyEveryRecord) {
  zun::testing::TestAllocator allocator;
  for (const Record& record : Records()) {
    const TypeOperations* ops = record.descriptor->operations;
    SCOPED_TRACE(record.descriptor->name);
    ASSERT_NE(ops, nullptr);
    // With no source a default record is made; the second call passes one and gets a copy.
    void* made = ops->create(&allocator, nullptr);
    ASSERT_NE(made, nullptr);
    void* copy = ops->create(&allocator, made);
    ASSERT_NE(copy, nullptr);
    // Assignment runs over a record that is already constructed, unlike the copy above.
    ops->assign(copy, made);
    EXPECT_FALSE(ops->query());
    // destroy ends the object's life but leaves its storage, so the block is freed separately and
    // afterwards. The final count of live blocks covers both the storage and anything the record
    // held.
    ops->destroy(copy);
    ops->destroy(made);
    allocator.Free(copy);
    allocator.Free(made);
  }
  EXPECT_EQ(allocator.live_blocks(), 0);
}

TEST(ModuleDescriptorsTest, DefaultsAreEmptyAndZeroExceptTheRedirectLimit) {
  const proxy_provider::ProxySettingsProviderSettings settings;
  EXPECT_EQ(settings.mode, 0u);
  EXPECT_FALSE(settings.useIESetting);
  EXPECT_TRUE(settings.defaultProxy.proxyAuth.userName.empty());
  EXPECT_EQ(MemoryMonitorSettings{}.samplingPeriod, 0u);
  // All 16 bits set, the one default here that is not zero or empty.
  EXPECT_EQ(HttpRequestParams{}.MaximumRedirectsCount, 0xffff);
  EXPECT_EQ(HttpProgressInfo{}.DownloadFullSize, 0u);
  EXPECT_EQ(HttpsEncryptionInfo{}.DigestAlgorithmId, 0u);
}

class ModuleRecordsSerializationTest : public ModuleMetaInfoTableTest {
 protected:
  void SetUp() override {
    // The base runs first so that its count is taken before the table and the serializer exist.
    ModuleMetaInfoTableTest::SetUp();
    table_ = Make();
    serialization::BinarySerializer* made = nullptr;
    // The table is handed over as the registry in which the serializer looks up ids, such as those
    // of nested records.
    ASSERT_EQ(CreateObject(&locator_, &made, table_.get(), 0u, false), results::kOk);
    serializer_ = InterfacePtr<IBinarySerializer>::Adopt(made);
  }
  // Both pointers are fixture members and would outlive the base's checks, so they are released
  // first; otherwise the count would include the serializer and the table.
  void TearDown() override {
    serializer_.reset();
    table_.reset();
    ModuleMetaInfoTableTest::TearDown();
  }
  // Serialize returns a buffer from the locator's allocator. It is copied into a vector and given
  // back to the same allocator at once, so callers own nothing and the block count returns to
  // where it was.
  Bytes Write(const void* object, const SerializationDescriptor* descriptor) {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(serializer_->Serialize(object, descriptor, &locator_.allocator, &data, &size),
              results::kOk);
    Bytes bytes(data, data + size);
    locator_.allocator.Free(data);
    return bytes;
  }

  InterfacePtr<IMetaInfoRegistry> table_;
  InterfacePtr<IBinarySerializer> serializer_;
};

TEST_F(ModuleRecordsSerializationTest, DefaultRequestParamsCarryTheRedirectLimit) {
  const HttpRequestParams params;
  // The id is written in groups of seven bits, highest first, with the top bit set on every byte
  // but the last. For 0xa4021dfc the groups are 0a, 20, 08, 3b and 7c, giving 8a a0 88 bb 7c. A
  // 32-bit zero takes a single byte, while the 16-bit redirect count takes its full two.
  EXPECT_EQ(Write(&params, DescriptorOf<HttpRequestParams>()),
            (Bytes{0x01, 0x00, 0x00, 0x00,        // header
                   0x8a, 0xa0, 0x88, 0xbb, 0x7c,  // unique_id 0xa4021dfc
                   0x00,                          // no header fields
                   0x00, 0x00,                    // both time-outs 0
                   0xff, 0xff,                    // MaximumRedirectsCount 65535
                   0x00,                          // no authorization
                   0x00}));                       // no certificates file
}

TEST_F(ModuleRecordsSerializationTest, RequestWithNtlmAuthorizationRoundTrips) {
  HttpRequestInfo info;
  info.Url = wstring_t(u"https://example.org/\u00e9");
  info.RequestType = 2;
  // Create makes the nested record and stores its descriptor beside it, from which the serializer
  // learns the actual type.
  auto* params = info.RequestParams.Create<HttpRequestParams>(DescriptorOf<HttpRequestParams>(),
                                                              &locator_.allocator);
  params->HeaderFields = {{string_t("Accept"), string_t("*/*")}};
  params->MaximumRedirectsCount = 5;
  // The field is declared with the base type but holds the derived record. The descriptor must be
  // the derived one, since the base's lists no fields and the names set below would not be
  // written.
  auto* ntlm = params->AuthorizationSettings.Create<HttpProxyNtlmAuthorization>(
      DescriptorOf<HttpProxyNtlmAuthorization>(), &locator_.allocator);
  ntlm->UserName = wstring_t(u"\u7528\u6237");
  ntlm->DomainName = wstring_t(u"CORP");

  const Bytes bytes = Write(&info, DescriptorOf<HttpRequestInfo>());
  HttpRequestInfo read;
  // Deserialize takes the address of a pointer; as it already points at read, that record is
  // filled in place and the checks can look at it directly.
  void* target = &read;
  ASSERT_EQ(serializer_->Deserialize(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                     &target, DescriptorOf<HttpRequestInfo>()),
            results::kOk);
  EXPECT_EQ(read.Url, info.Url);
  EXPECT_EQ(read.RequestType, 2u);
  auto* read_params = read.RequestParams.get<HttpRequestParams>();
  ASSERT_NE(read_params, nullptr);
  EXPECT_EQ(read.RequestParams.descriptor, DescriptorOf<HttpRequestParams>());
  ASSERT_EQ(read_params->HeaderFields.size(), 1u);
  EXPECT_EQ(read_params->HeaderFields[0].Value, string_t("*/*"));
  EXPECT_EQ(read_params->MaximumRedirectsCount, 5);
  // The actual type has to survive the trip, not just the declared one. The check is fatal because
  // the typed access that follows relies on it.
  ASSERT_EQ(read_params->AuthorizationSettings.descriptor,
            DescriptorOf<HttpProxyNtlmAuthorization>());
  auto* read_ntlm = read_params->AuthorizationSettings.get<HttpProxyNtlmAuthorization>();
  EXPECT_EQ(read_ntlm->UserName, wstring_t(u"\u7528\u6237"));
  EXPECT_EQ(read_ntlm->DomainName, wstring_t(u"CORP"));
}

TEST_F(ModuleRecordsSerializationTest, ProgressAndCipherCombinationRoundTripWhole) {
  HttpProgressInfo progress;
  progress.UploadFullSize = 0xfedcba9876543210u;  // past 32 bits: no narrowing on the way
  progress.UploadProcessedSize = 1;
  // The smallest value that needs a 33rd bit: cut to 32 bits it would come back as 0.
  progress.DownloadFullSize = 0x100000000u;
  progress.DownloadCurrentSize = 0xffffffffffffffffu;
  Bytes bytes = Write(&progress, DescriptorOf<HttpProgressInfo>());
  HttpProgressInfo read_progress;
  void* target = &read_progress;
  ASSERT_EQ(serializer_->Deserialize(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                     &target, DescriptorOf<HttpProgressInfo>()),
            results::kOk);
  EXPECT_EQ(read_progress.UploadFullSize, progress.UploadFullSize);
  EXPECT_EQ(read_progress.UploadProcessedSize, 1u);
  EXPECT_EQ(read_progress.DownloadFullSize, progress.DownloadFullSize);
  EXPECT_EQ(read_progress.DownloadCurrentSize, progress.DownloadCurrentSize);

  // The table does not know this record or the progress one, so the descriptor passed to each call
  // is what describes them. 0xff checks that a byte with its top bit set returns unchanged.
  const HttpsEncryptionInfo combination{1, 0xff, 5, 4};
  bytes = Write(&combination, DescriptorOf<HttpsEncryptionInfo>());
  HttpsEncryptionInfo read_combination;
  // The pointer still refers to read_progress and has to be moved to the new record before the
  // second read.
  target = &read_combination;
  ASSERT_EQ(serializer_->Deserialize(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                     &target, DescriptorOf<HttpsEncryptionInfo>()),
            results::kOk);
  EXPECT_EQ(read_combination.KeyExchangeAlgorithmId, 1);
  EXPECT_EQ(read_combination.AuthenticationAlgorithmId, 0xff);
  EXPECT_EQ(read_combination.EncryptionAlgorithmId, 5);
  EXPECT_EQ(read_combination.DigestAlgorithmId, 4);
}

TEST_F(ModuleRecordsSerializationTest, ProviderSettingsRoundTrip) {
  proxy_provider::ProxySettingsProviderSettings settings;
  settings.mode = 2;
  settings.defaultProxy.proxyHost = wstring_t(u"proxy.local");
  settings.defaultProxy.proxyPort = 3128;
  // Lies two embedded records deep, in proxyAuth within defaultProxy, and is not ASCII, so nesting
  // and wide text are covered together.
  settings.defaultProxy.proxyAuth.userName = wstring_t(u"Ren\u00e9");
  settings.useIESetting = true;
  // Too large for 16 bits: with the 16-bit code it would return as 37856.
  settings.cacheErrorResolvingTimeout = 300000;
  const auto* descriptor = DescriptorOf<proxy_provider::ProxySettingsProviderSettings>();
  const Bytes bytes = Write(&settings, descriptor);
  proxy_provider::ProxySettingsProviderSettings read;
  void* target = &read;
  ASSERT_EQ(serializer_->Deserialize(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                     &target, descriptor),
            results::kOk);
  EXPECT_EQ(read.mode, 2u);
  EXPECT_EQ(read.defaultProxy.proxyHost, wstring_t(u"proxy.local"));
  EXPECT_EQ(read.defaultProxy.proxyPort, 3128);
  EXPECT_EQ(read.defaultProxy.proxyAuth.userName, wstring_t(u"Ren\u00e9"));
  EXPECT_TRUE(read.useIESetting);
  // Never set, and next to a flag that was: the two must not be mixed up on the way.
  EXPECT_FALSE(read.useProxyForLocalAddresses);
  EXPECT_EQ(read.cacheErrorResolvingTimeout, 300000u);
}

}  // namespace
}  // namespace zun::remoting
