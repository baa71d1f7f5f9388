// A connection whose other side is this process: SendReceive hands the
// request straight to the stub registered under the handle, and the object
// table makes proxies and stubs through the factories of a proxy/stub factory
// registry (normally the module's table). One object plays both sides, so a
// handle registered by either is reached by both. Header only.
#pragma once

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "zun/remoting/ps_factory.h"
#include "zun/remoting/remote_connection.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/system/ps_factory_registry.h"

namespace zun::remoting::testing {

class LoopbackConnection final : public RemoteConnection, public RemoteObjectTable {
 public:
  explicit LoopbackConnection(IPSFactoryRegistry* factories) : factories_(factories) {}
  ~LoopbackConnection() { Clear(); }

  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid == IObject::kIid || iid == RemoteConnection::kIid) {
      *out = static_cast<RemoteConnection*>(this);
    } else if (iid == RemoteObjectTable::kIid) {
      *out = static_cast<RemoteObjectTable*>(this);
    } else {
      *out = nullptr;
      return results::kNoInterface;
    }
    AddRef();
    return results::kOk;
  }

  result_t Reserved1() override { return results::kNotImplemented; }
  result_t Reserved2() override { return results::kNotImplemented; }

  result_t SendReceive(ObjectHandle handle, std::uint16_t method_id, std::uint32_t request_size,
                       const std::uint8_t* request, ByteVector* reply) override {
    last_request.assign(request, request + request_size);
    last_method = method_id;
    InterfacePtr<IStub> stub;
    {
      std::lock_guard guard(lock_);
      auto it = stubs_.find(handle);
      if (it == stubs_.end()) return send_failure;
      stub = it->second;
    }
    reply->clear();
    last_stub_result = stub->Invoke(method_id, request, request_size, reply, this);
    last_reply = *reply;
    return last_stub_result;
  }

  result_t RegisterStub(iid_t iid, IObject* object, ObjectHandle* handle) override {
    InterfacePtr<IPSFactory> factory;
    if (result_t r = Factory(iid, factory); Failed(r)) return r;
    IStub* stub = nullptr;
    if (result_t r = factory->CreateStub(iid, object, &stub); Failed(r)) return r;
    std::lock_guard guard(lock_);
    *handle = next_handle_++;
    stubs_[*handle] = InterfacePtr<IStub>::Adopt(stub);
    ++registrations;
    return results::kOk;
  }
  // Serves `stub` (one reference taken) under a handle of the caller's choice.
  void Serve(ObjectHandle handle, IStub* stub) {
    std::lock_guard guard(lock_);
    stubs_[handle] = InterfacePtr<IStub>(stub);
  }

  result_t CreateProxy(ObjectHandle handle, RemoteConnection* connection, iid_t iid,
                       void** out) override {
    if (fail_create_proxy) return fail_create_proxy;
    InterfacePtr<IPSFactory> factory;
    if (result_t r = Factory(iid, factory); Failed(r)) return r;
    ++proxies_made;
    return factory->CreateProxy(iid, connection, handle, out);
  }
  result_t ReleaseProxy(ObjectHandle, RemoteConnection*) override {
    ++release_proxy_calls;
    return release_proxy_answer;
  }

  // Drops every stub (and so the reference each holds on its target).
  void Clear() {
    std::map<ObjectHandle, InterfacePtr<IStub>> gone;
    {
      std::lock_guard guard(lock_);
      gone.swap(stubs_);
    }
  }
  std::size_t stub_count() {
    std::lock_guard guard(lock_);
    return stubs_.size();
  }
  std::uint32_t refs() const { return refs_; }

  // Registers `object` as its owner would and makes a proxy of it here;
  // null when either step fails.
  template <class I>
  InterfacePtr<I> Export(I* object) {
    ObjectHandle handle = kNoObject;
    void* out = nullptr;
    if (Failed(RegisterStub(I::kIid, object, &handle)) ||
        Failed(CreateProxy(handle, this, I::kIid, &out)))
      return {};
    return InterfacePtr<I>::Adopt(static_cast<I*>(out));
  }
  // Sends raw request bytes to a new stub of `object`, from a block of
  // exactly their size (so a stub that reads beyond it is caught).
  template <class I>
  result_t Send(I* object, std::uint16_t method, const ByteVector& request, ByteVector* reply) {
    ObjectHandle handle = kNoObject;
    if (result_t r = RegisterStub(I::kIid, object, &handle); Failed(r)) return r;
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[request.size() + 1]);
    std::copy(request.begin(), request.end(), copy.get());
    return SendReceive(handle, method, static_cast<std::uint32_t>(request.size()),
                       request.empty() ? nullptr : copy.get(), reply);
  }

  ByteVector last_request;
  ByteVector last_reply;
  std::uint16_t last_method = 0;
  result_t last_stub_result = 0;
  result_t send_failure = ResultCode(0x80020225);
  result_t fail_create_proxy = 0;
  result_t release_proxy_answer = 0;
  std::atomic<int> release_proxy_calls{0};
  std::atomic<int> proxies_made{0};
  std::atomic<int> registrations{0};

 private:
  result_t Factory(iid_t iid, InterfacePtr<IPSFactory>& factory) {
    InterfacePtr<IObject> object;
    if (result_t r = factories_->GetFactory(iid, object.Out()); Failed(r)) return r;
    return object->QueryInterface(IPSFactory::kIid, factory.OutVoid());
  }

  IPSFactoryRegistry* factories_;
  std::atomic<std::uint32_t> refs_{0};
  std::mutex lock_;
  ObjectHandle next_handle_ = 2;  // 1 is the service locator's
  std::map<ObjectHandle, InterfacePtr<IStub>> stubs_;
};

}  // namespace zun::remoting::testing
