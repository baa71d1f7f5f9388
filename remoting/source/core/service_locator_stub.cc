#include "remoting/source/core/service_locator_stub.h"

#include "remoting/source/core/fixed_messages.h"
#include "remoting/source/core/stub_calls.h"
#include "zun/remoting/remoting_results.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::remoting {

result_t RemoteServiceLocatorStub::Invoke(std::uint16_t method_id, const std::uint8_t* request,
                                          std::uint32_t request_size, ByteVector* reply,
                                          RemoteConnection* connection) noexcept {
  if (!ZUN_INTERNAL_CHECK(connection != nullptr && reply != nullptr))
    return results::kInvalidArgument;
  InterfacePtr<RemoteObjectTable> table;
  if (result_t r = connection->QueryInterface(RemoteObjectTable::kIid, table.OutVoid());
      Failed(r)) {
    ZUN_INTERNAL_CHECK_FAILED();
    return r;
  }
  if (method_id != kGetInterfaceMethod) {
    return InvokeSpecialMethod(base_, {IServiceLocator::kIid, method_id}, request, request_size,
                               reply, connection, base_.target());
  }
  // Another process's bytes: anything but the two words is refused unread.
  if (!ZUN_INTERNAL_CHECK(request != nullptr && request_size == kGetInterfaceRequestSize))
    return kCallFailed;
  ByteReader in(request, request_size);
  iid_t iid = 0;
  std::uint32_t param = 0;
  if (!in.ReadLe32(iid) || !in.ReadLe32(param)) return kCallFailed;
  auto* locator = static_cast<IServiceLocator*>(base_.target());
  // The service is released on every path: a registered stub holds its own
  // reference.
  InterfacePtr<IObject> object;
  const result_t found = locator->GetInterface(iid, param, object.OutVoid());
  ObjectHandle handle = kNoObject;
  if (found == results::kOk) {
    if (result_t r = table->RegisterStub(iid, object.get(), &handle); Failed(r)) {
      ZUN_TRACE_NOTICE(base_.tracer())
          << "Failed to register stub, res = " << r << ", iid = " << iid;
      return r;
    }
  }
  try {
    reply->resize(kFixedReplySize);
  } catch (...) {
    return results::kOutOfMemory;
  }
  WriteFixedReply(reply->data(), found, handle);
  return results::kOk;
}

}  // namespace zun::remoting
