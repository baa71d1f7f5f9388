// The per-call object through which the core drives one ordinary method: it
// knows the method's argument structure, the descriptors of what this side
// sends and receives, and how interface pointers among the arguments become
// handles and back. Generated invokers live on the stack of one call.
#pragma once

#include <cstdint>

#include "zun/remoting/remote_connection.h"
#include "zun/serialization/descriptor.h"

namespace zun::remoting {

// The identity of a remote method: its interface and its number (ordinary
// methods from 0 in slot order after the common three; 1000 QueryInterface,
// 1001 GetInterface).
struct RemoteMethodId {
  iid_t interface_id;
  std::uint16_t method_id;
};

// Where interface pointers are registered and handles turned into proxies.
struct MarshalContext {
  RemoteConnection* connection;
  RemoteObjectTable* object_table;
};

class MethodInvoker {
 public:
  virtual ~MethodInvoker() = default;
  // Interface pointers this side sends become handles.
  virtual result_t MarshalOutgoing(const MarshalContext& context) noexcept = 0;
  // Handles this side received become proxies.
  virtual result_t DemarshalIncoming(const MarshalContext& context) noexcept = 0;
  virtual const SerializationDescriptor* GetOutgoingDescriptor() const noexcept = 0;
  virtual const SerializationDescriptor* GetIncomingDescriptor() const noexcept = 0;
  virtual const void* GetOutgoingArguments() const noexcept = 0;
  // The same structure as GetOutgoingArguments.
  virtual void* GetIncomingArguments() noexcept = 0;
  // Stub side: calls the real method with the structure's values and stores
  // its result in the structure. May throw. Proxy side: does nothing.
  virtual void Invoke(IObject* target) = 0;

 protected:
  MethodInvoker() = default;
  MethodInvoker(const MethodInvoker&) = delete;
  MethodInvoker& operator=(const MethodInvoker&) = delete;
};

}  // namespace zun::remoting
