// The PSInterfaceEntry of every interface whose proxies and stubs this
// module carries: the ten of the module's factory table, in its order, and
// the schedule receiver, which the scheduler's AttachReceiver and
// GetReceiver carry across.
#pragma once

#include <array>

#include "remoting/source/core/creation_context.h"

namespace zun::remoting {

extern const PSInterfaceEntry kServiceLocatorEntry;
extern const PSInterfaceEntry kSchedulerEntry;
extern const PSInterfaceEntry kTaskHandleEntry;
extern const PSInterfaceEntry kDiskPartitionEntry;
extern const PSInterfaceEntry kDiskPartitionEnumeratorEntry;
extern const PSInterfaceEntry kDiskInformationEntry;
extern const PSInterfaceEntry kLogicalDriveEntry;
extern const PSInterfaceEntry kLogicalDriveEnumeratorEntry;
extern const PSInterfaceEntry kPhysicalDiskEntry;
extern const PSInterfaceEntry kPhysicalDiskEnumeratorEntry;
extern const PSInterfaceEntry kScheduleReceiverEntry;

}  // namespace zun::remoting
