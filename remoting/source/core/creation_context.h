// What a proxy/stub factory hands to the creation function of a proxy or a
// stub: the services it holds, the binary serializer, and the remote object
// (connection and handle) or the local one. Pointers are borrowed; whoever
// keeps one takes its own reference.
#pragma once

#include "zun/remoting/remote_connection.h"
#include "zun/rtl/iobject.h"
#include "zun/serialization/binary_serializer.h"
#include "zun/rtl/trace.h"

namespace zun::remoting {

struct ProxyCreationContext {
  IServiceLocator* locator;
  IAllocator* allocator;
  ITracer* tracer;
  IBinarySerializer* serializer;
  RemoteConnection* connection;
  ObjectHandle handle;
};

struct StubCreationContext {
  IServiceLocator* locator;
  IAllocator* allocator;
  ITracer* tracer;
  IBinarySerializer* serializer;
  // The local object the stub calls: the face of the stub's interface.
  IObject* object;
};

// The creation functions of one interface's proxy and stub. The new object
// has one reference, owned by the caller.
using ProxyCreator = result_t (*)(const ProxyCreationContext& context, void** out);
using StubCreator = result_t (*)(const StubCreationContext& context, IStub** out);

// The static record of an interface the module carries.
struct PSInterfaceEntry {
  ProxyCreator create_proxy;
  StubCreator create_stub;
  iid_t interface_id;
};

}  // namespace zun::remoting
