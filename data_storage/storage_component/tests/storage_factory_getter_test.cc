/*
 * Checks the factory getter from the caller's side: ids go in, and the factories that come back
 * are used to create real objects. One test walks a table of the served ids, one asks for ids that
 * are not served, and one follows the JSON factory through to the text it writes on a stream. The
 * locator's counts are read last, after the created objects are released, so a leaked reference
 * shows up there.
 */
#include "data_storage/storage_component/storage_factory_getter.h"

#include <gtest/gtest.h>

#include "data_storage/storage_node/tests/memory_io.h"
#include "zun/data_storage/json_storage.h"
#include "zun/data_storage/object_storage.h"
#include "zun/data_storage/registry_storage.h"
#include "zun/data_storage/storage_classes.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/data_storage/values_free_adapter.h"
#include "zun/data_storage/xml_storage.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::data_storage {
namespace {

namespace ids = class_ids;

// Each row pairs a class id with an interface its object must answer. The two registry ids use
// different interface ids, so the row for the second also covers the alternate one.
TEST(StorageFactoryGetterTest, ServesItsBuiltClassesWithOneStaticFactoryEach) {
  const struct {
    clsid_t id;
    iid_t iid;
  } served[] = {{ids::kStorageSerializer, IStorageSerializer::kIid},
                {ids::kBinarySerializer, IBinarySerializer::kIid},
                {ids::kStorageSerializerFactory, IStorageSerializerFactory::kIid},
                {ids::kBinarySerializerFactory, IBinarySerializerFactory::kIid},
                {ids::kRegistryStorageFactory, IRegistryStorageFactory::kIid},
                {ids::kRegistryStorageFactory2, IRegistryStorageFactory::kAlternateIid},
                {ids::kJsonStorageFactory, IJsonStorageFactory2::kIid},
                {ids::kXmlStorageFactory, IXmlStorageFactory::kIid},
                {ids::kXmlStorageFactory2, IXmlStorageFactory2::kIid},
                {ids::kObjectStorageFactory, IObjectStorageFactory::kIid},
                {ids::kValuesFreeStorageAdapterFactory, IValuesFreeStorageAdapterFactory::kIid}};
  zun::testing::TestLocator locator;
  for (const auto& s : served) {
    IObjectFactory* first = nullptr;
    IObjectFactory* second = nullptr;
    ASSERT_EQ(GetObjectFactory(&locator, s.id, &first), results::kOk) << std::hex << s.id;
    ASSERT_EQ(GetObjectFactory(&locator, s.id, &second), results::kOk);
    // Two requests must give the same pointer, which a factory made anew for each request would
    // not.
    EXPECT_EQ(first, second);
    void* object = nullptr;
    ASSERT_EQ(first->CreateInstance(&locator, s.iid, &object), results::kOk) << std::hex << s.id;
    static_cast<IObject*>(object)->Release();
    // The pointer still holds the released object's address here, so the null check below proves
    // that a refused interface clears the output.
    EXPECT_EQ(first->CreateInstance(&locator, 0x0badf00d, &object), results::kNoInterface);
    EXPECT_EQ(object, nullptr);
  }
  // The factories obtained above are never released by this test, and the counts must still come
  // to zero.
  EXPECT_EQ(locator.outstanding(), 0u);
  EXPECT_EQ(locator.allocator.live_blocks(), 0);
}

TEST(StorageFactoryGetterTest, ForeignClassesAreNotImplemented) {
  for (const clsid_t id : {clsid_t{0x16fafd30}, clsid_t{0}}) {
    // Starts from a non-null value so that the null check can tell a cleared output from an
    // untouched one.
    IObjectFactory* factory = reinterpret_cast<IObjectFactory*>(0x1);
    EXPECT_EQ(GetObjectFactory(nullptr, id, &factory), results::kNotImplemented) << std::hex << id;
    EXPECT_EQ(factory, nullptr);
  }
}

TEST(StorageFactoryGetterTest, JsonFactoryMakesStoragesOnTheCallersStream) {
  zun::testing::TestLocator locator;
  IObjectFactory* factory = nullptr;
  ASSERT_EQ(GetObjectFactory(&locator, ids::kJsonStorageFactory, &factory), results::kOk);
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(&locator, IJsonStorageFactory::kIid, &object), results::kOk);
  auto json = InterfacePtr<IJsonStorageFactory>::Adopt(static_cast<IJsonStorageFactory*>(object));
  auto io = InterfacePtr<testing::MemoryIO>::Adopt(new testing::MemoryIO());
  {
    // The inner scope drops the root node before the stream text and the locator counts are
    // examined.
    InterfacePtr<IStorageNode> root;
    ASSERT_EQ(json->CreateStorage(io.get(), nullptr, root.Out()), results::kOk);
    ASSERT_EQ(root->Flush(), results::kOk);
  }
  // A root with no content is written as two braces around an empty line.
  EXPECT_EQ(io->data(), "{\n\n}");
  // The factory must go before the count is read, since its reference would otherwise last until
  // the end of the test.
  json.reset();
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::data_storage
