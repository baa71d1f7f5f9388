// InterfacePSFactory: the proxy/stub factory of one interface (IPSFactory),
// over that interface's PSInterfaceEntry. Heap-built, counted among the
// module's live objects; the module's factory table makes one per interface
// on first demand and keeps it.
#pragma once

#include <atomic>

#include "remoting/source/core/creation_context.h"
#include "zun/remoting/ps_factory.h"
#include "zun/rtl/object.h"

namespace zun::remoting {

class InterfacePSFactory final : public HeapObject<InterfacePSFactory, IPSFactory> {
 public:
  // Takes a reference on each service; `entry` is static data.
  InterfacePSFactory(IServiceLocator* locator, IAllocator* allocator, ITracer* tracer,
                     const PSInterfaceEntry& entry) noexcept;
  ~InterfacePSFactory();

  // Makes the factory of `entry` with the services of `locator` (the module
  // table's creator).
  static result_t Create(IServiceLocator* locator, const PSInterfaceEntry& entry,
                         IObject** out) noexcept;

  // 0x80000046 for a null connection or `out`, 0x80000001 for another
  // interface's id or when a service (the serializer included) is missing;
  // otherwise what the proxy's creation function answers.
  result_t CreateProxy(iid_t iid, RemoteConnection* connection, ObjectHandle handle,
                       void** out) noexcept override;
  // As CreateProxy; `out` receives the stub only when it was made.
  result_t CreateStub(iid_t iid, IObject* object, IStub** out) noexcept override;

 private:
  // The serializer, fetched on first use and then kept (exactly one
  // reference, however many threads fetch it at once); null when the
  // locator has none.
  IBinarySerializer* Serializer() noexcept;

  InterfacePtr<IServiceLocator> locator_;
  InterfacePtr<IAllocator> allocator_;
  InterfacePtr<ITracer> tracer_;
  std::atomic<IBinarySerializer*> serializer_{nullptr};
  const PSInterfaceEntry& entry_;
};

}  // namespace zun::remoting
