// What the factories send to the host and how they fail: a scripted root
// refuses or fails each step in turn, and every object made is closed
// exactly once on every failure path.
#include <gtest/gtest.h>

#include "host/objects/host_object_system.h"
#include "host/objects/host_services.h"
#include "remoting/source/host_objects/file_io_proxy_getter.h"
#include "remoting/source/host_objects/host_interface31_proxy.h"
#include "remoting/source/host_objects/host_root.h"
#include "remoting/source/host_objects/nfio_factories.h"
#include "remoting/source/host_objects/tests/host_doubles.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/static_factory.h"

namespace zun::remoting::testing {
namespace {

namespace properties = host::properties;

std::string Signed(std::uint32_t code) { return std::to_string(static_cast<std::int32_t>(code)); }

// Makes every proxy as the interface-31 proxy, which offers no stream: the
// host's proxy factory then fails after attaching the object.
result_t NoStreamGetter(IServiceLocator*, clsid_t, IObjectFactory** factory) {
  *factory = StaticFactory<HostInterface31Proxy>::Get();
  return results::kOk;
}

class FailurePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetHostRootForTesting();
    live_ = LiveObjects::Count();
    provider_.root = &root_;
    locator_.provider = &provider_;
    UseProxyGetter(&GetFileIoProxyFactory);
  }
  void TearDown() override {
    locator_.services = nullptr;
    services_.reset();
    ForgetHostRootForTesting();
    EXPECT_EQ(LiveObjects::Count(), live_);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(provider_.refs(), 0u);
    EXPECT_EQ(locator_.base.allocator.live_blocks(), 0);
  }

  void UseProxyGetter(host::FactoryGetter getter) {
    locator_.services = nullptr;
    services_.reset();
    ASSERT_EQ(host::CreateHostObjectsLocator(&system_, &locator_, getter, services_.Out()),
              results::kOk);
    locator_.services = services_.get();
  }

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

  result_t CreateFile(std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                      std::uint32_t flags) {
    auto files = Make<INfioFileFactory>(class_ids::kNfioFileFactory);
    InterfacePtr<IIO> io;
    const result_t r =
        files->CreateFileW(u"/some/file", access, share, disposition, flags, io.Out());
    EXPECT_EQ(Succeeded(r), io != nullptr);
    return r;
  }

  // The value the last object got for `id`.
  std::uint64_t Sent(property_id_t id) {
    if (root_.made.empty()) return ~0ull;
    const auto& values = root_.made.back()->script.values;
    auto it = values.find(id);
    return it == values.end() ? ~0ull : it->second.number;
  }
  int Closes() const {
    int closes = 0;
    for (const auto& object : root_.made) closes += object->script.closes;
    return closes;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> lines;
    for (const auto& line : locator_.base.tracer.lines()) {
      if (line.level == 300) lines.push_back(line.text);
    }
    return lines;
  }

  ScriptedRoot root_;
  RootProvider provider_;
  BridgeLocator locator_;
  host::HostObjectSystem system_{{}};
  InterfacePtr<IServiceLocator> services_;
  std::uint32_t live_ = 0;
};

TEST_F(FailurePathTest, TheOpenModeCombinesFlagsDispositionAndShare) {
  struct Case {
    std::uint32_t share, disposition, flags, mode;
  };
  const Case cases[] = {
      {7, 3, 0xffff, 0xff7},  // share all, open always: the flags alone
      {0, 4, 0x100, 0x171},   // share none, open existing
      {1, 2, 0, 0x62},        // share read, create new
      {8 | 7, 5, 0, 0x84},    // share bit 3, truncate existing
      {7, 1, 0, 0x8},         // create always has a bit of its own
      {7, 99, 0x8, 0},        // bit 3 of the flags is never sent
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostOpenMode(c.share, c.disposition, c.flags), c.mode)
        << c.share << " " << c.disposition << " " << c.flags;
  }
  ASSERT_EQ(CreateFile(3, 7, 3, 0x1234), results::kOk);
  EXPECT_EQ(Sent(properties::kOpenMode), 0x234u);
  EXPECT_EQ(Sent(properties::kAccessMode), 3u);
  ASSERT_EQ(CreateFile(0xc, 0, 4, 0), results::kOk);
  EXPECT_EQ(Sent(properties::kOpenMode), 0x71u);
  EXPECT_EQ(Sent(properties::kAccessMode), 0x04010100u);
  EXPECT_EQ(root_.made.back()->script.texts.at(properties::kFullName), u"/some/file");
  // The full name went as UTF-16 text, NUL-terminated.
  EXPECT_EQ(root_.made.back()->script.sets.front().second.number, host::kCodePageUtf16);
  EXPECT_EQ(root_.requests.back().plugin, host::plugins::kNativeFile);
  EXPECT_EQ(root_.requests.back().iid, host::host_iids::kIO);
  EXPECT_EQ(root_.requests.back().reserved, 0u);
  // Both streams are released: their proxies closed the objects, once.
  EXPECT_EQ(Closes(), 2);
}

TEST_F(FailurePathTest, AHostRefusalOfTheRootIsTranslatedAndTraced) {
  root_.refusal = static_cast<host_code_t>(0x800000c5);
  EXPECT_EQ(CreateFile(1, 7, 3, 0), results::kNotFound);
  EXPECT_EQ(Errors(),
            std::vector<std::string>{"zun_proxy::NfioFileFactory::CreateFileW "
                                     "g_root->sysCreateObject failed, res = -2147483451"});
  EXPECT_TRUE(root_.made.empty());
}

struct StepCase {
  const char* name;
  property_id_t failing;  // 0: sysCreateObjectDone fails
  host_code_t code;
  result_t result;
  const char* line;
};

class CreateFileStepTest : public FailurePathTest,
                           public ::testing::WithParamInterface<StepCase> {};

TEST_P(CreateFileStepTest, EachFailingStepClosesTheObjectOnce) {
  const StepCase& c = GetParam();
  if (c.failing)
    root_.next.set_failures[c.failing] = c.code;
  else
    root_.next.done = c.code;
  EXPECT_EQ(CreateFile(3, 7, 3, 0), c.result);
  ASSERT_EQ(root_.made.size(), 1u);
  EXPECT_EQ(Closes(), 1);
  EXPECT_EQ(Errors(), std::vector<std::string>{std::string("zun_proxy::NfioFileFactory::"
                                                           "CreateFileW ") +
                                               c.line + Signed(c.code)});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CreateFileStepTest,
    ::testing::Values(
        StepCase{"FullName", properties::kFullName, static_cast<host_code_t>(0x80000046),
                 results::kInvalidArgument, "cio->set_pgOBJECT_FULL_NAME failed, res = "},
        StepCase{"AccessMode", properties::kAccessMode, static_cast<host_code_t>(0x800000c2),
                 results::kNotInitialized, "cio->set_pgOBJECT_ACCESS_MODE failed, res = "},
        StepCase{"OpenMode", properties::kOpenMode, static_cast<host_code_t>(0x8000d002),
                 results::kNotFound, "cio->set_pgOBJECT_OPEN_MODE failed, res = "},
        StepCase{"Done", 0, static_cast<host_code_t>(0x800000d1), results::kAlreadyExists,
                 "cio->sysCreateObjectDone failed, res = "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FailurePathTest, AFailedProxyLeavesTheObjectToTheFactoryWhichClosesItOnce) {
  // No proxy factory at all: the locator's answer, unchanged.
  locator_.serve_proxies = false;
  EXPECT_EQ(CreateFile(3, 7, 3, 0), results::kNoInterface);
  EXPECT_EQ(Closes(), 1);
  EXPECT_EQ(Errors().back(),
            "zun_proxy::NfioFileFactory::CreateFileW proxy::CreateZunProxy "
            "failed, res = " +
                Signed(0x80000001));
  locator_.serve_proxies = true;
  // A proxy that was made and attached but offers no stream: the host's
  // factory detaches before letting it go, so only the factory closes.
  UseProxyGetter(&NoStreamGetter);
  EXPECT_EQ(CreateFile(3, 7, 3, 0), results::kNoInterface);
  EXPECT_EQ(root_.made.size(), 2u);
  EXPECT_EQ(root_.made.back()->script.closes, 1);
}

TEST_F(FailurePathTest, TheDeviceOpensSendTheirKindAndCloseOnceOnFailure) {
  auto devices = Make<INfioHostFileFactory>(class_ids::kNfioHostFileFactory);
  InterfacePtr<IIO> io;
  ASSERT_EQ(devices->OpenFileFirstKind(u"sda", 1, io.Out()), results::kOk);
  EXPECT_EQ(Sent(properties::kDeviceKind), 0x2001u);
  EXPECT_EQ(Sent(properties::kAccessMode), 1u);
  EXPECT_EQ(root_.requests.back().plugin, host::plugins::kDevice);
  io.reset();
  ASSERT_EQ(devices->OpenFileSecondKind(u"sda", 2, io.Out()), results::kOk);
  EXPECT_EQ(Sent(properties::kDeviceKind), 0x2002u);
  EXPECT_EQ(Sent(properties::kAccessMode), 2u);
  io.reset();
  EXPECT_EQ(Closes(), 2);

  for (property_id_t failing : {properties::kFullName, properties::kDeviceKind,
                                properties::kAccessMode, property_id_t{0}}) {
    root_.next = Script{};
    if (failing)
      root_.next.set_failures[failing] = static_cast<host_code_t>(0x800000c5);
    else
      root_.next.done = static_cast<host_code_t>(0x800000c5);
    EXPECT_EQ(devices->OpenFileSecondKind(u"sda", 1, io.Out()), results::kNotFound);
    EXPECT_EQ(root_.made.back()->script.closes, 1) << std::hex << failing;
  }
  // These opens write no lines.
  EXPECT_TRUE(locator_.base.tracer.lines().empty());
}

TEST_F(FailurePathTest, TheAnonymousObjectIsNotFinishedAndClosesOnceWhenUnwrapped) {
  auto objects = Make<INfioObjectFactory>(class_ids::kNfioObjectFactory);
  InterfacePtr<IIO> io;
  ASSERT_EQ(objects->CreateObject(io.Out()), results::kOk);
  EXPECT_EQ(root_.requests.back().plugin, host::plugins::kTemporaryFile);
  EXPECT_EQ(root_.made.back()->script.done_calls, 0);
  io.reset();
  locator_.serve_proxies = false;
  EXPECT_EQ(objects->CreateObject(io.Out()), results::kNoInterface);
  EXPECT_EQ(Closes(), 2);
  root_.refusal = static_cast<host_code_t>(0x800000c2);
  EXPECT_EQ(objects->CreateObject(io.Out()), results::kNotInitialized);
}

}  // namespace
}  // namespace zun::remoting::testing
