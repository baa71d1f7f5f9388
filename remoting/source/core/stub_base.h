// The state every stub holds: the services copied from its creation context
// and the real object it calls (`target`), each with a reference.
#pragma once

#include "remoting/source/core/creation_context.h"
#include "zun/rtl/interface_ptr.h"

namespace zun::remoting {

class StubBase {
 public:
  explicit StubBase(const StubCreationContext& context) noexcept
      : locator_(context.locator),
        allocator_(context.allocator),
        tracer_(context.tracer),
        serializer_(context.serializer),
        target_(context.object) {}
  StubBase(const StubBase&) = delete;
  StubBase& operator=(const StubBase&) = delete;

  IServiceLocator* locator() const noexcept { return locator_.get(); }
  IAllocator* allocator() const noexcept { return allocator_.get(); }
  ITracer* tracer() const noexcept { return tracer_.get(); }
  IBinarySerializer* serializer() const noexcept { return serializer_.get(); }
  IObject* target() const noexcept { return target_.get(); }

 private:
  InterfacePtr<IServiceLocator> locator_;
  InterfacePtr<IAllocator> allocator_;
  InterfacePtr<ITracer> tracer_;
  InterfacePtr<IBinarySerializer> serializer_;
  InterfacePtr<IObject> target_;
};

}  // namespace zun::remoting
