#include "host/transport/tests/transport_test_support.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "zun/rtl/interface_ptr.h"

namespace zunhost::transport::testing {

using zun::InterfacePtr;
using zun::remoting::IPSFactory;
using zun::remoting::IStub;
using zun::remoting::RemoteConnection;
using zun::remoting::RemoteObjectTable;
namespace results = zun::results;

namespace {

std::atomic<int> live_proxies{0};
std::atomic<int> live_stubs{0};

// A heap object with a plain atomic count, for the stubs.
template <class I>
class Counted : public I {
 public:
  std::uint32_t AddRef() override { return ++count_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid != 0 && iid != I::kIid) {
      *out = nullptr;
      return results::kNoInterface;
    }
    AddRef();
    *out = static_cast<I*>(this);
    return results::kOk;
  }

 protected:
  virtual ~Counted() = default;

 private:
  std::atomic<std::uint32_t> count_{1};
};

class TestStub final : public Counted<IStub> {
 public:
  explicit TestStub(ITestObject* target) : target_(target) { ++live_stubs; }
  ~TestStub() override { --live_stubs; }

  result_t Invoke(std::uint16_t method, const std::uint8_t* request, std::uint32_t size,
                  ByteVector* reply, RemoteConnection* connection) override {
    switch (method) {
      case methods::kEcho:
        return target_->Echo(request, size, reply);
      case methods::kAnswer:
        if (size != 4) return zun::ResultCode(0x80020224);
        return target_->Answer(static_cast<result_t>(GetU32(request)));
      case methods::kBlock:
        return target_->Block();
      case methods::kBounce: {
        if (size != 20) return zun::ResultCode(0x80020224);
        const ObjectHandle back = GetU64(request);
        const ObjectHandle self = GetU64(request + 8);
        const std::uint32_t depth = GetU32(request + 16);
        std::uint32_t levels = 1;
        if (depth > 0) {
          ByteVector next, answer;
          PutU64(&next, self);
          PutU64(&next, back);
          PutU32(&next, depth - 1);
          const result_t r = connection->SendReceive(back, methods::kBounce,
                                                     static_cast<std::uint32_t>(next.size()),
                                                     next.data(), &answer);
          if (zun::Failed(r)) return r;
          if (answer.size() != 4) return zun::ResultCode(0x80020226);
          levels += GetU32(answer.data());
        }
        reply->clear();
        PutU32(reply, levels);
        return results::kOk;
      }
      case methods::kExit:
        ::_exit(0);
      case methods::kGrow:
        if (size != 4) return zun::ResultCode(0x80020224);
        reply->assign(GetU32(request), 0x5a);
        return results::kOk;
      case methods::kMeasure:
        reply->clear();
        PutU32(reply, size);
        return results::kOk;
      case methods::kClose:
        // The tests' connections are all of this transport.
        static_cast<Connection*>(connection)->Close();
        return results::kOk;
      default:
        return results::kMethodNotFound;
    }
  }
  result_t Reserved() override { return results::kOk; }

 private:
  InterfacePtr<ITestObject> target_;
};

// The proxy's count follows the core's rules: at 0 it asks the table whether
// it may go.
class TestProxy final : public ITestObject {
 public:
  TestProxy(RemoteConnection* connection, RemoteObjectTable* table, ObjectHandle handle)
      : connection_(connection), table_(table), handle_(handle) {
    ++live_proxies;
  }

  std::uint32_t AddRef() override { return ++count_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --count_;
    if (left != 0) return left;
    if (table_->ReleaseProxy(handle_, connection_.get()) != 0) return 1;
    delete this;
    return 0;
  }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid != 0 && iid != kIid) {
      *out = nullptr;
      return results::kNoInterface;
    }
    AddRef();
    *out = static_cast<ITestObject*>(this);
    return results::kOk;
  }

  result_t Echo(const std::uint8_t* data, std::uint32_t size, ByteVector* out) override {
    return connection_->SendReceive(handle_, methods::kEcho, size, data, out);
  }
  result_t Answer(result_t code) override {
    ByteVector request, reply;
    PutU32(&request, static_cast<std::uint32_t>(code));
    return connection_->SendReceive(handle_, methods::kAnswer, 4, request.data(), &reply);
  }
  result_t Block() override {
    ByteVector reply;
    return connection_->SendReceive(handle_, methods::kBlock, 0, nullptr, &reply);
  }

 private:
  ~TestProxy() { --live_proxies; }

  std::atomic<std::uint32_t> count_{1};
  InterfacePtr<RemoteConnection> connection_;
  InterfacePtr<RemoteObjectTable> table_;
  const ObjectHandle handle_;
};

class TestFactory final : public Counted<IPSFactory> {
 public:
  result_t CreateProxy(iid_t iid, RemoteConnection* connection, ObjectHandle handle,
                       void** out) override {
    if (!out || !connection) return results::kInvalidArgument;
    *out = nullptr;
    if (iid != ITestObject::kIid) return results::kNoInterface;
    InterfacePtr<RemoteObjectTable> table;
    if (result_t r = connection->QueryInterface(RemoteObjectTable::kIid, table.OutVoid());
        zun::Failed(r))
      return r;
    *out = static_cast<ITestObject*>(new TestProxy(connection, table.get(), handle));
    return results::kOk;
  }
  result_t CreateStub(iid_t iid, zun::IObject* object, IStub** out) override {
    if (!out || !object) return results::kInvalidArgument;
    *out = nullptr;
    if (iid != ITestObject::kIid) return results::kNoInterface;
    // The object is of this interface: the table only registers it as such.
    *out = new TestStub(static_cast<ITestObject*>(object));
    return results::kOk;
  }
};

// The locator's stub: method 1001 only, with an exactly 8-byte request.
class LocatorStub final : public Counted<IStub> {
 public:
  explicit LocatorStub(zun::IServiceLocator* target) : target_(target) { ++live_stubs; }
  ~LocatorStub() override { --live_stubs; }

  result_t Invoke(std::uint16_t method, const std::uint8_t* request, std::uint32_t size,
                  ByteVector* reply, RemoteConnection* connection) override {
    if (method != methods::kLocatorGetInterface) return results::kMethodNotFound;
    if (size != 8) return zun::ResultCode(0x80020224);
    const iid_t iid = GetU32(request);
    InterfacePtr<zun::IObject> object;
    result_t r = target_->GetInterface(iid, GetU32(request + 4), object.OutVoid());
    ObjectHandle handle = 0;
    if (r == results::kOk) {
      InterfacePtr<RemoteObjectTable> table;
      if (result_t q = connection->QueryInterface(RemoteObjectTable::kIid, table.OutVoid());
          zun::Failed(q))
        return q;
      if (result_t s = table->RegisterStub(iid, object.get(), &handle); zun::Failed(s)) return s;
    }
    reply->clear();
    PutU32(reply, static_cast<std::uint32_t>(r));
    PutU64(reply, handle);
    return results::kOk;
  }
  result_t Reserved() override { return results::kOk; }

 private:
  InterfacePtr<zun::IServiceLocator> target_;
};

class LocatorFactory final : public Counted<IPSFactory> {
 public:
  result_t CreateProxy(iid_t, RemoteConnection*, ObjectHandle, void** out) override {
    if (out) *out = nullptr;
    return results::kNotImplemented;
  }
  result_t CreateStub(iid_t iid, zun::IObject* object, IStub** out) override {
    if (!out || !object) return results::kInvalidArgument;
    *out = nullptr;
    if (iid != zun::IServiceLocator::kIid) return results::kNoInterface;
    *out = new LocatorStub(static_cast<zun::IServiceLocator*>(object));
    return results::kOk;
  }
};

}  // namespace

result_t TestObject::Echo(const std::uint8_t* data, std::uint32_t size, ByteVector* out) {
  out->assign(data, data + size);
  return results::kOk;
}

result_t TestObject::Block() {
  std::unique_lock guard(lock_);
  ++blocked_;
  opened_.wait(guard, [this] { return open_; });
  return results::kOk;
}

void TestObject::OpenGate() {
  std::lock_guard guard(lock_);
  open_ = true;
  opened_.notify_all();
}

int LiveProxies() { return live_proxies.load(); }
int LiveStubs() { return live_stubs.load(); }

FakeRegistry::FakeRegistry()
    : test_factory_(new TestFactory), locator_factory_(new LocatorFactory) {}

FakeRegistry::~FakeRegistry() {
  test_factory_->Release();
  locator_factory_->Release();
}

result_t FakeRegistry::GetFactory(iid_t id, zun::IObject** out) {
  *out = nullptr;
  zun::IObject* factory = nullptr;
  if (id == ITestObject::kIid && serve_test_interface) factory = test_factory_;
  if (id == zun::IServiceLocator::kIid) factory = locator_factory_;
  if (!factory) return results::kNotFound;
  factory->AddRef();
  *out = factory;
  return results::kOk;
}

result_t FakeRoot::GetInterface(iid_t iid, std::uint32_t, void** out) {
  *out = nullptr;
  if (iid == zun::IPSFactoryRegistry::kRegistryIid && serve_registry)
    return registry.QueryInterface(zun::IPSFactoryRegistry::kIid, out);
  if (iid == zun::ITracer::kIid) return tracer.QueryInterface(iid, out);
  if (iid == ITestObject::kIid) return object.QueryInterface(iid, out);
  return results::kNotFound;
}

ConnectedPair::ConnectedPair(const ConnectionOptions& options) {
  SeqPacketSocket one, two;
  if (zun::Failed(SeqPacketSocket::Pair(&one, &two))) return;
  Connection::Create(std::move(one), &root_a, options, &a);
  Connection::Create(std::move(two), &root_b, options, &b);
}

ConnectedPair::~ConnectedPair() {
  for (Connection* c : {a, b}) {
    if (!c) continue;
    c->Close();
    c->Release();
  }
}

result_t RemoteGetInterface(RemoteConnection* connection, iid_t iid, ObjectHandle* handle) {
  *handle = 0;
  ByteVector request, reply;
  PutU32(&request, iid);
  PutU32(&request, 0);
  result_t r = connection->SendReceive(zun::remoting::kServiceLocatorHandle,
                                       methods::kLocatorGetInterface, 8, request.data(), &reply);
  if (zun::Failed(r)) return r;
  if (reply.size() != 12) return zun::ResultCode(0x80020226);
  *handle = GetU64(reply.data() + 4);
  return static_cast<result_t>(GetU32(reply.data()));
}

result_t MakeProxy(Connection* connection, ObjectHandle handle, ITestObject** out) {
  return connection->CreateProxy(handle, connection, ITestObject::kIid,
                                 reinterpret_cast<void**>(out));
}

void PutU32(ByteVector* bytes, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(ByteVector* bytes, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t GetU32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
std::uint64_t GetU64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace zunhost::transport::testing
