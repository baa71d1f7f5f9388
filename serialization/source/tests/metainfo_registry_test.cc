#include "serialization/source/metainfo_registry_impl.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "serialization/source/binary_serializer.h"
#include "serialization/source/preset_registries.h"
#include "serialization/source/serialization_factory.h"
#include "serialization/source/tests/test_types.h"
#include "zun/rtl/sync/tests/check_recorder.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/binary_serializer.h"
#include "zun/serialization/schedule_types.h"
#include "zun/serialization/thread_settings.h"

namespace zun::services {
namespace {

using serialization::testing::Circle;
using serialization::testing::Label;
using serialization::testing::Point;
using serialization::testing::Shape;

// Two descriptors under one id, to collide.
constexpr FieldDescriptor kNoFields[] = {kEndFieldRow};
constexpr SerializationDescriptor kFirst{0x0202d02f, "first", 1, kNoFields, nullptr};
constexpr SerializationDescriptor kSecond{0x0202d02f, "second", 1, kNoFields, nullptr};

class MetaInfoRegistryTest : public ::testing::Test {
 protected:
  template <class T = MetaInfoRegistryImpl>
  InterfacePtr<IMetaInfoRegistry> Make(clsid_t class_id = class_ids::kMetaInfoRegistry) {
    IObjectFactory* factory = nullptr;
    EXPECT_EQ(serialization::GetObjectFactory(class_id, &factory), results::kOk);
    void* out = nullptr;
    EXPECT_EQ(factory->CreateInstance(&locator_, IMetaInfoRegistry::kIid, &out), results::kOk);
    return InterfacePtr<IMetaInfoRegistry>::Adopt(static_cast<IMetaInfoRegistry*>(out));
  }
  std::vector<std::uint32_t> Ids(IMetaInfoRegistry* r) {
    std::vector<std::uint32_t> ids = {12345};
    EXPECT_EQ(r->GetIds(&ids), results::kOk);
    return ids;
  }
  void TearDown() override {
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  zun::testing::TestLocator locator_;
};

TEST_F(MetaInfoRegistryTest, RegistersFindsAndUnregisters) {
  auto registry = Make();
  EXPECT_TRUE(Ids(registry.get()).empty());
  ASSERT_EQ(registry->RegisterMetaInfo(DescriptorOf<Point>()), results::kOk);
  ASSERT_EQ(registry->RegisterMetaInfo(DescriptorOf<Shape>()), results::kOk);
  ASSERT_EQ(registry->RegisterMetaInfo(DescriptorOf<Label>()), results::kOk);
  EXPECT_EQ(Ids(registry.get()), (std::vector<std::uint32_t>{0x10000001, 0x10000002, 0x10000004}));
  const SerializationDescriptor* found = nullptr;
  ASSERT_EQ(registry->GetMetaInfo(0x10000002, &found), results::kOk);
  EXPECT_EQ(found, DescriptorOf<Shape>());
  EXPECT_EQ(registry->GetMetaInfo(0x10000003, &found), results::kNotFound);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(registry->UnregisterMetaInfo(0x10000002), results::kOk);
  EXPECT_EQ(registry->UnregisterMetaInfo(0x10000002), results::kNotFound);
  EXPECT_EQ(registry->GetMetaInfo(0x10000002, &found), results::kNotFound);
}

TEST_F(MetaInfoRegistryTest, DuplicateIdIsRefusedAndTraced) {
  zun::testing::CheckRecorder checks;
  auto registry = Make();
  ASSERT_EQ(registry->RegisterMetaInfo(&kFirst), results::kOk);
  EXPECT_EQ(registry->RegisterMetaInfo(&kSecond), results::kFound);
  const SerializationDescriptor* found = nullptr;
  ASSERT_EQ(registry->GetMetaInfo(0x0202d02f, &found), results::kOk);
  EXPECT_EQ(found, &kFirst);
  EXPECT_EQ(checks.reports(), 1);
  const auto lines = locator_.tracer.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 300u);
  EXPECT_EQ(
      lines[0].text,
      "Failed to register metainfo: duplicate serialization id 0x0202d02f (first and second)");
}

TEST_F(MetaInfoRegistryTest, ProvidersAreAskedInOrderAfterTheOwnEntries) {
  auto registry = Make();
  auto first = Make(class_ids::kThreadMetaInfoRegistry);
  auto second = Make();
  ASSERT_EQ(second->RegisterMetaInfo(DescriptorOf<Circle>()), results::kOk);
  ASSERT_EQ(second->RegisterMetaInfo(DescriptorOf<ThreadPoolSettings>()), results::kOk);
  InterfacePtr<IMetaInfoRegistrar> registrar;
  ASSERT_EQ(registry.As(registrar), results::kOk);
  ASSERT_EQ(registrar->Register(first.get()), results::kOk);
  // The second shares ThreadPoolSettings with the first: traced, not refused.
  ASSERT_EQ(registrar->Register(second.get()), results::kOk);
  EXPECT_EQ(registrar->Register(second.get()), results::kFound);
  const auto lines = locator_.tracer.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().level, 500u);
  EXPECT_NE(lines.back().text.find("zun::services::MetaInfoRegistryImpl::Register @0x"),
            std::string::npos);
  EXPECT_NE(lines.back().text.find(" Meta info id 2219304815 has already registred"),
            std::string::npos);

  const SerializationDescriptor* found = nullptr;
  ASSERT_EQ(registry->GetMetaInfo(DescriptorOf<Circle>()->id, &found), results::kOk);
  EXPECT_EQ(found, DescriptorOf<Circle>());
  // The first provider that knows an id answers; its own entries come first.
  ASSERT_EQ(registry->GetMetaInfo(0x8447e76f, &found), results::kOk);
  EXPECT_EQ(found, DescriptorOf<ThreadPoolSettings>());
  constexpr SerializationDescriptor kMine{0x8447e76f, "mine", 1, kNoFields, nullptr};
  ASSERT_EQ(registry->RegisterMetaInfo(&kMine), results::kOk);
  ASSERT_EQ(registry->GetMetaInfo(0x8447e76f, &found), results::kOk);
  EXPECT_EQ(found, &kMine);
  EXPECT_EQ(registry->GetMetaInfo(0x777, &found), results::kNotFound);

  // Own ids, then each provider's, repeats and all.
  EXPECT_EQ(Ids(registry.get()), (std::vector<std::uint32_t>{0x8447e76f, 0x31752e60, 0x8447e76f,
                                                             0xb169848c, 0x10000003, 0x8447e76f}));
  EXPECT_EQ(registrar->Unregister(first.get()), results::kOk);
  EXPECT_EQ(registrar->Unregister(first.get()), results::kNotFound);
  EXPECT_EQ(registrar->Unregister(second.get()), results::kOk);
}

TEST_F(MetaInfoRegistryTest, IdZeroIsRefusedAtTheBoundary) {
  auto registry = Make();
  const SerializationDescriptor* found = nullptr;
  EXPECT_EQ(registry->GetMetaInfo(0, &found), results::kUnknownException);
  EXPECT_EQ(found, nullptr);
}

TEST_F(MetaInfoRegistryTest, ObjectFaceAnswersTheSameOperations) {
  auto registry = Make();
  void* face = nullptr;
  ASSERT_EQ(registry->QueryInterface(IMetaInfoRegistry::kObjectIid, &face), results::kOk);
  EXPECT_EQ(face, registry.get());
  registry->Release();
  EXPECT_EQ(registry->QueryInterface(0x1234, &face), results::kNoInterface);
}

TEST_F(MetaInfoRegistryTest, PresetSets) {
  auto threads = Make(class_ids::kThreadMetaInfoRegistry);
  EXPECT_EQ(Ids(threads.get()), (std::vector<std::uint32_t>{0x31752e60, 0x8447e76f, 0xb169848c}));
  auto schedules = Make(class_ids::kScheduleMetaInfoRegistry);
  EXPECT_EQ(Ids(schedules.get()).size(), 14u);
  EXPECT_EQ(schedules->RegisterMetaInfo(DescriptorOf<SchedulerSettings>()), results::kFound);
  auto framework = Make(class_ids::kFrameworkMetaInfoRegistry);
  const auto ids = Ids(framework.get());
  EXPECT_EQ(ids.size(), 19u);
  const auto has = [&](std::uint32_t id) { return std::count(ids.begin(), ids.end(), id) == 1; };
  EXPECT_TRUE(has(0xb169848c) && has(0x8447e76f) && has(0x0202d02f));
  EXPECT_FALSE(has(0x31752e60) || has(0xa263242d) || has(0xb2a50d78) || has(0xe29cd1eb));
  // Each creation is a registry of its own.
  auto another = Make(class_ids::kThreadMetaInfoRegistry);
  ASSERT_EQ(another->UnregisterMetaInfo(0x31752e60), results::kOk);
  EXPECT_EQ(Ids(threads.get()).size(), 3u);
}

TEST_F(MetaInfoRegistryTest, FactoryGetterServesItsIdsOnly) {
  IObjectFactory* factory = nullptr;
  EXPECT_EQ(serialization::GetObjectFactory(0x12345678, &factory), results::kNotImplemented);
  EXPECT_EQ(factory, nullptr);
  ASSERT_EQ(serialization::GetObjectFactory(class_ids::kBinarySerializer, &factory), results::kOk);
  void* out = nullptr;
  ASSERT_EQ(factory->CreateInstance(&locator_, IBinarySerializerEx::kIid, &out), results::kOk);
  auto serializer =
      InterfacePtr<IBinarySerializerEx>::Adopt(static_cast<IBinarySerializerEx*>(out));
  void* plain = nullptr;
  ASSERT_EQ(serializer->QueryInterface(0, &plain), results::kOk);
  EXPECT_EQ(plain, static_cast<IBinarySerializer*>(
                       static_cast<serialization::BinarySerializer*>(serializer.get())));
  static_cast<IBinarySerializer*>(plain)->Release();
  EXPECT_EQ(serializer->QueryInterface(0x1234, &plain), results::kNoInterface);
}

}  // namespace
}  // namespace zun::services
