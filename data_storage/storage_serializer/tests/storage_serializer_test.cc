#include "data_storage/storage_serializer/storage_serializer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data_storage/json_storage/json_storage_open.h"
#include "data_storage/registry_storage/registry_storage_factory.h"
#include "data_storage/storage_node/tests/memory_io.h"
#include "data_storage/storage_serializer/serializer_factories.h"
#include "data_storage/storage_serializer/storage_deserialization_error.h"
#include "data_storage/storage_serializer/storage_node_enumerator.h"
#include "data_storage/storage_serializer/tests/settings_types.h"
#include "data_storage/xml_storage/xml_storage.h"
#include "platform/registry/registry_location.h"
#include "platform/thread/thread_id.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;
using testing::Circle;
using testing::Endpoint;
using testing::Entry;
using testing::MemoryIO;
using testing::SampleSettings;
using testing::Settings;
using Node = InterfacePtr<IStorageNode>;

class StorageSerializerTest : public ::testing::Test {
 public:
  using Opener = InterfacePtr<IStorageNode> (StorageSerializerTest::*)(const char*, bool);

 protected:
  void SetUp() override {
    services::MetaInfoRegistryImpl* registry = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &registry), results::kOk);
    registry_ = InterfacePtr<services::MetaInfoRegistryImpl>::Adopt(registry);
    std::size_t count = 0;
    const SerializationDescriptor* const* all = testing::SettingsDescriptors(&count);
    for (std::size_t i = 0; i < count; ++i)
      ASSERT_EQ(registry_->RegisterMetaInfo(all[i]), results::kOk);
    StorageSerializer* serializer = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &serializer, static_cast<IMetaInfoRegistry*>(registry_.get()),
                           false),
              results::kOk);
    serializer_ = InterfacePtr<StorageSerializer>::Adopt(serializer);

    dir_ = std::filesystem::temp_directory_path() /
           ("storage_serializer_test_" + std::to_string(platform::GetCurrentProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (registry_directory_set_) platform::SetRegistryDirectory(nullptr);
    std::filesystem::remove_all(dir_);
    serializer_.reset();
    registry_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  IStorageSerializer* plain() { return serializer_.get(); }
  IStorageSerializerEx* ex() { return serializer_.get(); }

  std::u16string Path(const char* name) const {
    const std::string s = (dir_ / name).string();
    return std::u16string(s.begin(), s.end());
  }
  std::string FileText(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 public:
  Node JsonFile(const char* name, bool read_only) {
    Node root;
    EXPECT_EQ(OpenJsonFile(&locator_, Path(name), read_only, nullptr, false, root.Out()),
              results::kOk);
    return root;
  }
  // A key of a registry kept in the test's directory; `name` is its subkey.
  Node RegistryKey(const char* name, bool read_only) {
    if (!registry_directory_set_) {
      EXPECT_EQ(platform::SetRegistryDirectory((dir_ / "registry").string().c_str()), 0u);
      registry_directory_set_ = true;
    }
    RegistryStorageFactory* factory = nullptr;
    EXPECT_EQ(CreateObject(&locator_, &factory), results::kOk);
    auto held = InterfacePtr<RegistryStorageFactory>::Adopt(factory);
    Node root;
    const std::string path = std::string("hkcu\\Software\\ZunSerializerTest\\") + name;
    EXPECT_EQ(factory->Open(path.c_str(), root.Out(), !read_only), results::kOk);
    return root;
  }
  Node XmlFile(const char* name, bool read_only) {
    XmlStorage* root = nullptr;
    EXPECT_EQ(CreateObject(&locator_, &root), results::kOk);
    const std::u16string path = Path(name);
    EXPECT_EQ(root->InitFromFile(path.c_str(), read_only, nullptr), results::kOk);
    return Node::Adopt(root);
  }

 protected:
  Node FromXml(const char* text) {
    XmlStorage* root = nullptr;
    EXPECT_EQ(CreateObject(&locator_, &root), results::kOk);
    EXPECT_EQ(root->InitFromText(text, nullptr), results::kOk);
    return Node::Adopt(root);
  }
  Node JsonStream(MemoryIO* io) {
    Node root;
    EXPECT_EQ(CreateJsonStorage(&locator_, io, nullptr, false, root.Out()), results::kOk);
    return root;
  }

  template <class T>
  result_t Write(IStorageNode* node, const T& object) {
    return plain()->Serialize(ObjectRef{&object, DescriptorOf<T>()}, node);
  }
  template <class T>
  result_t Read(IStorageNode* node, T& object) {
    return plain()->Deserialize(node, &object, DescriptorOf<T>());
  }

  // Writes `settings` into a new file of each kind and reads it back with a
  // storage of its own.
  void RoundTrip(Opener open, const char* file) {
    Settings written = SampleSettings();
    Circle* circle = written.shape.Create<Circle>(DescriptorOf<Circle>(), &locator_.allocator);
    circle->color = 0xff0000;
    circle->radius = 7;
    {
      Node root = (this->*open)(file, false);
      ASSERT_EQ(Write(root.get(), written), results::kOk);
      ASSERT_EQ(root->Flush(), results::kOk);
    }
    Settings read;
    {
      Node root = (this->*open)(file, true);
      ASSERT_EQ(Read(root.get(), read), results::kOk);
    }
    EXPECT_TRUE(read == written) << FileText(file);
    EXPECT_EQ(read.title.view(), u"Euro \u20ac and smile \U0001F600");
    ASSERT_NE(read.shape.object, nullptr);
    EXPECT_EQ(read.shape.descriptor, DescriptorOf<Circle>());

    // Written twice into the same node, with shorter lists the second time:
    // what reads back is the second record, once.
    Settings second = SampleSettings(2);
    second.entries.pop_back();
    second.mirrors.resize(1);
    {
      Node root = (this->*open)(file, false);
      ASSERT_EQ(Write(root.get(), written), results::kOk);
      ASSERT_EQ(Write(root.get(), second), results::kOk);
      ASSERT_EQ(root->Flush(), results::kOk);
    }
    Settings again;
    Node root = (this->*open)(file, true);
    ASSERT_EQ(Read(root.get(), again), results::kOk);
    EXPECT_TRUE(again == second) << FileText(file);
    EXPECT_EQ(again.entries.size(), 1u);
    EXPECT_EQ(again.mirrors.size(), 1u);
    EXPECT_EQ(again.shape.object, nullptr) << "the absent object reads back absent";
  }

  zun::testing::TestLocator locator_;
  InterfacePtr<services::MetaInfoRegistryImpl> registry_;
  InterfacePtr<StorageSerializer> serializer_;
  std::filesystem::path dir_;
  bool registry_directory_set_ = false;
};

TEST_F(StorageSerializerTest, SettingsRoundTripThroughAJsonFile) {
  RoundTrip(&StorageSerializerTest::JsonFile, "settings.json");
}

TEST_F(StorageSerializerTest, SettingsRoundTripThroughAnXmlFile) {
  RoundTrip(&StorageSerializerTest::XmlFile, "settings.xml");
}

TEST_F(StorageSerializerTest, StoredFormIsReadable) {
  struct Small {
    std::uint32_t count = 3;
    std::vector<std::uint32_t> list{1, 2};
    std::vector<Entry> named{{wstring_t(u"one"), 1}};
  };
  static constexpr FieldDescriptor kFields[] = {
      describe::Field<std::uint32_t>("count", offsetof(Small, count)),
      describe::Field<std::vector<std::uint32_t>>("list", offsetof(Small, list)),
      describe::Field<std::vector<Entry>>("named", offsetof(Small, named)), kEndFieldRow};
  static const SerializationDescriptor kSmall{0x77, "Small", sizeof(Small), kFields,
                                              &kTypeOperations<Small>};
  const Small small;
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = JsonStream(io.get());
  ASSERT_EQ(plain()->Serialize(ObjectRef{&small, &kSmall}, root.get()), results::kOk);
  ASSERT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(io->data(),
            "{\n"
            "  \"unique_id\": 119,\n"
            "  \"count\": 3,\n"
            "  \"list\": \n"
            "      [\n"
            "        1,\n"
            "        2\n"
            "      ],\n"
            "  \"named\": \n"
            "      {\n"
            "        \"one\": {\n"
            "              \"unique_id\": 1584857090,\n"
            "              \"weight\": 1\n"
            "            }\n"
            "      }\n"
            "}");
}

TEST_F(StorageSerializerTest, NoIdFlagWritesNoUniqueId) {
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = JsonStream(io.get());
  const Settings settings = SampleSettings();
  ASSERT_EQ(ex()->Serialize(ObjectRef{&settings, DescriptorOf<Settings>()}, root.get(),
                            storage_serializer_flags::kNoId, nullptr),
            results::kOk);
  ASSERT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(io->data().find("unique_id"), std::string::npos) << io->data();
  Settings read;
  AnyObject target{&read, DescriptorOf<Settings>(), nullptr};
  ASSERT_EQ(ex()->Deserialize(&target, root.get(), storage_serializer_flags::kNoId, nullptr),
            results::kOk);
  EXPECT_EQ(read.primary, settings.primary);
  EXPECT_EQ(read.entries, settings.entries);
}

TEST_F(StorageSerializerTest, MissingValuesKeepTheFieldsUnlessStrict) {
  Node root = FromXml("<root unique_id=\"1584857093\" title=\"only the title\"/>");
  Settings read = SampleSettings(3);
  const Settings before = read;
  ASSERT_EQ(Read(root.get(), read), results::kOk);
  EXPECT_EQ(read.title.view(), u"only the title");
  EXPECT_EQ(read.ratio, before.ratio);
  EXPECT_EQ(read.entries, before.entries);

  ISerializerError* error = nullptr;
  AnyObject target{&read, DescriptorOf<Settings>(), nullptr};
  EXPECT_EQ(ex()->Deserialize(&target, root.get(), storage_serializer_flags::kStrict, &error),
            results::kFileNotFound);
  ASSERT_NE(error, nullptr);
  auto held = InterfacePtr<ISerializerError>::Adopt(error);
  wstring_t description;
  ASSERT_EQ(error->GetDescription(&description), results::kOk);
  EXPECT_EQ(description.view(), u"Value not found");
  void* p = nullptr;
  ASSERT_EQ(error->QueryInterface(IStorageDeserializationError::kIid, &p), results::kOk);
  auto details = InterfacePtr<IStorageDeserializationError>::Adopt(
      static_cast<IStorageDeserializationError*>(p));
  Node failed;
  ASSERT_EQ(details->GetFailedNode(failed.Out()), results::kOk);
  EXPECT_EQ(failed.get(), root.get());
  SerializerErrorInfo info;
  ASSERT_EQ(details->GetInfo(&info), results::kOk);
  EXPECT_STREQ(info.field.name, "ratio");
  ISerializerError* next = nullptr;
  EXPECT_EQ(details->GetNested(&next), results::kFalse);
}

TEST_F(StorageSerializerTest, WrongTypeIsReported) {
  Node root = FromXml("<root unique_id=\"1584857089\" port=\"not a number\"/>");
  Endpoint endpoint;
  ISerializerError* error = nullptr;
  AnyObject target{&endpoint, DescriptorOf<Endpoint>(), nullptr};
  EXPECT_EQ(ex()->Deserialize(&target, root.get(), 0, &error), results::kInvalidType);
  ASSERT_NE(error, nullptr);
  auto held = InterfacePtr<ISerializerError>::Adopt(error);
  wstring_t description;
  ASSERT_EQ(error->GetDescription(&description), results::kOk);
  EXPECT_EQ(description.view(), u"Invalid type of the value");
}

TEST_F(StorageSerializerTest, KeysThatCannotNameNodesGoByIndex) {
  Settings settings;
  settings.entries = {{wstring_t(u"plain"), 1},
                      {wstring_t(u"two words"), 2},
                      {wstring_t(u"1st"), 3},
                      {wstring_t(u"item_x"), 4}};
  for (Opener open :
       {Opener(&StorageSerializerTest::JsonFile), Opener(&StorageSerializerTest::XmlFile)}) {
    const char* file = open == Opener(&StorageSerializerTest::JsonFile) ? "k.json" : "k.xml";
    {
      Node root = (this->*open)(file, false);
      ASSERT_EQ(Write(root.get(), settings), results::kOk);
      ASSERT_EQ(root->Flush(), results::kOk);
    }
    Settings read;
    Node root = (this->*open)(file, true);
    ASSERT_EQ(Read(root.get(), read), results::kOk);
    EXPECT_EQ(read.entries, settings.entries) << FileText(file);
    Node entries;
    ASSERT_EQ(root->GetNode("entries", entries.Out()), results::kOk);
    Node first;
    EXPECT_EQ(entries->GetNode("plain", first.Out()), results::kOk) << "a plain key names its node";
  }
}

// Keys name the element nodes: two keys the target takes for one name (the
// registry compares without case) would leave one element where two were
// written, so such an array is refused whole.
TEST_F(StorageSerializerTest, RepeatedKeysAreRefusedUnderTheTargetsNameComparison) {
  using Entries = std::vector<Entry>;
  const struct {
    const char* what;
    Entries entries;
    bool registry_refuses;
    bool others_refuse;
    const char* repeated;
  } cases[] = {
      {"exact repeat",
       {{wstring_t(u"same"), 1}, {wstring_t(u"same"), 2}, {wstring_t(u"other"), 3}},
       true,
       true,
       "same"},
      {"case-only repeat",
       {{wstring_t(u"same"), 1}, {wstring_t(u"Same"), 2}, {wstring_t(u"other"), 3}},
       true,
       false,
       "Same"},
      {"distinct",
       {{wstring_t(u"alpha"), 1}, {wstring_t(u"beta"), 2}, {wstring_t(u"gamma"), 3}},
       false,
       false,
       nullptr},
  };
  const struct {
    const char* kind;
    Opener open;
    bool registry;
  } targets[] = {{"registry", &StorageSerializerTest::RegistryKey, true},
                 {"json", &StorageSerializerTest::JsonFile, false},
                 {"xml", &StorageSerializerTest::XmlFile, false}};
  int file = 0;
  for (const auto& target : targets) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(target.kind) + ", " + c.what);
      const std::string name = "keys" + std::to_string(file++) + "." + target.kind;
      Settings written = SampleSettings();
      {
        // An earlier record, then the one with the keys of the case.
        Node root = (this->*target.open)(name.c_str(), false);
        ASSERT_EQ(Write(root.get(), written), results::kOk);
        written.entries = c.entries;
        const std::size_t lines = locator_.tracer.lines().size();
        const bool refused = target.registry ? c.registry_refuses : c.others_refuse;
        ASSERT_EQ(Write(root.get(), written), refused ? results::kFound : results::kOk);
        const auto traced = locator_.tracer.lines();
        if (refused) {
          ASSERT_EQ(traced.size(), lines + 1);
          EXPECT_NE(traced.back().text.find(std::string("\"") + c.repeated + "\""),
                    std::string::npos)
              << traced.back().text;
        } else {
          EXPECT_EQ(traced.size(), lines);
        }
        ASSERT_EQ(root->Flush(), results::kOk);
        Node root_again = (this->*target.open)(name.c_str(), true);
        Node entries;
        const result_t found = root_again->GetNode("entries", entries.Out());
        if (refused) {
          EXPECT_TRUE(Failed(found)) << "nothing of the refused array is written";
          continue;
        }
        ASSERT_EQ(found, results::kOk);
      }
      Settings read;
      Node root = (this->*target.open)(name.c_str(), true);
      ASSERT_EQ(Read(root.get(), read), results::kOk);
      EXPECT_EQ(read.entries, c.entries);
    }
  }
}

TEST_F(StorageSerializerTest, LongArraysNameElementsInFourDigitsOrMore) {
  struct Many {
    std::vector<std::uint32_t> values;
  };
  static constexpr FieldDescriptor kFields[] = {
      describe::Field<std::vector<std::uint32_t>>("values", offsetof(Many, values)), kEndFieldRow};
  static const SerializationDescriptor kMany{0x78, "Many", sizeof(Many), kFields,
                                             &kTypeOperations<Many>};
  Many many;
  for (std::uint32_t i = 0; i < 10001; ++i) many.values.push_back(i * 3);
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = JsonStream(io.get());
  ASSERT_EQ(plain()->Serialize(ObjectRef{&many, &kMany}, root.get()), results::kOk);
  Node values;
  ASSERT_EQ(root->GetNode("values", values.Out()), results::kOk);
  char name[8];
  std::uint32_t size = sizeof name;
  ASSERT_EQ(values->GetValueName(10000, name, &size), results::kOk);
  EXPECT_STREQ(name, "10000");
  Many read;
  ASSERT_EQ(plain()->Deserialize(root.get(), &read, &kMany), results::kOk);
  EXPECT_EQ(read.values, many.values);
}

TEST_F(StorageSerializerTest, EmptyArrayOfValuesLeavesTheContainer) {
  Settings settings;
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = JsonStream(io.get());
  ASSERT_EQ(Write(root.get(), settings), results::kOk);
  Settings read;
  read.numbers = {9, 9};
  ASSERT_EQ(Read(root.get(), read), results::kOk);
  EXPECT_EQ(read.numbers, (std::vector<std::uint32_t>{9, 9}));
}

TEST_F(StorageSerializerTest, ObjectIsCreatedFromTheStoredId) {
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = JsonStream(io.get());
  const Endpoint endpoint{wstring_t(u"h"), 5};
  ASSERT_EQ(Write(root.get(), endpoint), results::kOk);
  AnyObject made{nullptr, nullptr, nullptr};
  ASSERT_EQ(plain()->Deserialize(&made, root.get()), results::kOk);
  ASSERT_NE(made.object, nullptr);
  EXPECT_EQ(made.descriptor, DescriptorOf<Endpoint>());
  EXPECT_EQ(*static_cast<Endpoint*>(made.object), endpoint);
  ReleaseObject(made);
}

TEST_F(StorageSerializerTest, NullArgumentsAreRefused) {
  const Endpoint endpoint;
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = JsonStream(io.get());
  EXPECT_TRUE(Failed(plain()->Serialize(ObjectRef{&endpoint, DescriptorOf<Endpoint>()}, nullptr)));
  EXPECT_TRUE(Failed(plain()->Serialize(ObjectRef{nullptr, DescriptorOf<Endpoint>()}, root.get())));
  EXPECT_TRUE(Failed(plain()->Deserialize(root.get(), nullptr, DescriptorOf<Endpoint>())));
}

TEST_F(StorageSerializerTest, EnumeratorReadsEachChild) {
  platform::CriticalSection lock;
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = JsonStream(io.get());
  IStorageNodeEnumerator* raw = nullptr;
  EXPECT_EQ(CreateStorageNodeEnumerator(&locator_, plain(), root.get(), nullptr, &raw),
            results::kUnexpected);
  ASSERT_EQ(CreateStorageNodeEnumerator(&locator_, plain(), root.get(), &lock, &raw), results::kOk);
  auto enumerator = InterfacePtr<IStorageNodeEnumerator>::Adopt(raw);
  EXPECT_EQ(enumerator->MoveNext(), results::kFalse);

  for (const char* name : {"first", "second"}) {
    Node child;
    ASSERT_EQ(root->AddNode(name, child.Out()), results::kOk);
    const Endpoint endpoint{wstring_t(u"host"), static_cast<std::uint16_t>(name[0])};
    ASSERT_EQ(Write(child.get(), endpoint), results::kOk);
  }
  ASSERT_EQ(enumerator->Reset(), results::kOk);
  wstring_t name;
  EXPECT_EQ(enumerator->GetCurrentName(&name), results::kInvalidIndex);
  ASSERT_EQ(enumerator->MoveNext(), results::kOk);
  ASSERT_EQ(enumerator->GetCurrentName(&name), results::kOk);
  EXPECT_EQ(name.view(), u"first");
  ASSERT_EQ(enumerator->MoveNext(), results::kOk);
  AnyObject object{nullptr, nullptr, nullptr};
  ASSERT_EQ(enumerator->GetCurrent(&name, &object), results::kOk);
  EXPECT_EQ(name.view(), u"second");
  ASSERT_NE(object.object, nullptr);
  EXPECT_EQ(static_cast<Endpoint*>(object.object)->port, 's');
  ReleaseObject(object);
  EXPECT_EQ(enumerator->MoveNext(), results::kFalse);
  EXPECT_EQ(enumerator->MoveNext(), results::kFalse);
  EXPECT_EQ(enumerator->GetCurrentName(&name), results::kInvalidIndex);
}

TEST_F(StorageSerializerTest, FactoriesMakeSerializersWithTheirSource) {
  StorageSerializerFactory* storage = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &storage), results::kOk);
  auto held = InterfacePtr<StorageSerializerFactory>::Adopt(storage);
  IStorageSerializerEx* made = nullptr;
  EXPECT_EQ(storage->CreateSerializer(nullptr, false, &made), results::kInvalidArgument);
  ASSERT_EQ(storage->CreateSerializer(registry_.get(), false, &made), results::kOk);
  auto serializer = InterfacePtr<IStorageSerializerEx>::Adopt(made);
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = JsonStream(io.get());
  const Endpoint endpoint{wstring_t(u"x"), 1};
  EXPECT_EQ(
      serializer->Serialize(ObjectRef{&endpoint, DescriptorOf<Endpoint>()}, root.get(), 0, nullptr),
      results::kOk);

  BinarySerializerFactory* binary = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &binary), results::kOk);
  auto held_binary = InterfacePtr<BinarySerializerFactory>::Adopt(binary);
  IBinarySerializerEx* made_binary = nullptr;
  EXPECT_TRUE(Failed(binary->CreateSerializer(registry_.get(), 2, false, &made_binary)));
  ASSERT_EQ(binary->CreateSerializer(registry_.get(), 0, false, &made_binary), results::kOk);
  made_binary->Release();
}

TEST(StorageDeserializationErrorTest, DescribesTheStorageCodes) {
  zun::testing::TestLocator locator;
  const struct {
    result_t code;
    const char16_t* text;
  } cases[] = {{results::kPathNotFound, u"Node not found"},
               {results::kFileNotFound, u"Value not found"},
               {results::kInvalidType, u"Invalid type of the value"},
               {results::kInvalidArgument, u"Invalid argument"}};
  for (const auto& c : cases) {
    StorageDeserializationError* error = nullptr;
    ASSERT_EQ(CreateObject(&locator, &error, static_cast<IStorageNode*>(nullptr), c.code,
                           static_cast<const SerializationDescriptor*>(nullptr),
                           static_cast<const FieldDescriptor*>(nullptr), 0xFFFFFFFFu),
              results::kOk);
    wstring_t text;
    ASSERT_EQ(error->GetDescription(&text), results::kOk);
    EXPECT_EQ(text.view(), c.text);
    void* other = nullptr;
    EXPECT_EQ(error->QueryInterface(0x8a6b996d, &other), results::kNoInterface);
    error->Release();
  }
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::data_storage
