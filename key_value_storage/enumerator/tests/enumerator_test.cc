// The record enumerator over storages on real files.
#include <algorithm>
#include <string>
#include <vector>

#include "key_value_storage/testing/kv_testing.h"

namespace zun::data_storage {
namespace {

using testing::B;
using testing::S;

class EnumeratorTest : public testing::KeyValueStorageTest {
 protected:
  InterfacePtr<IKeyValueEnumerator> Walk(IKeyValueStorage* storage) {
    InterfacePtr<IKeyValueEnumerator> walk;
    EXPECT_EQ(storage->CreateEnumerator(walk.Out()), 0);
    return walk;
  }
  // The record indexes of one pass.
  static std::vector<std::int64_t> Pass(IKeyValueEnumerator* walk) {
    std::vector<std::int64_t> indexes;
    result_t r;
    while ((r = walk->Next()) == 0) {
      std::int64_t index = 0;
      EXPECT_EQ(walk->GetIndex(&index), 0);
      indexes.push_back(index);
    }
    EXPECT_EQ(r, results::kFalse);
    return indexes;
  }
  static void ExpectOnNoRecord(IKeyValueEnumerator* walk) {
    Bytes bytes;
    std::int64_t index = 0;
    EXPECT_EQ(walk->GetKey(&bytes), results::kInvalidState);
    EXPECT_EQ(walk->GetValue(&bytes), results::kInvalidState);
    EXPECT_EQ(walk->GetIndex(&index), results::kInvalidState);
  }
};

TEST_F(EnumeratorTest, AnEmptyStorageHasNoRecord) {
  auto storage = Open("empty.kvdb");
  auto walk = Walk(storage.get());
  const std::size_t lines = TraceLines();
  ExpectOnNoRecord(walk.get());
  EXPECT_EQ(walk->Next(), results::kFalse);
  ExpectOnNoRecord(walk.get());
  EXPECT_EQ(TraceLines(), lines);  // no line for any of it
}

// In SQLite's order for "SELECT rowid FROM storage", which walks the smaller
// key index: the order of the key hashes, not of the indexes.
TEST_F(EnumeratorTest, PassesGiveEveryRecordOnce) {
  auto storage = Open("three.kvdb");
  std::vector<std::int64_t> added(3);
  ASSERT_EQ(storage->Add(B("one"), B("1"), &added[0]), 0);
  ASSERT_EQ(storage->Add(B("two"), B("2"), &added[1]), 0);
  ASSERT_EQ(storage->Add(B("three"), B("3"), &added[2]), 0);
  auto walk = Walk(storage.get());
  ExpectOnNoRecord(walk.get());
  const std::vector<std::int64_t> first = Pass(walk.get());
  std::vector<std::int64_t> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, added);
  ExpectOnNoRecord(walk.get());
  ASSERT_EQ(walk->Reset(), 0);
  ExpectOnNoRecord(walk.get());
  ASSERT_EQ(walk->Next(), 0);
  Bytes key, value, expected_key, expected_value;
  ASSERT_EQ(walk->GetKey(&key), 0);
  ASSERT_EQ(walk->GetValue(&value), 0);
  ASSERT_EQ(storage->GetByIndex(first[0], &expected_key, &expected_value), 0);
  EXPECT_EQ(key, expected_key);
  EXPECT_EQ(value, expected_value);
  ASSERT_EQ(walk->Reset(), 0);
  EXPECT_EQ(Pass(walk.get()), first);
}

TEST_F(EnumeratorTest, KeyAndValueAreReadAfresh) {
  auto storage = Open("afresh.kvdb");
  std::int64_t first = 0, second = 0, index = 0;
  ASSERT_EQ(storage->Add(B("a"), B("old"), &first), 0);
  ASSERT_EQ(storage->Add(B("b"), B("kept"), &second), 0);
  auto walk = Walk(storage.get());
  ASSERT_EQ(walk->Next(), 0);
  ASSERT_EQ(storage->SetByIndex(first, B("new")), 0);
  Bytes value;
  ASSERT_EQ(walk->GetValue(&value), 0);
  EXPECT_EQ(S(value), "new");

  // Deleted under it: not found, traced, and it stays on that index.
  ASSERT_EQ(storage->DeleteByIndex(first), 0);
  Bytes key = B("untouched");
  EXPECT_EQ(walk->GetKey(&key), results::kNotFound);
  EXPECT_EQ(walk->GetValue(&value), results::kNotFound);
  EXPECT_TRUE(Traced("kv_st\tInvalidResultException - Step(get)")) << Trace();
  ASSERT_EQ(walk->GetIndex(&index), 0);
  EXPECT_EQ(index, first);
  ASSERT_EQ(walk->Next(), 0);
  ASSERT_EQ(walk->GetIndex(&index), 0);
  EXPECT_EQ(index, second);
}

TEST_F(EnumeratorTest, TheEnumeratorKeepsItsStorageOpen) {
  InterfacePtr<IKeyValueEnumerator> walk;
  {
    auto storage = Open("kept.kvdb");
    std::int64_t index = 0;
    ASSERT_EQ(storage->Add(B("k"), B("v"), &index), 0);
    walk = Walk(storage.get());
  }
  ASSERT_EQ(walk->Next(), 0);
  Bytes value;
  ASSERT_EQ(walk->GetValue(&value), 0);
  EXPECT_EQ(S(value), "v");
  EXPECT_EQ(walk->Next(), results::kFalse);
  walk.reset();  // the storage goes with it; TearDown counts what is left
}

TEST_F(EnumeratorTest, SeveralEnumeratorsAreIndependent) {
  auto storage = Open("several.kvdb");
  std::int64_t index = 0;
  ASSERT_EQ(storage->Add(B("a"), B("1"), &index), 0);
  ASSERT_EQ(storage->Add(B("b"), B("2"), &index), 0);
  auto one = Walk(storage.get());
  auto two = Walk(storage.get());
  ASSERT_EQ(one->Next(), 0);
  ASSERT_EQ(one->Next(), 0);
  ASSERT_EQ(two->Next(), 0);
  Bytes key;
  ASSERT_EQ(two->GetKey(&key), 0);
  EXPECT_EQ(S(key), "a");
  ASSERT_EQ(one->GetKey(&key), 0);
  EXPECT_EQ(S(key), "b");
}

TEST_F(EnumeratorTest, ItAnswersItsOneInterface) {
  auto storage = Open("interface.kvdb");
  auto walk = Walk(storage.get());
  void* out = nullptr;
  for (iid_t iid : {iid_t{0}, IKeyValueEnumerator::kIid}) {
    ASSERT_EQ(walk->QueryInterface(iid, &out), 0);
    EXPECT_EQ(out, walk.get());
    walk->Release();
  }
  EXPECT_EQ(walk->QueryInterface(IKeyValueStorage::kIid, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(walk->GetKey(nullptr), results::kInvalidArgument);
}

}  // namespace
}  // namespace zun::data_storage
