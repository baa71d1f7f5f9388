// A described record for the object storage tests, and a locator that
// serves the storage serializer beside the test services.
#pragma once

#include <cstdint>
#include <vector>

#include "data_storage/storage_serializer/storage_serializer.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/describe.h"

namespace zun::data_storage::testing {

// Mixes a string, a signed number and a list, so a round trip covers three kinds of field. The
// defaulted comparison takes in all of them.
struct Probe {
  wstring_t label;
  std::int32_t value = 0;
  std::vector<std::uint32_t> list;
  friend bool operator==(const Probe&, const Probe&) = default;
};
ZUN_DECLARE_SERIALIZABLE(Probe, 0x5e770201)

Probe MakeProbe(int n);

// Answers requests for the storage serializer itself and passes the rest to `base`. Tests check
// refs() at the end to see that no object still holds the locator.
class SerializerLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  SerializerLocator() {
    services::MetaInfoRegistryImpl* registry = nullptr;
    // On failure both pointers stay empty, and GetInterface then sends serializer requests to
    // `base` too.
    if (CreateObject(&base, &registry) != results::kOk) return;
    registry_ = InterfacePtr<services::MetaInfoRegistryImpl>::Adopt(registry);
    StorageSerializer* serializer = nullptr;
    if (CreateObject(&base, &serializer, static_cast<IMetaInfoRegistry*>(registry), false) ==
        results::kOk) {
      serializer_ = InterfacePtr<StorageSerializer>::Adopt(serializer);
    }
  }
  ~SerializerLocator() {
    // The serializer was built over the registry, so it is released first.
    serializer_.reset();
    registry_.reset();
  }

  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) override {
    if (iid == IStorageSerializer::kIid && serve_serializer && serializer_)
      return serializer_->QueryInterface(iid, out);
    return base.GetInterface(iid, param, out);
  }
  zun::testing::TestLocator base;
  // Set to false, it makes serializer requests go to `base`, as if this locator had none.
  bool serve_serializer = true;

 private:
  InterfacePtr<services::MetaInfoRegistryImpl> registry_;
  InterfacePtr<StorageSerializer> serializer_;
};

}  // namespace zun::data_storage::testing
