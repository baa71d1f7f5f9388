#include "platform/check/internal_check.h"
#include "remoting/source/core/fixed_messages.h"
#include "remoting/source/core/stub_calls.h"
#include "zun/remoting/remoting_results.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::remoting {

namespace {
constexpr char kPrefix[] = "ZUN remoting, InvokeSpecialMethod: ";
}

result_t InvokeSpecialMethod(StubBase& stub, RemoteMethodId method, const std::uint8_t* request,
                             std::uint32_t request_size, ByteVector* reply,
                             RemoteConnection* connection, IObject* target) noexcept {
  if (!ZUN_INTERNAL_CHECK(connection != nullptr && reply != nullptr))
    return results::kInvalidArgument;
  if (method.method_id != kQueryInterfaceMethod) {
    ZUN_TRACE_DETAIL(stub.tracer()) << kPrefix << "Unknown method id"
                                    << ". methodId = " << std::uint32_t{method.method_id}
                                    << ", interface = " << method.interface_id;
    return results::kMethodNotFound;
  }
  try {
    reply->resize(kFixedReplySize);
  } catch (...) {
    return results::kOutOfMemory;
  }
  WriteFixedReply(reply->data(), kCallFailed, kNoObject);
  ByteReader in(request, request_size);
  iid_t iid = 0;
  if (!in.ReadLe32(iid)) {
    ZUN_TRACE_DETAIL(stub.tracer()) << kPrefix << "invalid size of request data = " << request_size
                                    << ". methodId = " << std::uint32_t{method.method_id}
                                    << ", interface = " << method.interface_id;
    return kCallFailed;
  }
  InterfacePtr<RemoteObjectTable> table;
  if (result_t r = connection->QueryInterface(RemoteObjectTable::kIid, table.OutVoid());
      Failed(r)) {
    ZUN_INTERNAL_CHECK_FAILED();
    return r;
  }
  InterfacePtr<RemoteConnection> channel;
  if (result_t r = connection->QueryInterface(RemoteConnection::kIid, channel.OutVoid());
      Failed(r)) {
    ZUN_INTERNAL_CHECK_FAILED();
    return r;
  }
  if (!ZUN_INTERNAL_CHECK(target != nullptr)) return kCallFailed;
  // The face found is held here until it is registered, and released on
  // every path: the table's stub takes a reference of its own.
  InterfacePtr<IObject> object;
  if (result_t r = target->QueryInterface(iid, object.OutVoid()); Failed(r)) {
    ZUN_TRACE_DETAIL(stub.tracer())
        << kPrefix << "QueryInterface(" << iid << ") failed with errCode = " << r
        << ". methodId = " << std::uint32_t{method.method_id}
        << ", interface = " << method.interface_id;
    return r;
  }
  ObjectHandle handle = kNoObject;
  const result_t registered = table->RegisterStub(iid, object.get(), &handle);
  if (Failed(registered)) {
    ZUN_TRACE_DETAIL(stub.tracer())
        << kPrefix << "Cannot create stub handle for the requested interface " << iid
        << ", errCode = " << registered << ". methodId = " << std::uint32_t{method.method_id}
        << ", interface = " << method.interface_id;
    return registered;
  }
  WriteFixedReply(reply->data(), registered, handle);
  return results::kOk;
}

}  // namespace zun::remoting
