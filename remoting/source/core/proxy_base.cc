#include "remoting/source/core/proxy_base.h"

namespace zun::remoting {

result_t ProxyBase::Init(const ProxyCreationContext& context) noexcept {
  connection_.Assign(context.connection);
  serializer_.Assign(context.serializer);
  allocator_.Assign(context.allocator);
  tracer_.Assign(context.tracer);
  handle_ = context.handle;
  if (!connection_) return results::kInvalidArgument;
  return connection_->QueryInterface(RemoteObjectTable::kIid, object_table_.OutVoid());
}

}  // namespace zun::remoting
