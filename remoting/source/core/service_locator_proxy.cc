#include "remoting/source/core/service_locator_proxy.h"

#include "remoting/source/core/fixed_messages.h"
#include "zun/remoting/remoting_results.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::remoting {

result_t RemoteServiceLocatorProxy::QueryInterface(iid_t iid, void** out) noexcept {
  if (!out) return results::kInvalidArgument;
  if (iid == IObject::kIid || iid == IServiceLocator::kIid) {
    *out = static_cast<IServiceLocator*>(this);
    AddRef();
    return results::kOk;
  }
  *out = nullptr;
  return results::kNoInterface;
}

result_t RemoteServiceLocatorProxy::GetInterface(iid_t iid, std::uint32_t param,
                                                 void** out) noexcept {
  // Checked before sending: the other side would register a stub that
  // nobody could release.
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  *out = nullptr;
  std::uint8_t request[kGetInterfaceRequestSize];
  StoreLe32(request, iid);
  StoreLe32(request + 4, param);
  ByteVector reply;
  if (result_t r = base_.connection()->SendReceive(base_.handle(), kGetInterfaceMethod,
                                                   sizeof request, request, &reply);
      Failed(r))
    return CallerResultOf(r);
  result_t remote = 0;
  ObjectHandle handle = kNoObject;
  if (!ReadFixedReply(reply, remote, handle)) {
    ZUN_TRACE_NOTICE(base_.tracer()) << "ZUN remoting: GetInterface reply is too short. Received "
                                     << static_cast<std::uint64_t>(reply.size()) << " bytes of "
                                     << kFixedReplySize << "expected.";
    return kReplyUnusable;
  }
  if (Failed(remote)) return remote;
  // A success without an object is a reply no proxy can be made from.
  if (!ZUN_INTERNAL_CHECK(handle != kNoObject)) return kReplyUnusable;
  if (result_t r = base_.object_table()->CreateProxy(handle, base_.connection(), iid, out);
      Failed(r)) {
    *out = nullptr;
    ZUN_TRACE_NOTICE(base_.tracer())
        << "ZUN remoting: GetInterface method of a remote service locator cannot create a proxy "
           "object for the requested interface. iid = "
        << iid << ", handle = " << handle;
    return kReplyUnusable;
  }
  return remote;
}

}  // namespace zun::remoting
