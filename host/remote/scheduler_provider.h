// A locator that offers one scheduler through a root, so that the peer of a
// connection reaches it through the root's stub (handle 1) with
// GetInterface(0x1daa4e9a):
//
//   IServiceLocator* provider = nullptr;
//   CreateSchedulerProvider(root, scheduler_factory, &provider);
//   root_internal->AddLocator(provider);
//   ...
//   provider's IShutdown::Shutdown();   // before the last Release of the root
//   provider->Release();
//
// The scheduler holds the root and the root holds the provider: shutting
// the provider down (IShutdown) breaks that cycle. It shuts the scheduler
// down (which saves its schedules while the root still serves everything)
// and lets it go; afterwards IScheduler answers 0x8000006a. The provider's
// last Release does the same when that has not happened.
#pragma once

#include "zun/rtl/iobject.h"

namespace zunhost::remote {

// Stores in `*provider` (one reference) a locator whose GetInterface answers
// IScheduler (0x1daa4e9a) with one scheduler, made through
// `scheduler_factory` (the module's factory of class 0xa762e747) with `root`
// on the first request, and 0x80000001 for every other id; a failed creation
// is answered with its code and tried again on the next request. The
// provider also answers IShutdown (above).
//
// `root` must be the root the provider is added to: the provider does not
// hold it (the root holds the provider). 0, or 0x80000046 for a null
// argument, 0x80000041 when no memory is left.
zun::result_t CreateSchedulerProvider(zun::IServiceLocator* root,
                                      zun::IObjectFactory* scheduler_factory,
                                      zun::IServiceLocator** provider) noexcept;

}  // namespace zunhost::remote
