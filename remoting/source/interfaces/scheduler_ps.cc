/*
 * Builds the entries of the scheduler and of the receivers it calls back, each from a proxy class
 * and its method table.
 */
#include "remoting/source/interfaces/scheduler_ps.h"

#include "remoting/source/interfaces/carried_interfaces.h"

namespace zun::remoting {

constinit const PSInterfaceEntry kSchedulerEntry =
    marshal::kInterfaceEntry<SchedulerProxy, scheduler_ps::Methods>;
constinit const PSInterfaceEntry kScheduleReceiverEntry =
    marshal::kInterfaceEntry<ScheduleReceiverProxy, scheduler_ps::ReceiverMethods>;

}  // namespace zun::remoting
