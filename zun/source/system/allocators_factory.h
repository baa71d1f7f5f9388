// The allocators factory (class 0x50346620) and its private heap allocators.
#pragma once

#include "zun/rtl/object.h"
#include "zun/system/allocators.h"

namespace zun::services {

class AllocatorsFactory final : public ServiceObject<AllocatorsFactory, IAllocatorsFactory> {
 public:
  explicit AllocatorsFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateAllocatorEx(std::uint32_t flags, IAllocator** out) noexcept override;
  result_t CreateAllocator(IAllocator** out) noexcept override { return CreateAllocatorEx(0, out); }
};

}  // namespace zun::services
