/*
 * Runs one incoming call on the stub side: deserialize the request into the invoker's arguments,
 * demarshal them, invoke the target, then marshal and serialize the outgoing arguments into
 * `reply`. The invoker owns the argument structures and descriptors, so this sequence is the same
 * for each method. The result tells only how the exchange went: kCallFailed up to and including
 * the invocation, kReplyUnusable once the method has returned. The method's own result is not
 * examined here.
 */
#include "platform/check/internal_check.h"
#include "remoting/source/core/stub_calls.h"
#include "zun/remoting/remoting_results.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::remoting {

namespace {

constexpr char kPrefix[] = "ZUN remoting, InvokeAbstractedMethod: ";

void TraceFailure(const StubBase& stub, const char* text, result_t code, const char* separator,
                  RemoteMethodId method) {
  ZUN_TRACE_DETAIL(stub.tracer()) << kPrefix << text << code << separator
                                  << std::uint32_t{method.method_id}
                                  << ", interface = " << method.interface_id;
}

// Gives the serialized reply back to the allocator it came from.
class ReplyBuffer {
 public:
  explicit ReplyBuffer(IAllocator* allocator) noexcept : allocator_(allocator) {}
  ~ReplyBuffer() {
    // Also covers a serializer that fails after it has set `data`. The allocator is borrowed and
    // must outlive this object.
    if (data) allocator_->Free(data);
  }
  ReplyBuffer(const ReplyBuffer&) = delete;
  ReplyBuffer& operator=(const ReplyBuffer&) = delete;

  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;

 private:
  IAllocator* allocator_;
};

}  // namespace

result_t InvokeAbstractedMethod(RemoteConnection* connection, MethodInvoker& invoker,
                                StubBase& stub, RemoteMethodId method, const std::uint8_t* request,
                                std::uint32_t request_size, ByteVector* reply,
                                IObject* target) noexcept {
  if (!ZUN_INTERNAL_CHECK(connection != nullptr)) return kCallFailed;
  if (!ZUN_INTERNAL_CHECK(reply != nullptr && stub.serializer() != nullptr)) return kCallFailed;
  // These two hold the references for the whole call; the context below carries bare pointers
  // taken from them.
  InterfacePtr<RemoteObjectTable> table;
  InterfacePtr<RemoteConnection> channel;
  if (!ZUN_INTERNAL_CHECK(
          Succeeded(connection->QueryInterface(RemoteObjectTable::kIid, table.OutVoid())) &&
          Succeeded(connection->QueryInterface(RemoteConnection::kIid, channel.OutVoid()))))
    return kCallFailed;
  const MarshalContext context{channel.get(), table.get()};

  // An empty request still needs an address the serializer may hold.
  static constexpr std::uint8_t kNothing = 0;
  // Null is accepted only with size 0, where kNothing stands in for it; null with a nonzero size
  // would have the serializer read through a null pointer.
  if (!request && request_size != 0) {
    TraceFailure(stub,
                 "Failed to deserialize input arguments, errCode = ", results::kInvalidArgument,
                 ". methodId = ", method);
    return kCallFailed;
  }
  void* arguments = invoker.GetIncomingArguments();
  result_t r = stub.serializer()->Deserialize(request ? request : &kNothing, request_size,
                                              &arguments, invoker.GetIncomingDescriptor());
  // Deserialize receives the address of the pointer and could redirect it. The later steps read
  // the invoker's own structure, so arguments placed elsewhere count as a failure.
  if (Succeeded(r) && arguments != invoker.GetIncomingArguments()) r = results::kUnexpected;
  if (Failed(r)) {
    TraceFailure(stub, "Failed to deserialize input arguments, errCode = ", r,
                 ". methodId = ", method);
    return kCallFailed;
  }
  if (r = invoker.DemarshalIncoming(context); Failed(r)) {
    TraceFailure(stub, "Failed to demarshal input arguments, errCode = ", r,
                 ". methodId = ", method);
    return kCallFailed;
  }
  // This function is noexcept, so an exception leaving the target would end the process. The
  // method may have done part of its work by then, although the code returned is the same as for a
  // call that never started.
  try {
    invoker.Invoke(target);
  } catch (...) {
    ZUN_TRACE_DETAIL(stub.tracer()) << kPrefix << "Invoked method has thrown an exception"
                                    << ". methodId = " << std::uint32_t{method.method_id}
                                    << ", interface = " << method.interface_id;
    return kCallFailed;
  }
  if (r = invoker.MarshalOutgoing(context); Failed(r)) {
    TraceFailure(stub, "Failed to marshal output arguments, errCode = ", r,
                 ", methodId = ", method);
    return kReplyUnusable;
  }
  // Must be given the same allocator that is passed to Serialize, since its destructor frees the
  // bytes there on every path out.
  ReplyBuffer buffer(stub.allocator());
  r = stub.serializer()->Serialize(invoker.GetOutgoingArguments(), invoker.GetOutgoingDescriptor(),
                                   stub.allocator(), &buffer.data, &buffer.size);
  if (Failed(r)) {
    TraceFailure(stub, "Failed to serialize output arguments, errCode = ", r,
                 ". methodId = ", method);
    return kReplyUnusable;
  }
  // The bytes are copied because the buffer is freed on return; the copy can run out of memory,
  // which must not escape either.
  try {
    reply->assign(buffer.data, buffer.data + buffer.size);
  } catch (...) {
    return kReplyUnusable;
  }
  return r;
}

}  // namespace zun::remoting
