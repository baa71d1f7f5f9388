/*
 * Asks the remote object for another interface and, if it has one, makes a local proxy for it. One
 * fixed-form request goes out over the base proxy's connection, and the handle in the reply is
 * given to the object table, which creates the proxy. Transport, reply and remote failures are
 * kept apart in the result codes, and `out` is null after a failure past the first check.
 */
#include "platform/check/internal_check.h"
#include "remoting/source/core/fixed_messages.h"
#include "remoting/source/core/proxy_calls.h"
#include "zun/remoting/remoting_results.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::remoting {

namespace {
constexpr char kPrefix[] = "ZUN remoting, InternalQueryInterface: ";
}

result_t InternalQueryInterface(ProxyBase& base, iid_t iid, void** out) noexcept {
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  *out = nullptr;
  std::uint8_t request[kQueryInterfaceRequestSize];
  StoreLe32(request, iid);
  ByteVector reply;
  if (result_t r = base.connection()->SendReceive(base.handle(), kQueryInterfaceMethod,
                                                  sizeof request, request, &reply);
      Failed(r)) {
    ZUN_TRACE_DETAIL(base.tracer())
        << kPrefix << "Cannot send a request to remote party, errCode = " << r
        << ", handle = " << base.handle() << ", queried interface = " << iid;
    return CallerResultOf(r);
  }
  result_t remote = 0;
  ObjectHandle facet = kNoObject;
  // A short reply leaves both values unset, so neither may be used on this path.
  if (!ReadFixedReply(reply, remote, facet)) {
    ZUN_TRACE_DETAIL(base.tracer())
        << kPrefix
        << "QueryInterface reply is too short: " << static_cast<std::uint64_t>(reply.size())
        << " of " << kFixedReplySize << " expected bytes."
        << ", handle = " << base.handle() << ", queried interface = " << iid;
    return kReplyUnusable;
  }
  if (Failed(remote)) {
    // Not found is an ordinary answer to a query, so it is passed on without a trace; other remote
    // failures are traced first.
    if (remote == results::kNotFound) return remote;
    ZUN_TRACE_DETAIL(base.tracer())
        << kPrefix << "QueryInterface failed on remote side, errCode = " << remote
        << ", handle = " << base.handle() << ", queried interface = " << iid;
    return remote;
  }
  // Handle 0 names no object: there is nothing to make a proxy for.
  if (result_t r = facet == kNoObject
                       ? kReplyUnusable
                       : base.object_table()->CreateProxy(facet, base.connection(), iid, out);
      Failed(r)) {
    *out = nullptr;
    // The creation error goes only to the trace. The caller gets kReplyUnusable, the same code as
    // for a short reply, because the remote side did answer.
    ZUN_TRACE_DETAIL(base.tracer())
        << kPrefix << "Cannot create a proxy for a queried interface, errCode = " << r
        << ", handle = " << base.handle() << ", queried interface = " << iid
        << ", facet handle = " << facet;
    return kReplyUnusable;
  }
  return results::kOk;
}

}  // namespace zun::remoting
