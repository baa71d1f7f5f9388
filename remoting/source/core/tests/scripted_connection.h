// A connection and object table for the core's tests: SendReceive answers
// what the test scripted and keeps what was sent; the table keeps what was
// registered and hands out the proxy object the test set.
#pragma once

#include <atomic>
#include <vector>

#include "zun/remoting/remote_connection.h"
#include "zun/rtl/interface_ptr.h"

namespace zun::remoting::testing {

// Plays both roles a proxy or stub needs, in one object owned by the test. Set the script fields
// before the call under test and read the records after it. The vectors only grow, so a test with
// several calls must index or count accordingly.
class ScriptedConnection final : public RemoteConnection, public RemoteObjectTable {
 public:
  struct Sent {
    ObjectHandle handle;
    std::uint16_t method;
    ByteVector request;
  };
  struct Registered {
    iid_t iid;
    IObject* object;
    ObjectHandle handle;
  };
  struct ProxyRequest {
    ObjectHandle handle;
    iid_t iid;
  };

  // Counting destroys nothing here; the count exists so that a test can check the balance through
  // refs().
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  // The casts matter because the two bases are separate subobjects with their own addresses. The
  // plain object id is answered with the connection side, so that the object has one identity.
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid == IObject::kIid || iid == RemoteConnection::kIid) {
      *out = static_cast<RemoteConnection*>(this);
    } else if (iid == RemoteObjectTable::kIid && offer_table) {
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
                       const std::uint8_t* request, ByteVector* out) override {
    // The bytes are copied because the caller frees its request buffer after the call. Recording
    // comes first, so an attempt that is scripted to fail is still visible; in that case out stays
    // untouched.
    sent.push_back({handle, method_id, ByteVector(request, request + request_size)});
    if (Failed(send_result)) return send_result;
    *out = reply;
    return send_result;
  }

  // Handles count up from 40, which is why the first registered object appears as 40 in the
  // replies that tests expect. A scripted failure uses up no handle and leaves no record. The
  // object is noted without taking a reference.
  result_t RegisterStub(iid_t iid, IObject* object, ObjectHandle* handle) override {
    if (Failed(register_result)) return register_result;
    *handle = next_handle++;
    registered.push_back({iid, object, *handle});
    return register_result;
  }
  result_t CreateProxy(ObjectHandle handle, RemoteConnection*, iid_t iid, void** out) override {
    // Recorded before the outcome is decided, so refused requests count too.
    proxy_requests.push_back({handle, iid});
    if (Failed(create_proxy_result) || !proxy_object) {
      *out = nullptr;
      return Failed(create_proxy_result) ? create_proxy_result : results::kNotFound;
    }
    proxy_object->AddRef();
    *out = proxy_object;
    return results::kOk;
  }
  result_t ReleaseProxy(ObjectHandle, RemoteConnection*) override {
    ++release_proxy_calls;
    return release_proxy_answer;
  }

  std::uint32_t refs() const { return refs_; }

  // Script.
  result_t send_result = results::kOk;
  ByteVector reply;
  result_t register_result = results::kOk;
  ObjectHandle next_handle = 40;
  result_t create_proxy_result = results::kOk;
  IObject* proxy_object = nullptr;  // what CreateProxy hands out (one reference each time)
  // 0 lets the proxy go; 1 makes it stay, as if it had been handed out again.
  result_t release_proxy_answer = 0;
  bool offer_table = true;

  // Record.
  std::vector<Sent> sent;
  std::vector<Registered> registered;
  std::vector<ProxyRequest> proxy_requests;
  int release_proxy_calls = 0;

 private:
  std::atomic<std::uint32_t> refs_{0};
};

// The 12-byte reply of a special method.
inline ByteVector FixedReply(result_t result, ObjectHandle handle) {
  // Result first, then the handle, both low byte first: FixedReply(0, 40) is four zeros, 0x28 and
  // seven zeros.
  ByteVector bytes(12);
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<std::uint8_t>(std::uint32_t(result) >> (8 * i));
  for (int i = 0; i < 8; ++i) bytes[4 + i] = static_cast<std::uint8_t>(handle >> (8 * i));
  return bytes;
}

}  // namespace zun::remoting::testing
