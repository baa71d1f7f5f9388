/*
 * Fills the service locator's entry directly from two Create functions and the interface id,
 * without a method table.
 */
#include "remoting/source/core/service_locator_proxy.h"
#include "remoting/source/core/service_locator_stub.h"
#include "remoting/source/interfaces/carried_interfaces.h"

namespace zun::remoting {

constinit const PSInterfaceEntry kServiceLocatorEntry{
    &RemoteServiceLocatorProxy::Create, &RemoteServiceLocatorStub::Create, IServiceLocator::kIid};

}  // namespace zun::remoting
