// Lookups from many threads while the table and the providers change.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "serialization/source/metainfo_registry_impl.h"
#include "serialization/source/tests/test_types.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::services {
namespace {

using namespace serialization::testing;

TEST(MetaInfoRegistryThreadsTest, EightReadersAgainstAWriter) {
  zun::testing::TestLocator locator;
  MetaInfoRegistryImpl* raw = nullptr;
  ASSERT_EQ(CreateObject(&locator, &raw), results::kOk);
  auto registry = InterfacePtr<MetaInfoRegistryImpl>::Adopt(raw);
  MetaInfoRegistryImpl* raw_provider = nullptr;
  ASSERT_EQ(CreateObject(&locator, &raw_provider), results::kOk);
  auto provider = InterfacePtr<MetaInfoRegistryImpl>::Adopt(raw_provider);
  ASSERT_EQ(registry->RegisterMetaInfo(DescriptorOf<Point>()), results::kOk);
  ASSERT_EQ(provider->RegisterMetaInfo(DescriptorOf<Circle>()), results::kOk);

  constexpr int kRounds = 2000;
  std::atomic<bool> wrong{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        const SerializationDescriptor* d = nullptr;
        // Always there.
        if (registry->GetMetaInfo(DescriptorOf<Point>()->id, &d) != results::kOk ||
            d != DescriptorOf<Point>())
          wrong = true;
        // There or not, but never another descriptor.
        const result_t r = registry->GetMetaInfo(DescriptorOf<Label>()->id, &d);
        if (r == results::kOk ? d != DescriptorOf<Label>() : r != results::kNotFound) wrong = true;
        const result_t p = registry->GetMetaInfo(DescriptorOf<Circle>()->id, &d);
        if (p == results::kOk ? d != DescriptorOf<Circle>() : p != results::kNotFound) wrong = true;
        std::vector<std::uint32_t> ids;
        if (registry->GetIds(&ids) != results::kOk || ids.empty()) wrong = true;
      }
    });
  }
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(registry->RegisterMetaInfo(DescriptorOf<Label>()), results::kOk);
    EXPECT_EQ(registry->Register(provider.get()), results::kOk);
    EXPECT_EQ(registry->UnregisterMetaInfo(DescriptorOf<Label>()->id), results::kOk);
    EXPECT_EQ(registry->Unregister(provider.get()), results::kOk);
  }
  for (auto& t : readers) t.join();
  EXPECT_FALSE(wrong);
  registry.reset();
  provider.reset();
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::services
