/*
 * Runs the object storage over an in-memory XML node with a real serializer. The fixture builds
 * node, factory and storage in that order and releases them in reverse, then checks that nothing
 * still refers to the locator. Tests act through the storage and look at the node directly to
 * count children or read their names.
 */
#include "data_storage/object_storage/object_storage.h"

#include <gtest/gtest.h>

#include <string>

#include "data_storage/object_storage/object_key.h"
#include "data_storage/object_storage/object_storage_factory.h"
#include "data_storage/object_storage/tests/object_records.h"
#include "data_storage/xml_storage/xml_storage.h"

namespace zun::data_storage {
namespace {

using testing::MakeProbe;
using testing::Probe;
using Node = InterfacePtr<IStorageNode>;

// Points at `p` without owning it, with a null holder, so `p` must outlive the returned object. It
// serves both as a source for Save and as a target for Load.
AnyObject Ref(Probe& p) { return AnyObject{&p, DescriptorOf<Probe>(), nullptr}; }

class ObjectStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XmlStorage* xml = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &xml), results::kOk);
    // node_ takes a reference of its own, so the one from creation is released next; `xml` stays
    // valid through node_.
    node_ = Node(xml);
    xml->Release();
    ASSERT_EQ(xml->InitNew(nullptr, "objects"), results::kOk);
    ObjectStorageFactory* factory = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &factory), results::kOk);
    factory_ = InterfacePtr<ObjectStorageFactory>::Adopt(factory);
    ASSERT_EQ(factory_->CreateObjectStorage(node_.get(), storage_.Out()), results::kOk);
  }
  void TearDown() override {
    storage_.reset();
    factory_.reset();
    node_.reset();
    // The locator is a member and doesn't go away by reference count; a count above zero means
    // some object was leaked.
    EXPECT_EQ(locator_.refs(), 0u);
  }

  std::uint32_t Children() {
    // Starts at a value no test expects, so a call that succeeds without writing the count would
    // show.
    std::uint32_t n = 99;
    EXPECT_EQ(node_->GetNodesCount(&n), results::kOk);
    return n;
  }

  testing::SerializerLocator locator_;
  Node node_;
  InterfacePtr<ObjectStorageFactory> factory_;
  InterfacePtr<IObjectStorage> storage_;
};

TEST_F(ObjectStorageTest, SavingAKeyAgainReplacesItsOneChild) {
  const wstring_t key(u"settings");
  EXPECT_EQ(storage_->Contains(key), results::kFalse);
  Probe first = MakeProbe(1), second = MakeProbe(2);
  ASSERT_EQ(storage_->Save(key, Ref(first)), results::kOk);
  EXPECT_EQ(storage_->Contains(key), results::kOk);
  // The second save must remove the first child before adding its own, or the count would be 2.
  ASSERT_EQ(storage_->Save(key, Ref(second)), results::kOk);
  EXPECT_EQ(Children(), 1u);
  Probe read;
  // `into` points at `read`, so Load fills `read` in place.
  AnyObject into = Ref(read);
  ASSERT_EQ(storage_->Load(key, &into), results::kOk);
  EXPECT_EQ(read, second);
  ASSERT_EQ(storage_->Remove(key), results::kOk);
  EXPECT_EQ(storage_->Contains(key), results::kFalse);
  EXPECT_EQ(storage_->Load(key, &into), results::kPathNotFound);
  EXPECT_EQ(storage_->Load(key, nullptr), results::kInvalidArgument);
  // Refused for its null object pointer before the node is touched, so the count below stays 0.
  EXPECT_EQ(storage_->Save(key, AnyObject{}), results::kInvalidArgument);
  EXPECT_EQ(Children(), 0u);
}

TEST_F(ObjectStorageTest, KeysBecomeNodeNamesUnitByUnit) {
  // One unit from each length class: 1, 2 and 3 bytes.
  EXPECT_EQ(ObjectKeyToNodeName(u"a\u00e9\u20ac"), "a\xc3\xa9\xe2\x82\xac");
  // A character beyond U+FFFF: each surrogate in three bytes of its own.
  EXPECT_EQ(ObjectKeyToNodeName(u"\U0001F600"), "\xed\xa0\xbd\xed\xb8\x80");

  const wstring_t key(u"caf\u00e9");
  Probe p = MakeProbe(3);
  ASSERT_EQ(storage_->Save(key, Ref(p)), results::kOk);
  char name[16];
  // Goes in as the capacity of `name`.
  std::uint32_t size = sizeof name;
  ASSERT_EQ(node_->GetNodeName(0, name, &size), results::kOk);
  EXPECT_STREQ(name, "caf\xc3\xa9");
}

TEST_F(ObjectStorageTest, ClearRemovesEveryChild) {
  // Clearing an empty storage is a success, not an error.
  EXPECT_EQ(storage_->Clear(), results::kOk);
  for (int i = 0; i < 5; ++i) {
    Probe p = MakeProbe(i);
    const std::string key = "k" + std::to_string(i);
    ASSERT_EQ(storage_->Save(wstring_t(std::u16string(key.begin(), key.end()).c_str()), Ref(p)),
              results::kOk);
  }
  EXPECT_EQ(Children(), 5u);
  EXPECT_EQ(storage_->Clear(), results::kOk);
  EXPECT_EQ(Children(), 0u);
}

TEST_F(ObjectStorageTest, AnEnumeratorListsTheObjectsAndMayOutliveItsStorage) {
  EXPECT_EQ(storage_->CreateEnumerator(nullptr), results::kInvalidArgument);
  Probe a = MakeProbe(1), b = MakeProbe(2);
  ASSERT_EQ(storage_->Save(wstring_t(u"alpha"), Ref(a)), results::kOk);
  ASSERT_EQ(storage_->Save(wstring_t(u"beta"), Ref(b)), results::kOk);
  InterfacePtr<IStorageNodeEnumerator> enumerator;
  ASSERT_EQ(storage_->CreateEnumerator(enumerator.Out()), results::kOk);
  // Released first: the enumerator keeps what its lock lives in.
  storage_.reset();
  wstring_t name;
  // A new enumerator stands before the first child, so MoveNext comes before any read.
  ASSERT_EQ(enumerator->MoveNext(), results::kOk);
  ASSERT_EQ(enumerator->GetCurrentName(&name), results::kOk);
  EXPECT_EQ(name.view(), u"alpha");
  ASSERT_EQ(enumerator->MoveNext(), results::kOk);
  Probe read;
  AnyObject into = Ref(read);
  ASSERT_EQ(enumerator->GetCurrent(&name, &into), results::kOk);
  EXPECT_EQ(name.view(), u"beta");
  EXPECT_EQ(read, b);
  // The end is reported as kFalse, which is a success code, so callers must compare with kOk to
  // stop.
  EXPECT_EQ(enumerator->MoveNext(), results::kFalse);
}

TEST_F(ObjectStorageTest, TheFactoryNeedsANodeAndASerializer) {
  InterfacePtr<IObjectStorage> made;
  EXPECT_EQ(factory_->CreateObjectStorage(nullptr, made.Out()), results::kInvalidArgument);
  EXPECT_EQ(factory_->CreateObjectStorage(node_.get(), nullptr), results::kInvalidArgument);
  // Only the new storage is affected: storage_ got its serializer in SetUp. The locator's failure
  // code comes back through Init and the factory unchanged.
  locator_.serve_serializer = false;
  EXPECT_EQ(factory_->CreateObjectStorage(node_.get(), made.Out()), results::kNoInterface);
  EXPECT_EQ(made.get(), nullptr);
  locator_.serve_serializer = true;
}

}  // namespace
}  // namespace zun::data_storage
