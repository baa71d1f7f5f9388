// The state every proxy holds: the connection to the process that owns the
// remote object, that connection's object table, the serializer, the
// allocator and the tracer (each with a reference), and the remote object's
// handle, which never changes.
#pragma once

#include "remoting/source/core/creation_context.h"
#include "zun/rtl/interface_ptr.h"

namespace zun::remoting {

class ProxyBase {
 public:
  ProxyBase() = default;
  ProxyBase(const ProxyBase&) = delete;
  ProxyBase& operator=(const ProxyBase&) = delete;

  // Takes a reference on each service of `context` and asks the connection
  // for its object table: 0, or the failure of that query.
  result_t Init(const ProxyCreationContext& context) noexcept;

  RemoteConnection* connection() const noexcept { return connection_.get(); }
  RemoteObjectTable* object_table() const noexcept { return object_table_.get(); }
  IBinarySerializer* serializer() const noexcept { return serializer_.get(); }
  IAllocator* allocator() const noexcept { return allocator_.get(); }
  ITracer* tracer() const noexcept { return tracer_.get(); }
  ObjectHandle handle() const noexcept { return handle_; }

 private:
  InterfacePtr<RemoteConnection> connection_;
  InterfacePtr<RemoteObjectTable> object_table_;
  InterfacePtr<IBinarySerializer> serializer_;
  InterfacePtr<IAllocator> allocator_;
  InterfacePtr<ITracer> tracer_;
  ObjectHandle handle_ = kNoObject;
};

}  // namespace zun::remoting
