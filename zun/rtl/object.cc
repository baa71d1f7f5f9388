/*
 * Looks up the allocator and tracer interfaces through a service locator and throws when one
 * cannot be had. The component header's constructors rely on this, so a lookup that fails ends the
 * construction.
 */
#include "zun/rtl/object.h"

#include "zun/rtl/exception.h"

namespace zun {

namespace {

// The locator's interface I, or RuntimeError with the framework's text.
template <class I>
InterfacePtr<I> GetRequired(IServiceLocator* locator, int line, const char16_t* message) {
  InterfacePtr<I> service;
  // The null test must come first because the next operand calls through the pointer. A lookup
  // that reports success but leaves the pointer empty also counts as failure.
  if (!ZUN_INTERNAL_CHECK(locator != nullptr) ||
      Failed(locator->GetInterface(I::kIid, 0, service.OutVoid())) || !service) {
    throw RuntimeError("include/zun/rtl/objbase", line, message);
  }
  return service;
}

}  // namespace

InterfacePtr<IAllocator> GetAllocator(IServiceLocator* locator) {
  return GetRequired<IAllocator>(locator, 132, u"GetAllocator error: can't get interface");
}

InterfacePtr<ITracer> GetTracer(IServiceLocator* locator) {
  return GetRequired<ITracer>(locator, 140, u"GetTracer error: can't get interface");
}

ComponentHeader::ComponentHeader(IServiceLocator* locator)
    : locator_(locator), allocator_(GetAllocator(locator)), tracer_(GetTracer(locator)) {}

// Makes no tracer lookup, so a locator without a tracer does not make this constructor throw.
ComponentHeader::ComponentHeader(IServiceLocator* locator, WithoutTracer)
    : locator_(locator), allocator_(GetAllocator(locator)) {}

}  // namespace zun
