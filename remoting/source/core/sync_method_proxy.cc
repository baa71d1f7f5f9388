#include <limits>

#include "remoting/source/core/proxy_calls.h"
#include "zun/remoting/remoting_results.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::remoting {

namespace {

constexpr char kPrefix[] = "ZUN remoting, SyncMethodProxy: ";

// The line's text with the code, then the method, interface and handle.
void TraceFailure(const ProxyBase& base, const char* text, result_t code, RemoteMethodId method) {
  ZUN_TRACE_DETAIL(base.tracer()) << kPrefix << text << code
                                  << ". methodId = " << std::uint32_t{method.method_id}
                                  << ", interface = " << method.interface_id
                                  << ", handle = " << base.handle();
}

// Gives the serialized request back to the allocator it came from.
class RequestBuffer {
 public:
  explicit RequestBuffer(IAllocator* allocator) noexcept : allocator_(allocator) {}
  ~RequestBuffer() {
    if (data) allocator_->Free(data);
  }
  RequestBuffer(const RequestBuffer&) = delete;
  RequestBuffer& operator=(const RequestBuffer&) = delete;

  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;

 private:
  IAllocator* allocator_;
};

}  // namespace

result_t SyncMethodProxy(MethodInvoker& invoker, RemoteMethodId method, ProxyBase& base) noexcept {
  const MarshalContext context{base.connection(), base.object_table()};
  if (result_t r = invoker.MarshalOutgoing(context); Failed(r)) {
    TraceFailure(base, "Cannot marshal input arguments. errCode = ", r, method);
    return kCallFailed;
  }
  ByteVector reply;
  {
    RequestBuffer request(base.allocator());
    if (result_t r = base.serializer()->Serialize(invoker.GetOutgoingArguments(),
                                                  invoker.GetOutgoingDescriptor(), base.allocator(),
                                                  &request.data, &request.size);
        Failed(r)) {
      TraceFailure(base, "Serialization of input arguments failed, errCode = ", r, method);
      return kCallFailed;
    }
    if (result_t r = base.connection()->SendReceive(base.handle(), method.method_id, request.size,
                                                    request.data, &reply);
        Failed(r)) {
      TraceFailure(base, "SendReceive failed, errCode = ", r, method);
      return CallerResultOf(r);
    }
  }
  if (reply.empty()) {
    ZUN_TRACE_DETAIL(base.tracer())
        << kPrefix << "Illegal reply size = 0. methodId = " << std::uint32_t{method.method_id}
        << ", interface = " << method.interface_id << ", handle = " << base.handle();
    return kReplyUnusable;
  }
  // The reply is read into the structure that is already there.
  void* arguments = invoker.GetIncomingArguments();
  result_t r =
      reply.size() > std::numeric_limits<std::uint32_t>::max()
          ? results::kInvalidSize
          : base.serializer()->Deserialize(reply.data(), static_cast<std::uint32_t>(reply.size()),
                                           &arguments, invoker.GetIncomingDescriptor());
  if (Succeeded(r) && arguments != invoker.GetIncomingArguments()) r = results::kUnexpected;
  if (Failed(r)) {
    TraceFailure(base, "Failed to deserialize output arguments, errCode = ", r, method);
    return kReplyUnusable;
  }
  if (r = invoker.DemarshalIncoming(context); Failed(r)) {
    TraceFailure(base, "Failed to demarshal output arguments, errCode = ", r, method);
    return kReplyUnusable;
  }
  return results::kOk;
}

}  // namespace zun::remoting
