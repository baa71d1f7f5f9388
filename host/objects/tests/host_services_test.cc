// The host services: the locator a host adds to the framework's root, the
// root provider, and the proxy class the host picks for each object.
#include <gtest/gtest.h>

#include <vector>

#include "host/objects/host_services.h"
#include "host/objects/tests/fake_device_tree.h"
#include "zun/remoting/host_object_proxies.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/system/root_locator.h"

namespace zun::host::testing {
namespace {

// Stands in for the framework's root: asks the locators added to it.
class FakeRoot final : public zun::testing::StackObject<IServiceLocator>,
                       public IRootLocatorInternal {
 public:
  // Both bases declare the reference calls. Forwarding them to StackObject gives the two
  // interfaces one shared count.
  std::uint32_t AddRef() override { return StackObject::AddRef(); }
  std::uint32_t Release() override { return StackObject::Release(); }
  // As the real root, it answers its second interface both ways.
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid == IRootLocatorInternal::kIid) return Internal(out);
    return StackObject::QueryInterface(iid, out);
  }
  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) override {
    *out = nullptr;
    if (iid == IRootLocatorInternal::kIid) return Internal(out);
    // Asks in the order of adding. Any answer but kNoInterface ends the search, so a locator's
    // real failure reaches the caller instead of being hidden by the next one.
    for (auto& locator : added) {
      const result_t r = locator->GetInterface(iid, param, out);
      if (r != results::kNoInterface) return r;
    }
    return results::kNoInterface;
  }
  result_t AddLocator(IServiceLocator* locator) override {
    added.emplace_back(locator);
    return results::kOk;
  }
  // The cast matters: the two bases sit at different addresses, and a void pointer to the wrong
  // one would call through the wrong table. The caller gets a reference to release.
  result_t Internal(void** out) {
    *out = static_cast<IRootLocatorInternal*>(this);
    AddRef();
    return results::kOk;
  }

  std::vector<InterfacePtr<IServiceLocator>> added;
};

// Stands for a proxy factory that can't be had, so proxy creation fails in a known way.
result_t FailingGetter(IServiceLocator*, clsid_t, IObjectFactory** factory) {
  *factory = nullptr;
  return results::kNotImplemented;
}

class HostServicesTest : public ::testing::Test {
 protected:
  // The system's link to the root and the added locators go first, since references held through
  // them would spoil the counts checked afterwards.
  void TearDown() override {
    system_.SetFrameworkLocator(nullptr);
    root_.added.clear();
    EXPECT_EQ(root_.refs(), 0u);
    EXPECT_EQ(system_.objects_open(), 0u);
    EXPECT_EQ(LiveObjects::Count(), live_);
  }

  // Makes a finished object. A kind of 0 means that none is set, as for files, and any
  // non-negative answer passes, so the file may be new or existing.
  HostIO* Made(plugin_id_t plugin, const std::u16string& name, std::uint32_t kind = 0) {
    HostObject* object = nullptr;
    EXPECT_EQ(system_.root()->sysCreateObject(&object, host_iids::kIO, plugin, 0), host_codes::kOk);
    if (kind) object->SetProperty(properties::kDeviceKind, HostValue::UInt32(kind));
    SetText(object, properties::kFullName, name);
    EXPECT_GE(object->sysCreateObjectDone(), 0);
    return static_cast<HostIO*>(object);
  }

  // Declared first, so the count is taken before the other members exist and teardown compares
  // against a true starting point.
  std::uint32_t live_ = LiveObjects::Count();
  TempDir dir_;
  FakeDeviceTree tree_;
  HostObjectSystem system_{{dir_.path(), tree_.root()}};
  FakeRoot root_;
};

TEST_F(HostServicesTest, ConnectingServesTheRootAndReportsTheFrameworkLocator) {
  ASSERT_EQ(ConnectHostObjects(&root_, system_, &FailingGetter), results::kOk);
  ASSERT_EQ(root_.added.size(), 1u);
  InterfacePtr<IHostRootProvider> provider;
  // Goes through the root rather than the locator itself, which shows that connecting made the
  // services reachable from there.
  ASSERT_EQ(root_.GetInterface(IHostRootProvider::kIid, 0, provider.OutVoid()), results::kOk);
  HostRoot* root = nullptr;
  ASSERT_EQ(provider->GetRoot(&root), results::kOk);
  EXPECT_EQ(root, system_.root());
  InterfacePtr<IHostProxyFactory> proxies;
  ASSERT_EQ(root_.GetInterface(IHostProxyFactory::kIid, 0, proxies.OutVoid()), results::kOk);
  InterfacePtr<IObject> other;
  EXPECT_EQ(root_.GetInterface(0x12345678, 0, other.OutVoid()), results::kNoInterface);

  HostValue locator;
  ASSERT_EQ(root->GetProperty(properties::kFrameworkLocator, &locator), host_codes::kOk);
  ASSERT_EQ(locator.type, HostValueType::kFrameworkObject);
  // The cast goes through IServiceLocator to pick that base's IObject, so the pointers compare
  // equal for the same interface.
  EXPECT_EQ(locator.framework, static_cast<IObject*>(static_cast<IServiceLocator*>(&root_)));
  // Reading the property handed out a reference. Without this release the root's count would not
  // return to 0 in teardown.
  locator.framework->Release();
  EXPECT_EQ(root->SetProperty(properties::kFrameworkLocator, HostValue::UInt32(0)),
            results::kInvalidState);
  // Without a locator the property still reads with success, but as an empty value.
  system_.SetFrameworkLocator(nullptr);
  ASSERT_EQ(root->GetProperty(properties::kFrameworkLocator, &locator), host_codes::kOk);
  EXPECT_EQ(locator.type, HostValueType::kEmpty);
}

TEST_F(HostServicesTest, DevicesGetTheDiskProxyAndFilesTheFileProxy) {
  HostIO* file = Made(plugins::kNativeFile, Wide(dir_.File("f")));
  HostIO* disk = Made(plugins::kDevice, u"sda", device_kinds::kNamedDevice);
  clsid_t class_id = 0;
  // Both objects are asked for as kIO, so the class must follow from the object itself and not
  // from the interface.
  ASSERT_EQ(ProxyClassFor(host_iids::kIO, file, &class_id), results::kOk);
  EXPECT_EQ(class_id, class_ids::kHostFile);
  ASSERT_EQ(ProxyClassFor(host_iids::kIO, disk, &class_id), results::kOk);
  EXPECT_EQ(class_id, class_ids::kHostDisk);
  EXPECT_EQ(ProxyClassFor(host_iids::kInterface31, file, &class_id), results::kNoInterface);
  // The id still held the disk class from the call before, so the 0 shows that a failure clears
  // it.
  EXPECT_EQ(class_id, 0u);
  EXPECT_EQ(ProxyClassFor(host_iids::kIO, nullptr, &class_id), results::kInvalidArgument);

  // A proxy that cannot be made leaves the object with its caller, open.
  InterfacePtr<IServiceLocator> services;
  ASSERT_EQ(CreateHostObjectsLocator(&system_, &root_, &FailingGetter, services.Out()),
            results::kOk);
  InterfacePtr<IHostProxyFactory> proxies;
  ASSERT_EQ(services->GetInterface(IHostProxyFactory::kIid, 0, proxies.OutVoid()), results::kOk);
  void* out = reinterpret_cast<void*>(1);
  // The getter's own error comes back unchanged, and the output is cleared from its non-null start
  // value.
  EXPECT_EQ(proxies->CreateZunProxy(host_iids::kIO, file, 0, &out), results::kNotImplemented);
  EXPECT_EQ(out, nullptr);
  // Both objects are still open: the failed call did not close the file it was given, so closing
  // it remains the caller's task below.
  EXPECT_EQ(system_.objects_open(), 2u);
  InterfacePtr<IServiceLocator> refused;
  EXPECT_EQ(CreateHostObjectsLocator(&system_, nullptr, &FailingGetter, refused.Out()),
            results::kInvalidArgument);
  file->Close();
  disk->Close();
}

}  // namespace
}  // namespace zun::host::testing
