// The fixture of the bridge's tests: the project's host object system over
// a temporary directory (and a device tree laid out as the system's), its
// services behind the test locator, and the module's root forgotten before
// and after each test. Every object, reference, block and host object must
// be given back by the end.
#pragma once

#include <gtest/gtest.h>

#include "host/objects/host_object_system.h"
#include "host/objects/host_services.h"
#include "host/objects/tests/fake_device_tree.h"
#include "remoting/source/host_objects/file_io_proxy_getter.h"
#include "remoting/source/host_objects/host_root.h"
#include "remoting/source/host_objects/tests/host_doubles.h"
#include "zun/remoting/host_object_proxies.h"
#include "zun/rtl/live_objects.h"

namespace zun::remoting::testing {

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetHostRootForTesting();
    live_ = LiveObjects::Count();
    ASSERT_EQ(host::CreateHostObjectsLocator(&system_, &locator_, &GetFileIoProxyFactory,
                                             services_.Out()),
              results::kOk);
    locator_.services = services_.get();
    system_.SetFrameworkLocator(&locator_);
  }
  void TearDown() override {
    system_.SetFrameworkLocator(nullptr);
    locator_.services = nullptr;
    services_.reset();
    ForgetHostRootForTesting();
    EXPECT_EQ(LiveObjects::Count(), live_);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.base.allocator.live_blocks(), 0);
    EXPECT_EQ(system_.objects_open(), 0u);
  }

  // An object of `class_id` through the getter, as interface I.
  template <class I>
  InterfacePtr<I> Make(clsid_t class_id) {
    InterfacePtr<IObjectFactory> factory;
    EXPECT_EQ(GetFileIoProxyFactory(&locator_, class_id, factory.Out()), results::kOk);
    InterfacePtr<I> object;
    if (factory) {
      EXPECT_EQ(factory->CreateInstance(&locator_, I::kIid, object.OutVoid()), results::kOk);
    }
    return object;
  }

  std::vector<std::string> TraceLines(std::uint32_t level) const {
    std::vector<std::string> lines;
    for (const auto& line : locator_.base.tracer.lines()) {
      if (line.level == level) lines.push_back(line.text);
    }
    return lines;
  }

  host::testing::TempDir dir_;
  host::testing::FakeDeviceTree tree_;
  host::HostObjectSystem system_{{dir_.path(), tree_.root()}};
  BridgeLocator locator_;
  InterfacePtr<IServiceLocator> services_;
  std::uint32_t live_ = 0;
};

}  // namespace zun::remoting::testing
