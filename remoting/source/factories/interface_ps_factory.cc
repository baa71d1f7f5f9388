/*
 * Makes the proxies and stubs of a single interface, the one described by the entry given at
 * creation. Create collects the allocator and tracer from the locator, while the serializer is
 * fetched at the first request and shared by later ones. CreateProxy and CreateStub check their
 * arguments, the interface id and the services in that order, then pass a context of borrowed
 * pointers to the entry's creation function. An id other than the entry's and a missing service
 * both give kNoInterface.
 */
#include "remoting/source/factories/interface_ps_factory.h"

namespace zun::remoting {

InterfacePSFactory::InterfacePSFactory(IServiceLocator* locator, IAllocator* allocator,
                                       ITracer* tracer, const PSInterfaceEntry& entry) noexcept
    : locator_(locator), allocator_(allocator), tracer_(tracer), entry_(entry) {}

InterfacePSFactory::~InterfacePSFactory() {
  // The atomic holds a raw pointer, so the reference stored by Serializer has to be given back by
  // hand.
  if (IBinarySerializer* serializer = serializer_.load(std::memory_order_acquire))
    serializer->Release();
}

result_t InterfacePSFactory::Create(IServiceLocator* locator, const PSInterfaceEntry& entry,
                                    IObject** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  if (!locator) return results::kInvalidArgument;
  InterfacePtr<IAllocator> allocator;
  // The result is not checked here; CreateProxy and CreateStub test the pointer and refuse to work
  // without an allocator.
  locator->GetInterface(IAllocator::kIid, 0, allocator.OutVoid());
  InterfacePtr<ITracer> tracer = GetTracerForConstruction(locator);
  InterfacePSFactory* factory = nullptr;
  if (result_t r = CreateObject(locator, &factory, locator, allocator.get(), tracer.get(), entry);
      Failed(r))
    return r;
  *out = factory->AsObject();
  return results::kOk;
}

// The returned pointer is borrowed: the factory keeps the reference until its destructor runs. A
// failed fetch is not remembered, so the next call tries again.
IBinarySerializer* InterfacePSFactory::Serializer() noexcept {
  if (IBinarySerializer* held = serializer_.load(std::memory_order_acquire)) return held;
  InterfacePtr<IBinarySerializer> fetched;
  if (Failed(locator_->GetInterface(IBinarySerializer::kIid, 0, fetched.OutVoid())) || !fetched)
    return nullptr;
  IBinarySerializer* expected = nullptr;
  // The first thread to store keeps its reference; a later one drops its own.
  if (serializer_.compare_exchange_strong(expected, fetched.get(), std::memory_order_acq_rel))
    return fetched.Detach();
  // When another thread stored first, the failed exchange has put that thread's pointer into
  // expected, and fetched releases its own reference on return.
  return expected;
}

result_t InterfacePSFactory::CreateProxy(iid_t iid, RemoteConnection* connection,
                                         ObjectHandle handle, void** out) noexcept {
  if (!out || !connection) return results::kInvalidArgument;
  *out = nullptr;
  if (iid != entry_.interface_id) return results::kNoInterface;
  IBinarySerializer* serializer = Serializer();
  if (!locator_ || !allocator_ || !tracer_ || !serializer) return results::kNoInterface;
  const ProxyCreationContext context{locator_.get(), allocator_.get(), tracer_.get(),
                                     serializer,     connection,       handle};
  return entry_.create_proxy(context, out);
}

result_t InterfacePSFactory::CreateStub(iid_t iid, IObject* object, IStub** out) noexcept {
  if (!out || !object) return results::kInvalidArgument;
  *out = nullptr;
  if (iid != entry_.interface_id) return results::kNoInterface;
  IBinarySerializer* serializer = Serializer();
  if (!locator_ || !allocator_ || !tracer_ || !serializer) return results::kNoInterface;
  const StubCreationContext context{locator_.get(), allocator_.get(), tracer_.get(), serializer,
                                    object};
  // The stub goes into a local first, so out stays null on failure and an object that was made in
  // spite of a failed result is released.
  IStub* made = nullptr;
  const result_t r = entry_.create_stub(context, &made);
  if (Failed(r)) {
    if (made) made->Release();
    return r;
  }
  *out = made;
  // Returns r instead of kOk, so a positive success code of the creation function reaches the
  // caller.
  return r;
}

}  // namespace zun::remoting
