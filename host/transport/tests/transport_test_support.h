// Test doubles for the transport: a small test interface with a hand-made
// stub and proxy, a service-locator stub, a proxy/stub factory registry that
// serves both, and a root locator to hand a connection. Nothing here depends
// on the module's generated proxies.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "host/transport/connection.h"
#include "zun/remoting/ps_factory.h"
#include "zun/remoting/remote_connection.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/system/ps_factory_registry.h"

namespace zunhost::transport::testing {

using zun::iid_t;
using zun::result_t;
using zun::remoting::ByteVector;
using zun::remoting::ObjectHandle;

// The test interface. Its stub maps method ids onto these, plus one method
// of its own (kBounce) that needs no object.
struct ITestObject : zun::IObject {
  static constexpr iid_t kIid = 0x7e57a001;
  virtual result_t Echo(const std::uint8_t* data, std::uint32_t size, ByteVector* out) = 0;
  // Answers `code`, whatever it is.
  virtual result_t Answer(result_t code) = 0;
  // Waits until the object's gate opens.
  virtual result_t Block() = 0;

 protected:
  ~ITestObject() = default;
};

namespace methods {
inline constexpr std::uint16_t kEcho = 0;    // request bytes → the same bytes
inline constexpr std::uint16_t kAnswer = 1;  // u32 code → Invoke answers the code
inline constexpr std::uint16_t kBlock = 2;   // waits for the gate
// u64 handle to call back, u64 own handle, u32 depth → u32 levels: calls
// the peer back with depth - 1 until depth is 0, while every caller waits.
inline constexpr std::uint16_t kBounce = 3;
// Ends the process with _exit(0) in the middle of the call.
inline constexpr std::uint16_t kExit = 4;
// Answers a reply of the u32 size it is asked for.
inline constexpr std::uint16_t kGrow = 5;
// Closes the serving side's connection from inside the call.
inline constexpr std::uint16_t kClose = 6;
// Answers the request's size as a u32.
inline constexpr std::uint16_t kMeasure = 7;
inline constexpr std::uint16_t kLocatorGetInterface = 1001;
}  // namespace methods

// The real object on the owning side; counts its references.
class TestObject final : public zun::testing::StackObject<ITestObject> {
 public:
  result_t Echo(const std::uint8_t* data, std::uint32_t size, ByteVector* out) override;
  result_t Answer(result_t code) override { return code; }
  result_t Block() override;

  // Block() calls that have started.
  int blocked() const { return blocked_.load(); }
  void OpenGate();

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
  std::atomic<int> blocked_{0};
};

// Proxies and stubs alive in this process.
int LiveProxies();
int LiveStubs();

// The proxy/stub factory registry of one side: the test interface and the
// service locator (stub only).
class FakeRegistry final : public zun::testing::StackObject<zun::IPSFactoryRegistry> {
 public:
  FakeRegistry();
  ~FakeRegistry();
  result_t RegisterFactory(iid_t, zun::IObject*) override { return zun::results::kNotImplemented; }
  result_t UnregisterFactory(iid_t) override { return zun::results::kNotImplemented; }
  result_t GetFactory(iid_t id, zun::IObject** out) override;
  result_t GetFactoryIds(std::vector<iid_t>*) override { return zun::results::kNotImplemented; }

  // Withholds the factory of the test interface.
  bool serve_test_interface = true;

 private:
  zun::IObject* test_factory_;
  zun::IObject* locator_factory_;
};

// A root locator: the registry, a tracer, and the test object under
// ITestObject::kIid.
class FakeRoot final : public zun::testing::StackObject<zun::IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) override;
  // References still held on the root and what it serves.
  std::uint32_t outstanding() const {
    return refs() + registry.refs() + tracer.refs() + object.refs();
  }

  FakeRegistry registry;
  zun::testing::TestTracer tracer;
  TestObject object;
  bool serve_registry = true;
};

// Two connected sides over a socket pair, each with its own root.
class ConnectedPair {
 public:
  explicit ConnectedPair(const ConnectionOptions& options = {});
  ~ConnectedPair();
  ConnectedPair(const ConnectedPair&) = delete;
  ConnectedPair& operator=(const ConnectedPair&) = delete;

  FakeRoot root_a, root_b;
  Connection* a = nullptr;
  Connection* b = nullptr;
};

// Asks the peer's locator (handle 1) for `iid` with the raw 1001 request:
// the result of the remote GetInterface, and the handle in `*handle`.
result_t RemoteGetInterface(zun::remoting::RemoteConnection* connection, iid_t iid,
                            ObjectHandle* handle);

// A test proxy for `handle`, made through the connection's table.
result_t MakeProxy(Connection* connection, ObjectHandle handle, ITestObject** out);

// Little-endian pieces of requests.
void PutU32(ByteVector* bytes, std::uint32_t v);
void PutU64(ByteVector* bytes, std::uint64_t v);
std::uint32_t GetU32(const std::uint8_t* p);
std::uint64_t GetU64(const std::uint8_t* p);

// Polls `done` for up to ten seconds: a guard against hanging, not a
// measure of speed.
bool WaitUntil(const std::function<bool()>& done);

}  // namespace zunhost::transport::testing
