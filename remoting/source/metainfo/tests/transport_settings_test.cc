// The transports' settings records: their defaults and copies through the
// generated type operations, and their bytes through the binary serializer.
#include "zun/remoting/transport_settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "serialization/source/binary_serializer.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "zun/rtl/testing/test_services.h"

namespace zun {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TransportSettingsTest, DescriptorsNameTheirRecords) {
  const struct {
    const SerializationDescriptor* descriptor;
    std::uint32_t id;
  } kRecords[] = {
      {DescriptorOf<TransportConnectionInfo>(), 0xe9df2714},
      {DescriptorOf<TransportProviderSettings>(), 0xdfa803ee},
      {DescriptorOf<TcpTransportConnectionInfo>(), 0x56428f2c},
      {DescriptorOf<UdsTransportConnectionInfo>(), 0x27117c3b},
  };
  for (const auto& record : kRecords) {
    EXPECT_EQ(record.descriptor->id, record.id) << record.descriptor->name;
    EXPECT_NE(record.descriptor->operations, nullptr);
  }
}

TEST(TransportSettingsTest, TypeOperationsMakeDefaultsAndCopies) {
  const TypeOperations* operations = DescriptorOf<TcpTransportConnectionInfo>()->operations;
  alignas(TcpTransportConnectionInfo) unsigned char place[sizeof(TcpTransportConnectionInfo)];
  auto* made = static_cast<TcpTransportConnectionInfo*>(operations->construct(place, nullptr));
  EXPECT_TRUE(made->localAddress.empty());
  EXPECT_TRUE(made->remoteAddress.empty());
  EXPECT_EQ(made->localPort, 0);
  operations->destroy(made);

  testing::TestAllocator allocator;
  TcpTransportConnectionInfo source;
  source.localAddress = string_t("127.0.0.1 on a longer text than inline", &allocator);
  source.localPort = 4000;
  source.remoteAddress = string_t("10.0.0.2", &allocator);
  source.remotePort = 443;
  auto* copy = static_cast<TcpTransportConnectionInfo*>(operations->construct(place, &source));
  // The copy shares each string's allocator and holds its own characters.
  EXPECT_EQ(copy->localAddress.allocator(), &allocator);
  EXPECT_NE(copy->localAddress.data(), source.localAddress.data());
  EXPECT_EQ(copy->localAddress, source.localAddress);
  EXPECT_EQ(copy->remotePort, 443);
  operations->destroy(copy);
}

class TransportSettingsSerializationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services::MetaInfoRegistryImpl* registry = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &registry), results::kOk);
    registry_ = InterfacePtr<services::MetaInfoRegistryImpl>::Adopt(registry);
    for (const SerializationDescriptor* descriptor :
         {DescriptorOf<TransportConnectionInfo>(), DescriptorOf<TransportProviderSettings>(),
          DescriptorOf<TcpTransportConnectionInfo>(), DescriptorOf<UdsTransportConnectionInfo>()})
      ASSERT_EQ(registry_->RegisterMetaInfo(descriptor), results::kOk);
    serialization::BinarySerializer* serializer = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &serializer, static_cast<IMetaInfoRegistry*>(registry_.get()),
                           0u, false),
              results::kOk);
    serializer_ = InterfacePtr<IBinarySerializer>::Adopt(serializer);
  }
  void TearDown() override {
    serializer_.reset();
    registry_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
  }

  template <class T>
  void RoundTrip(const T& record, T& read) {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(serializer_->Serialize(&record, DescriptorOf<T>(), &locator_.allocator, &data, &size),
              results::kOk);
    const Bytes bytes(data, data + size);
    locator_.allocator.Free(data);
    void* target = &read;
    ASSERT_EQ(serializer_->Deserialize(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                       &target, DescriptorOf<T>()),
              results::kOk);
  }

  testing::TestLocator locator_;
  InterfacePtr<services::MetaInfoRegistryImpl> registry_;
  InterfacePtr<IBinarySerializer> serializer_;
};

TEST_F(TransportSettingsSerializationTest, RecordsRoundTrip) {
  TcpTransportConnectionInfo tcp;
  tcp.localAddress = string_t("127.0.0.1");
  tcp.localPort = 65535;
  tcp.remoteAddress = string_t("::1");
  tcp.remotePort = 1;
  TcpTransportConnectionInfo tcp_read;
  RoundTrip(tcp, tcp_read);
  EXPECT_EQ(tcp_read.localAddress, tcp.localAddress);
  EXPECT_EQ(tcp_read.localPort, 65535);
  EXPECT_EQ(tcp_read.remoteAddress, tcp.remoteAddress);
  EXPECT_EQ(tcp_read.remotePort, 1);

  UdsTransportConnectionInfo uds;
  uds.path = string_t("/run/zun/transport.sock");
  UdsTransportConnectionInfo uds_read;
  RoundTrip(uds, uds_read);
  EXPECT_EQ(uds_read.path, uds.path);

  TransportConnectionInfo none;
  TransportConnectionInfo none_read;
  RoundTrip(none, none_read);
  TransportProviderSettings provider;
  TransportProviderSettings provider_read;
  RoundTrip(provider, provider_read);
}

}  // namespace
}  // namespace zun
